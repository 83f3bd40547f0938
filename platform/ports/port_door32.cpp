#include "platform/ports/port_door32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos/drop_text.h"
#include "platform/ports/port_link.h"
#include "platform/ports/port_serial.h"
#include "platform/ports/port_stdio.h"
#include "platform/ports/port_tcp.h"
#include "util/text.h"
#include "util/whole_number.h"

namespace tolven::platform::port {
namespace {

constexpr const char* kFileName = "DOOR32.SYS";

enum CommType { kLocal = 0, kSerial = 1, kTelnet = 2 };

// The board's local call: the serial layer finds no caller link behind it.
class LocalCallLink final : public InertLink {
 public:
  LocalCallLink() : InertLink(kFossilSignature) {}
  bool LocalCall() const override { return true; }
};

// A decimal number of at most 65535 that fills the line.
std::optional<int> Number(std::string_view line) { return util::WholeNumber(line, 0, 65535); }

// The first two lines of the file (a DOS or Linux path, DOOR32.SYS here when empty), or why it
// cannot be read.
struct Door32Lines {
  std::string type, handle, where, problem;
};
Door32Lines ReadLines(const std::string& file) {
  const dos::DropText text = dos::ReadDropText(file.empty() ? std::string(kFileName) : file);
  Door32Lines lines;
  lines.where = text.linuxPath.empty() ? text.dosPath : text.linuxPath;
  if (!text.problem.empty()) {
    lines.problem = text.problem;
  } else {
    if (!text.lines.empty()) lines.type = text.lines[0];
    if (text.lines.size() > 1) lines.handle = text.lines[1];
  }
  return lines;
}

// Why `fd` cannot serve as a handle of `type`, empty when it can.
std::string HandleFault(int fd, int type) {
  struct stat st {};
  if (::fcntl(fd, F_GETFD) < 0 || ::fstat(fd, &st) != 0) {
    return "handle " + std::to_string(fd) + " is not an open descriptor";
  }
  if (type == kSerial && ::isatty(fd) != 1) {
    return "handle " + std::to_string(fd) + " of comm type 1 is not a serial line (a terminal)";
  }
  if (type == kTelnet && !S_ISSOCK(st.st_mode)) {
    return "handle " + std::to_string(fd) + " of comm type 2 is not a socket";
  }
  return {};
}

}  // namespace

std::unique_ptr<PortDriver> MakeDoor32Link(std::string link, const std::string& file) {
  // The file is closed before the handle is looked at, which may have the same number.
  const Door32Lines lines = ReadLines(file);
  const auto failed = [&](const std::string& why) { return MakeFailedLink(std::move(link), lines.where + ": " + why); };
  if (!lines.problem.empty()) return failed(lines.problem);
  const std::string& typeLine = lines.type;
  const std::string& handleLine = lines.handle;

  const std::optional<int> type = Number(util::TrimBlanks(typeLine));
  if (!type || *type > kTelnet) {
    return failed("the comm type on line 1 is \"" + std::string(util::TrimBlanks(typeLine)) + "\", not 0, 1 or 2");
  }
  if (*type == kLocal) return std::make_unique<LocalCallLink>();
  const std::optional<int> fd = Number(util::TrimBlanks(handleLine));
  if (!fd)
    return failed("the handle on line 2 is \"" + std::string(util::TrimBlanks(handleLine)) +
                  "\", not a descriptor number");
  if (const std::string fault = HandleFault(*fd, *type); !fault.empty()) return failed(fault);
  if (*type == kSerial) return MakeSerialLink(std::move(link), *fd);
  const int socket = *fd;
  return MakeTelnetLink(
      std::move(link), [socket](std::string&) { return Descriptor(socket); }, false);
}

std::unique_ptr<PortDriver> MakeBoardDoor32Link(std::string link, const std::string& file) {
  const Door32Lines lines = ReadLines(file);
  if (!lines.problem.empty()) return MakeFailedLink(std::move(link), lines.where + ": " + lines.problem);
  if (Number(util::TrimBlanks(lines.type)) == kLocal) return std::make_unique<LocalCallLink>();
  const std::optional<int> fd = Number(util::TrimBlanks(lines.handle));
  struct stat st {};
  if (fd && *fd > 2 && ::fcntl(*fd, F_GETFD) >= 0 && ::fstat(*fd, &st) == 0) {
    if (S_ISSOCK(st.st_mode)) {
      const int socket = *fd;
      return MakeTelnetLink(
          std::move(link), [socket](std::string&) { return Descriptor(socket); }, false);
    }
    if (::isatty(*fd) == 1) return MakeSerialLink(std::move(link), *fd);
  }
  return MakeStdioLink(std::move(link));
}

}  // namespace tolven::platform::port
