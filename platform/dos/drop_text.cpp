/*
 * Turns a path into checked lines of text, or into one phrase saying why it could not.
 * ReadDropText brings the path into DOS form, translates it, opens the file and checks type and
 * size on the open descriptor; ReadAtMost then collects the bytes and Lines splits and checks
 * them. Each step that fails writes `problem`, which stops the later steps and leaves `lines`
 * empty.
 */
#include "platform/dos/drop_text.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/halt.h"
#include "platform/dos/system_calls.h"

namespace tolven::platform::dos {
namespace {

constexpr std::size_t kReadPiece = 16 * 1024;

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a file";
}

// Reads the whole descriptor, at most `limit` + 1 bytes, so that a longer file is told.
std::string ReadAtMost(int fd, std::size_t limit, std::string& problem) {
  std::string bytes;
  // The size has to pass `limit` before the loop gives up, so a file of exactly 65536 bytes is
  // accepted: four full pieces, then a read of 0 bytes ends it.
  while (bytes.size() <= limit) {
    if (EndRequested()) {
      problem = "reading it was stopped: the door was asked to end";
      return {};
    }
    const std::size_t at = bytes.size();
    bytes.resize(at + kReadPiece);
    const ssize_t n = sys::RetryOnInterrupt([&] { return sys::Read(fd, bytes.data() + at, kReadPiece); });
    if (n < 0) {
      problem = std::string("cannot be read: ") + std::strerror(errno);
      return {};
    }
    // A read may bring less than a piece; cutting back to what came keeps the unused zero bytes
    // out of the text.
    bytes.resize(at + static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  if (bytes.size() > limit) {
    problem = "longer than " + std::to_string(limit / 1024) + " KiB: not a drop file";
    return {};
  }
  return bytes;
}

// Taken as unsigned, so that bytes from 0x80 up pass as text instead of counting as negative and
// thus below 0x20.
bool IsControlByte(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// Splits the text into lines; the first line too long or holding a control byte is the problem.
std::vector<std::string> Lines(std::string_view text, std::string& problem) {
  // Cut before the split, so nothing after the Ctrl-Z is checked or can cause a refusal.
  if (const std::size_t eof = text.find('\x1A'); eof != std::string_view::npos) text = text.substr(0, eof);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    const std::string number = std::to_string(lines.size() + 1);
    // Measured after the trailing blanks are gone: 250 characters followed by 50 blanks pass.
    if (line.size() > kDropLineMaxLength) {
      problem = "line " + number + " is longer than " + std::to_string(kDropLineMaxLength) + " characters";
      return {};
    }
    for (const char c : line) {
      if (IsControlByte(static_cast<unsigned char>(c))) {
        problem = "line " + number + " holds control bytes: not a text file";
        return {};
      }
    }
    lines.emplace_back(line);
    at = end;
    // `end` still marks the first line-end byte. "A\r\nB" steps over both bytes; in "\n\n" each LF
    // ends a line of its own, so empty lines keep their place in the numbering.
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n' && text[end] != '\n') ++at;
    if (at == end && at < text.size()) ++at;  // a lone LF
  }
  return lines;
}

}  // namespace

std::string DropText::Where() const { return DescribePath(dosPath, linuxPath); }

std::string DosFormOf(std::string_view path) { return path.starts_with('/') ? ToDosPath(path) : std::string(path); }

DropText ReadDropText(std::string_view path) {
  DropText text;
  const std::string dosName = DosFormOf(path);
  text.dosPath = ExpandPath(dosName);
  const internal::LinuxPath target = internal::Translate(dosName);
  if (target.error != Error::Ok) {
    text.problem = target.reason.empty() ? "no such directory" : target.reason;
    return text;
  }
  text.linuxPath = target.path;
  // O_NONBLOCK: the open of a FIFO nobody writes to returns at once, and is then refused.
  const int fd = sys::Open(target.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    text.problem = std::string("cannot be read: ") + std::strerror(errno);
    return text;
  }
  struct stat info {};
  if (sys::Fstat(fd, &info) != 0) {
    text.problem = std::string("cannot be read: ") + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    text.problem = KindOf(info.st_mode) + ", not a regular file";
  } else if (static_cast<std::size_t>(info.st_size) > kDropTextMaxBytes) {
    text.problem = "longer than " + std::to_string(kDropTextMaxBytes / 1024) + " KiB: not a drop file";
  } else {
    const std::string bytes = ReadAtMost(fd, kDropTextMaxBytes, text.problem);
    // An empty result is also what an empty file gives, so `problem` alone tells failure.
    if (text.problem.empty()) text.lines = Lines(bytes, text.problem);
  }
  sys::Close(fd);
  return text;
}

}  // namespace tolven::platform::dos
