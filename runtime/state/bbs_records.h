// Further BBS records the runtime reads: LANGUAGE.RA entries (466 bytes), USERON.BBS node
// records (214 bytes) and the records of the file and message group files (153 bytes).
#pragma once

#include "util/record.h"

namespace tolven::state {

// A TextField takes one byte more than its stated length: languageName{0, 20} fills bytes 0 to 20,
// so the next field starts at 21. Resizing a field moves all the offsets after it.
struct LanguageEntry : util::Record<466> {
  static constexpr util::TextField languageName{0, 20};
  static constexpr util::Reserved reserved21{21, 1};
  static constexpr util::TextField ralFile{22, 60};
  static constexpr util::Reserved reserved83{83, 61};
  static constexpr util::TextField languageTextPath{144, 60};
  static constexpr util::Reserved reserved205{205, 261};
};
// Only the end of the last run is checked here, 205 + 261 = 466; the offsets before it have to be
// kept contiguous by hand.
static_assert(util::EndOf(LanguageEntry::reserved205) == LanguageEntry::kSize);

struct UserOnRecord : util::Record<214> {
  static constexpr util::TextField onName{0, 35};
  static constexpr util::TextField onHandle{36, 35};
  static constexpr util::U8Field onLine{72};
  static constexpr util::Reserved reserved73{73, 2};
  static constexpr util::TextField onCity{75, 25};
  static constexpr util::U8Field onStatus{101};  // 255: onStatusText applies
  static constexpr util::Reserved reserved102{102, 1};
  static constexpr util::TextField onStatusText{103, 10};
  static constexpr util::Reserved reserved114{114, 100};
};
static_assert(util::EndOf(UserOnRecord::reserved114) == UserOnRecord::kSize);

// groupName fills the 36 bytes from 2 to 37, and the run of 115 bytes from 38 brings the record to
// 153.
struct GroupRecord : util::Record<153> {
  static constexpr util::Reserved reserved0{0, 2};
  static constexpr util::TextField groupName{2, 35};
  static constexpr util::Reserved reserved38{38, 115};
};
static_assert(util::EndOf(GroupRecord::reserved38) == GroupRecord::kSize);

}  // namespace tolven::state
