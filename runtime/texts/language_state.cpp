#include "runtime/texts/language_state.h"

namespace tolven::bbsfiles {

util::ModuleState<LanguageState> Language;

}  // namespace tolven::bbsfiles
