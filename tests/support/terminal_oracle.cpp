#include "tests/support/terminal_oracle.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/console/cp437.h"

namespace tolven::test_support {
namespace {

std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

std::string Script() { return std::string(TOLVEN_SOURCE_DIR) + "/tests/support/bbs_terminal.py"; }

bool IsTerminalControl(std::uint8_t b) { return b == 0x07 || b == 0x08 || b == 0x0A || b == 0x0D || b == 0x1B; }

// Printable bytes as their code page 437 glyphs; inside an escape sequence every byte is ASCII.
std::string ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (IsTerminalControl(b) || (b >= 0x20 && b < 0x7F)) {
      text += c;
    } else {
      platform::AppendUtf8(text, b);
    }
  }
  return text;
}

std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (pclose(pipe) != 0) out.clear();
  return out;
}

}  // namespace

bool TerminalOracleAvailable() {
  return std::system((Python() + " -c 'import pyte' >/dev/null 2>&1").c_str()) == 0;
}

std::string TerminalScreen(std::string_view callerBytes) {
  char path[] = "/tmp/tolven-oracle-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  {
    std::ofstream file(path, std::ios::binary);
    file << ToUtf8(callerBytes);
  }
  std::string screen = Run(Python() + " " + Script() + " < " + path);
  unlink(path);
  return screen;
}

}  // namespace tolven::test_support
