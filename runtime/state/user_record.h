// The BBS user record (1016 bytes): a record of USERS.BBS, and the caller's own record inside
// the drop file. Offsets are from the start of the user record.
#pragma once

#include "util/record.h"

namespace tolven::state {

// The fields follow one another without gaps: a TextField takes its stated length plus one byte, a
// 16-bit field two bytes and a 32-bit field four. So name{0, 35} ends at byte 35 and location
// starts at 36. The layout is that of the stored files, so a field can be split out of a reserved
// run only if the offsets around it stay where they are.
struct UserRecord : util::Record<1016> {
  static constexpr util::TextField name{0, 35};
  static constexpr util::TextField location{36, 25};
  static constexpr util::Reserved reserved62{62, 51};
  static constexpr util::TextField address1{113, 50};
  static constexpr util::TextField address2{164, 50};
  static constexpr util::TextField address3{215, 50};
  static constexpr util::TextField handle{266, 35};
  static constexpr util::TextField comment{302, 80};
  static constexpr util::Reserved reserved383{383, 4};
  static constexpr util::TextField dataPhone{387, 15};
  static constexpr util::TextField voicePhone{403, 15};
  static constexpr util::TextField lastTime{419, 5};
  static constexpr util::TextField lastDate{425, 8};
  static constexpr util::U8Field attribute1{434};  // bit 3 ANSI, bit 1 clear screen
  static constexpr util::U8Field attribute2{435};  // bit 1 AVATAR
  // flagsA to flagsD must stay in four adjacent bytes, since UserFlags reaches them as 436 + set:
  // set 2 gives 438, which is flagsC.
  static constexpr util::U8Field flagsA{436};
  static constexpr util::U8Field flagsB{437};
  static constexpr util::U8Field flagsC{438};
  static constexpr util::U8Field flagsD{439};
  static constexpr util::S32Field credit{440};
  static constexpr util::Reserved reserved444{444, 4};
  static constexpr util::U16Field msgsPosted{448};
  static constexpr util::U16Field security{450};
  static constexpr util::S32Field lastRead{452};
  static constexpr util::S32Field calls{456};
  static constexpr util::S32Field uploads{460};
  static constexpr util::S32Field downloads{464};
  static constexpr util::S32Field uploadsKB{468};
  static constexpr util::S32Field downloadsKB{472};
  static constexpr util::Reserved reserved476{476, 4};
  // Can go below zero, since ChangeMinutesLeft subtracts the minutes it grants: with 5 used, a
  // step of 10 stores -5.
  static constexpr util::S16Field minutesToday{480};
  static constexpr util::U16Field screenLength{482};
  static constexpr util::Reserved reserved484{484, 1};
  static constexpr util::U16Field group{485};
  static constexpr util::Reserved reserved487{487, 400};
  static constexpr util::TextField firstDate{887, 8};
  static constexpr util::TextField birthDate{896, 8};
  static constexpr util::TextField subDate{905, 8};
  static constexpr util::Reserved reserved914{914, 1};
  static constexpr util::U8Field language{915};  // 0 is treated as 1
  // FormatDate reads this when it is asked for format 0, and takes a stored 0 or a value above 4
  // as format 4.
  static constexpr util::U8Field dateFormat{916};
  static constexpr util::TextField forwardTo{917, 35};
  static constexpr util::U16Field msgArea{953};
  static constexpr util::U16Field fileArea{955};
  static constexpr util::U8Field protocol{957};
  static constexpr util::U16Field fileGroup{958};
  static constexpr util::Reserved reserved960{960, 1};
  static constexpr util::U8Field sex{961};  // 0 none given, 1 male, 2 female
  static constexpr util::Reserved reserved962{962, 4};
  static constexpr util::U16Field msgGroup{966};
  static constexpr util::Reserved reserved968{968, 48};
};
// 968 + 48 = 1016. ExitInfo depends on this size too: the record at 241 has to end at 1257, where
// eventStatus begins.
static_assert(util::EndOf(UserRecord::reserved968) == UserRecord::kSize);

// The flag set of index 0..3 (A..D).
constexpr util::U8Field UserFlags(int set) { return {static_cast<std::uint16_t>(436 + set)}; }

}  // namespace tolven::state
