// EXITINFO.BBS, the drop file (2363 bytes) with the caller's user record at offset 241.
// Offsets are from the start of the drop file; the user record's fields are reached through
// User(), with the offsets of UserRecord.
#pragma once

#include "runtime/state/user_record.h"
#include "util/record.h"

namespace tolven::state {

struct ExitInfo : util::Record<2363> {
  static constexpr util::U16Field baud{0};  // 0 is a local call
  static constexpr util::S32Field totalCalls{2};
  static constexpr util::TextField lastCaller{6, 35};
  static constexpr util::Reserved reserved42{42, 199};
  static constexpr util::NestedField<UserRecord> user{241};
  static constexpr util::U8Field eventStatus{1257};  // 1 = an event is pending
  static constexpr util::TextField eventTime{1258, 5};
  static constexpr util::U8Field eventErrorlevel{1264};
  static constexpr util::Reserved reserved1265{1265, 28};
  static constexpr util::U16Field timeLeft{1293};
  static constexpr util::Reserved reserved1295{1295, 4};
  static constexpr util::S16Field userRecordNo{1299};
  static constexpr util::Reserved reserved1301{1301, 2};
  static constexpr util::U16Field pageCount{1303};
  static constexpr util::U16Field downloadLimit{1305};
  static constexpr util::TextField writtenAt{1307, 5};
  static constexpr util::Reserved reserved1313{1313, 4};
  static constexpr util::BoolField wantsChat{1317};
  static constexpr util::Reserved reserved1318{1318, 653};
  static constexpr util::BoolField errorFreeConnect{1971};
  static constexpr util::BoolField sysopNext{1972};
  static constexpr util::BoolField emsiCall{1973};
  static constexpr util::Reserved reserved1974{1974, 123};
  static constexpr util::TextField emsiRequests{2097, 40};
  static constexpr util::TextField emsiSoftware{2138, 40};
  static constexpr util::Reserved reserved2179{2179, 84};
  static constexpr util::U8Field statusPage{2263};
  static constexpr util::Reserved reserved2264{2264, 12};
  static constexpr util::BoolField ripMode{2276};
  static constexpr util::Reserved reserved2277{2277, 86};

  util::FieldView User() { return util::FieldView({bytes.data() + user.at, UserRecord::kSize}); }
  const util::FieldView User() const {
    return util::FieldView({const_cast<std::uint8_t*>(bytes.data()) + user.at, UserRecord::kSize});
  }
};
static_assert(util::EndOf(ExitInfo::reserved2277) == ExitInfo::kSize);
static_assert(ExitInfo::user.at + UserRecord::kSize == ExitInfo::eventStatus.at);

}  // namespace tolven::state
