#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/console/terminal_keys.h"

namespace tolven::platform {
namespace {

using std::chrono::milliseconds;

// What xterm's terminfo entry says, plus one sequence only this terminal sends (kf5) and a
// one-byte kdch1 as some entries have it.
std::vector<KeySequence> XtermLikeTable() {
  // clang-format off
  const std::map<std::string, std::string> capabilities = {
      {"kf1", "\x1bOP"},     {"kf5", "\x1b[M"},   {"kf49", "\x1b[1;3P"}, {"kcuu1", "\x1bOA"},
      {"khome", "\x1bOH"},   {"kdch1", "\x7f"},   {"kLFT5", "\x1b[1;5D"},
  };
  // clang-format on
  return TerminalKeyTable([&](std::string_view name) -> std::optional<std::string> {
    const auto it = capabilities.find(std::string(name));
    if (it == capabilities.end()) return std::nullopt;
    return it->second;
  });
}

std::string Extended(std::uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }

struct MatchCase {
  std::string bytes;
  int elapsedMs;
  KeyMatchResult result;
  std::size_t length;
  std::string key;
};

TEST(TerminalKeys, MatcherTable) {
  const auto table = XtermLikeTable();
  using R = KeyMatchResult;
  // clang-format off
  const std::vector<MatchCase> cases = {
      // Function keys in each terminal family's form.
      {"\x1bOP", 0, R::Complete, 3, Extended(0x3B)},
      {"\x1b[11~", 0, R::Complete, 5, Extended(0x3B)},
      {"\x1b[[A", 0, R::Complete, 4, Extended(0x3B)},
      {"\x1b[M", 0, R::Complete, 3, Extended(0x3F)},  // from terminfo only
      {"\x1b[21~", 0, R::Complete, 5, Extended(0x44)},
      // Alt+function keys: xterm's modifier form and ESC before the key.
      {"\x1b[1;3P", 0, R::Complete, 6, Extended(0x68)},
      {"\x1b[15;3~", 0, R::Complete, 7, Extended(0x6C)},
      {"\x1b[21;3~", 0, R::Complete, 7, Extended(0x71)},
      {"\x1b\x1bOP", 0, R::Complete, 4, Extended(0x68)},
      {"\x1b\x1b[21~", 0, R::Complete, 6, Extended(0x71)},
      // Cursor and editing keys in both cursor modes.
      {"\x1bOA", 0, R::Complete, 3, Extended(0x48)},
      {"\x1b[B", 0, R::Complete, 3, Extended(0x50)},
      {"\x1b[D", 0, R::Complete, 3, Extended(0x4B)},
      {"\x1bOC", 0, R::Complete, 3, Extended(0x4D)},
      {"\x1bOH", 0, R::Complete, 3, Extended(0x47)},
      {"\x1b[1~", 0, R::Complete, 4, Extended(0x47)},
      {"\x1b[F", 0, R::Complete, 3, Extended(0x4F)},
      {"\x1b[4~", 0, R::Complete, 4, Extended(0x4F)},
      {"\x1b[5~", 0, R::Complete, 4, Extended(0x49)},
      {"\x1b[6~", 0, R::Complete, 4, Extended(0x51)},
      {"\x1b[2~", 0, R::Complete, 4, Extended(0x52)},
      {"\x1b[3~", 0, R::Complete, 4, Extended(0x53)},
      {"\x1b[1;5D", 0, R::Complete, 6, Extended(0x73)},
      {"\x1b[1;5C", 0, R::Complete, 6, Extended(0x74)},
      // The rest of the buffer is left for the next key.
      {"\x1bOPx", 0, R::Complete, 3, Extended(0x3B)},
      // Alt+letter and Alt+digit, whatever the case.
      {"\x1bh", 0, R::Complete, 2, Extended(0x23)},
      {"\x1bL", 0, R::Complete, 2, Extended(0x26)},
      {"\x1bq", 0, R::Complete, 2, Extended(0x10)},
      {"\x1bm", 0, R::Complete, 2, Extended(0x32)},
      {"\x1b" "1", 0, R::Complete, 2, Extended(0x78)},
      {"\x1b" "9", 0, R::Complete, 2, Extended(0x80)},
      {"\x1b" "0", 0, R::Complete, 2, Extended(0x81)},
      // ESC alone: partial until the Alt delay is over.
      {"\x1b", 10, R::Partial, 0, ""},
      {"\x1b", 50, R::Complete, 1, "\x1b"},
      {"\x1b\x1b", 10, R::Partial, 0, ""},
      {"\x1b\x1b", 60, R::Complete, 1, "\x1b"},
      {"\x1b!", 0, R::Complete, 1, "\x1b"},
      // The start of a sequence waits; when nothing more comes, ESC O is Alt-O.
      {"\x1bO", 10, R::Partial, 0, ""},
      {"\x1bO", 60, R::Complete, 2, Extended(0x18)},
      {"\x1b[1;3", 10, R::Partial, 0, ""},
      {"\x1b[", 60, R::Complete, 1, "\x1b"},
      // Ordinary characters are not keys of the matcher.
      {"a", 0, R::NotMine, 0, ""},
      {"\x7f", 0, R::NotMine, 0, ""},
  };
  // clang-format on
  for (const MatchCase& c : cases) {
    const KeyMatch match = MatchKey(table, c.bytes, milliseconds(c.elapsedMs));
    SCOPED_TRACE(::testing::PrintToString(c.bytes) + " after " + std::to_string(c.elapsedMs) + " ms");
    EXPECT_EQ(match.result, c.result);
    if (c.result != KeyMatchResult::Complete) continue;
    EXPECT_EQ(match.length, c.length);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(match.key.data()), match.keyLength), c.key);
  }
}

