/*
 * Checks how one logged call becomes one line of the caller list. ShowCallerAs picks the name and
 * label from the call, the caller table entry and the settings, with LabelFor looking up the
 * security level; ListLineText then places these and the call's own values in columns. InertText
 * stands between stored text and the screen, so that a caller's name or city cannot act as a
 * display code.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "door/caller_table.h"
#include "door/control_file.h"

namespace tolven::door {
namespace {

// Labels fill the table from its first slot and the remaining slots keep their defaults, which
// matters for level 0. The colour texts are visible marks, so an expected line shows where each
// colour is put.
ControlSettingsState Settings(std::initializer_list<LabelSlot> labels, char nameMode = 'N') {
  ControlSettingsState settings;
  settings.nameMode = nameMode;
  std::size_t i = 0;
  for (const LabelSlot& slot : labels) settings.LabelTable[i++] = slot;
  settings.colourText = {"<1>", "<2>", "<3>", "<4>"};
  return settings;
}

CallerEntry Entry(std::string_view name, std::string_view handle, std::int32_t security) {
  CallerEntry entry;
  entry.set(CallerEntry::name, name);
  entry.set(CallerEntry::handle, handle);
  entry.set(CallerEntry::security, security);
  return entry;
}

// The default count of 7 keeps the NEW label out of tests that are not about it.
CallRecord Call(std::string_view name, std::int32_t callCount = 7) {
  CallRecord call;
  call.set(CallRecord::line, 3);
  call.set(CallRecord::callerName, name);
  call.set(CallRecord::city, "Utrecht");
  call.set(CallRecord::logOn, "10:05");
  call.set(CallRecord::logOff, "10:35");
  call.set(CallRecord::speed, 14400);
  call.set(CallRecord::callCount, callCount);
  return call;
}

// A doubled backtick shows as one and starts no code. Of a control sequence only the control byte
// goes: ESC [2J leaves the harmless letters [2J in the text.
TEST(InertText, DoublesBackticksAndDropsControlBytes) {
  struct Case {
    std::string in, out;
  };
  // clang-format off
  const Case cases[] = {
      {"Plain Name", "Plain Name"},
      {"`F12:Red", "``F12:Red"},
      {"a\x0b" "Bx", "aBx"},                // Ctrl-K value code
      {"\x06" "A\x01\x1b[2J\x16\x7f", "A[2J"},  // Ctrl-F, Ctrl-A, ESC, AVATAR, DEL
      {"\x18" "cmd|", "cmd|"},              // Ctrl-X command
      {"G\x81nter \xFF", "G\x81nter \xFF"},   // code page 437 letters stay
      {"``", "````"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(InertText(c.in), c.out) << c.in;
}

TEST(LabelFor, TheLastMatchingSlotWinsCutToEight) {
  const ControlSettingsState settings = Settings(
      {{"Visitor", 10}, {"Member", 20}, {"Regular", 20}, {"Co-Sysop-Long", 100}, {"Zero", 0}, {"Big", -25536}});
  // Level 20 stands in the second and third slot; the search does not stop at Member but lets the
  // later slot replace it.
  EXPECT_EQ(LabelFor(20, settings), "Regular");
  EXPECT_EQ(LabelFor(10, settings), "Visitor");
  EXPECT_EQ(LabelFor(100, settings), "Co-Sysop");
  EXPECT_EQ(LabelFor(0, settings), "");      // the unfilled slots of level 0 come later
  EXPECT_EQ(LabelFor(40000, settings), "");  // 40000 read into a signed 16-bit level
  EXPECT_EQ(LabelFor(5, settings), "");
}

TEST(ShowCallerAs, NamesHandlesAndLabels) {
  const ControlSettingsState names = Settings({{"Member", 20}});
  const ControlSettingsState handles = Settings({{"Member", 20}}, 'H');
  const CallerEntry ann = Entry("Ann Smith", "Annie", 20);
  const CallerEntry nohandle = Entry("Bob", "", 20);

  ShownCaller shown = ShowCallerAs(Call("Ann Smith"), &ann, names);
  EXPECT_EQ(shown.name, "Ann Smith");
  EXPECT_EQ(shown.label, "Member");

  shown = ShowCallerAs(Call("Ann Smith"), &ann, handles);
  EXPECT_EQ(shown.name, "Annie");

  shown = ShowCallerAs(Call("Bob"), &nohandle, handles);
  // An empty handle is shown as it is, with no return to the real name. Only a caller without a
  // table entry is shown by the name in the log, as Carl is below.
  EXPECT_EQ(shown.name, "");
  EXPECT_EQ(shown.label, "Member");

  shown = ShowCallerAs(Call("Carl"), nullptr, handles);  // not in the table
  EXPECT_EQ(shown.name, "Carl");
  EXPECT_EQ(shown.label, "");

  // NEW takes the place of the level's label, and it needs no table entry because it comes from
  // the call itself.
  EXPECT_EQ(ShowCallerAs(Call("Ann Smith", 1), &ann, names).label, "NEW");
  EXPECT_EQ(ShowCallerAs(Call("Dora", 1), nullptr, names).label, "NEW");
}

TEST(ShowCallerAs, TheNewLabelIsOnlyForACallCountOfExactlyOne) {
  const ControlSettingsState names = Settings({{"Member", 50}});
  const CallerEntry ann = Entry("Ann Smith", "Annie", 50);
  // 65537 has 1 in its low 16 bits.
  for (const std::int32_t count : {1, 0, 2, -1, 65537, INT32_MIN}) {
    const char* label = count == 1 ? "NEW" : "Member";
    EXPECT_EQ(ShowCallerAs(Call("Ann Smith", count), &ann, names).label, label) << count;
    // Without an entry there is no level to look up, so any count other than 1 leaves the label
    // empty.
    EXPECT_EQ(ShowCallerAs(Call("Dora", count), nullptr, names).label, count == 1 ? "NEW" : "") << count;
  }
}

TEST(ListLineText, PlacesEachValueWithColumnCodes) {
  const ControlSettingsState settings = Settings({});
  CallRecord call = Call("Ann");
  // Numbers follow the code `X and a colon as the column to go to. The label's colour is written
  // even when the label is empty, as the last test shows.
  EXPECT_EQ(ListLineText(call, {"Ann", "Member"}, settings),
            "<1>`X2:3`X6: Ann`X28: Utrecht`X50: 10:05`X58:10:35`X65:14400`X72:<4>Member");
  // A call logged with speed 0 is shown as 2400.
  call.set(CallRecord::speed, 0);
  EXPECT_NE(ListLineText(call, {"Ann", ""}, settings).find("`X65:2400`X72:"), std::string::npos);
}

TEST(ListLineText, CallerValuesCannotCarryCodes) {
  const ControlSettingsState settings = Settings({});
  CallRecord call = Call("x");
  call.set(CallRecord::city,
           "`S:\x0b"
           "X");
  call.set(CallRecord::logOn, "\x1b[2J");
  const std::string line = ListLineText(call, {"`X70:Eve\x01", ""}, settings);
  // The line's own column codes keep their single backtick, while those within the name and city
  // are doubled. This holds only if each value is made inert before it is joined to the codes;
  // doing it to the finished line would break the columns too.
  EXPECT_EQ(line, "<1>`X2:3`X6: ``X70:Eve`X28: ``S:X`X50: [2J`X58:10:35`X65:14400`X72:<4>");
}

}  // namespace
}  // namespace tolven::door
