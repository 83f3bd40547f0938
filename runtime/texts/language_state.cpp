/*
 * Defines the one shared object holding the caller's language state.
 */
#include "runtime/texts/language_state.h"

namespace tolven::texts {

util::ModuleState<LanguageState> Language;

}  // namespace tolven::texts
