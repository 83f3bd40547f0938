/*
 * Declares a scoped enumeration, int underneath, without giving its enumerators.
 */
#pragma once
namespace tolven::internal {
enum class Detail;
}
