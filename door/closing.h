// The end of the list program as the caller sees it: the goodbye text, and the one fatal
// path, the file-not-found box.
#pragma once

#include <string_view>

namespace tolven::door {

inline constexpr std::string_view kDoorName = "TOLVEN DOOR v0.10a";

// A clear screen, the goodbye text and a second's pause.
void ShowGoodbye();

// The box "<fileName> not found !" with a three-second countdown, the goodbye text, exit
// code 1.
[[noreturn]] void FatalNotFound(std::string_view fileName);

}  // namespace tolven::door