TEST(TerminalKeys, DecoderTurnsTypedBytesIntoPcKeys) {
  TerminalKeyDecoder decoder(XtermLikeTable(), true);
  decoder.Feed("\x1bOP\x1b[21~\x1b[1;3P\x1bOA\x1bOH\x1b[3~\x1bh\x1bl", milliseconds(0));
  EXPECT_EQ(decoder.Take(milliseconds(1)), Extended(0x3B) + Extended(0x44) + Extended(0x68) + Extended(0x48) +
                                               Extended(0x47) + Extended(0x53) + Extended(0x23) + Extended(0x26));
  decoder.Feed("a\r\x7f\x01", milliseconds(2));
  EXPECT_EQ(decoder.Take(milliseconds(2)), "a\r\x08\x01");
}

TEST(TerminalKeys, SequencesSplitAcrossReadsAndTheEscapeDelay) {
  TerminalKeyDecoder decoder(XtermLikeTable(), true);
  decoder.Feed("\x1b", milliseconds(100));
  EXPECT_EQ(decoder.Take(milliseconds(105)), "");
  EXPECT_TRUE(decoder.HoldsPartialKey());
  decoder.Feed("[A", milliseconds(110));
  EXPECT_EQ(decoder.Take(milliseconds(110)), Extended(0x48));

  decoder.Feed("\x1b", milliseconds(200));
  EXPECT_EQ(decoder.Take(milliseconds(240)), "");
  EXPECT_EQ(decoder.Take(milliseconds(250)), "\x1b");
  decoder.Feed("x", milliseconds(300));
  EXPECT_EQ(decoder.Take(milliseconds(300)), "x");
  EXPECT_FALSE(decoder.HoldsPartialKey());

  // An ESC typed long before the next key: each byte's own arrival counts.
  decoder.Feed("\x1b", milliseconds(400));
  decoder.Feed("x", milliseconds(500));
  EXPECT_EQ(decoder.Take(milliseconds(500)),
            "\x1b"
            "x");
}

TEST(TerminalKeys, TypedTextBecomesCodePage437) {
  struct Case {
    bool utf8;
    std::string typed;
    std::string keys;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {true, "\xC3\xA9", "\x82"},          // é
      {true, "\xE2\x94\x80", "\xC4"},      // ─
      {true, "\xE2\x82\xAC", "?"},         // € has no code page 437 form
      {true, "\xE2\x98\xBA", "?"},         // ☺ would be a control byte
      {true, "\xC3", ""},                  // waits for the rest
      {false, "\xE9", "\x82"},             // Latin-1 é
      {false, "\x80", "?"},
  };
  // clang-format on
  for (const Case& c : cases) {
    TerminalKeyDecoder decoder(XtermLikeTable(), c.utf8);
    decoder.Feed(c.typed, milliseconds(0));
    EXPECT_EQ(decoder.Take(milliseconds(0)), c.keys) << ::testing::PrintToString(c.typed);
  }
  TerminalKeyDecoder split(XtermLikeTable(), true);
  split.Feed("\xC3", milliseconds(0));
  EXPECT_EQ(split.Take(milliseconds(0)), "");
  split.Feed("\xA9", milliseconds(1));
  EXPECT_EQ(split.Take(milliseconds(1)), "\x82");
}

}  // namespace
}  // namespace tolven::platform
