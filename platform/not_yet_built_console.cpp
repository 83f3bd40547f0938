// Temporary placeholder for the terminal presenter while it is being built: until then the
// console runs without a display, as with DOOR_CONSOLE=none.
#include "platform/presenter_tty.h"

namespace tolven::platform {

std::unique_ptr<Presenter> MakeTtyPresenter(int) { return nullptr; }

}  // namespace tolven::platform
