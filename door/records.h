// The list program's records: a call of LASTCALL.BBS (118 bytes) and an entry of its own
// caller table TOLVEN.DAT (76 bytes).
#pragma once

#include "util/record.h"

namespace tolven::door {

struct CallRecord : util::Record<118> {
  static constexpr util::U8Field line{0};
  static constexpr util::TextField callerName{1, 35};
  static constexpr util::TextField altName{37, 35};
  static constexpr util::TextField city{73, 25};
  static constexpr util::U16Field speed{99};
  static constexpr util::S32Field callCount{101};  // 1 marks a first-time caller
  static constexpr util::TextField logOn{105, 5};
  static constexpr util::TextField logOff{111, 5};
  static constexpr util::U8Field attributes{117};  // non-zero: minutes not counted online
};
static_assert(util::EndOf(CallRecord::attributes) == CallRecord::kSize);

struct CallerEntry : util::Record<76> {
  static constexpr util::TextField name{0, 35};
  static constexpr util::TextField handle{36, 35};
  static constexpr util::S32Field security{72};
};
static_assert(util::EndOf(CallerEntry::security) == CallerEntry::kSize);

}  // namespace tolven::door
