#include "platform/ports/port_serial.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

#include "platform/dos/system_calls.h"
#include "platform/ports/port_fd.h"

namespace tolven::platform::port {
namespace {

// A line without modem-control lines (a pseudo-terminal, some USB adapters) answers the
// modem-control requests with an error. Then the line counts as carrying a call while it is
// open: the call ends when the other side goes (the descriptor reports hang-up or EIO) or
// when the door hangs up, which closes the device since there is no DTR to drop.
class SerialLink final : public DescriptorLink {
 public:
  SerialLink(std::string link, std::string device) : DescriptorLink(std::move(link)), device_(std::move(device)) {}
  SerialLink(std::string link, int fd) : DescriptorLink(std::move(link)), inheritedFd_(fd) {}

 protected:
  bool Connect() override {
    if (opened_) return true;
    if (inheritedFd_ >= 0) return AdoptLine();
    // Non-blocking open: waiting for DCD here would hang before the door could report.
    Descriptor line(sys::Open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    if (!line.Valid()) {
      Fail("cannot open " + device_ + ": " + ErrnoText(errno));
      return false;
    }
    termios settings{};
    if (::tcgetattr(line.Get(), &settings) != 0) {
      Fail(device_ + " is not a serial line: " + ErrnoText(errno));
      return false;
    }
    ::cfmakeraw(&settings);
    // CLOCAL: DCD is watched by the driver, it must not block reads and writes.
    settings.c_cflag |= CREAD | CLOCAL | HUPCL;
    if (::cfgetospeed(&settings) == B0) {
      ::cfsetispeed(&settings, B38400);
      ::cfsetospeed(&settings, B38400);
    }
    ::tcsetattr(line.Get(), TCSANOW, &settings);
    int lines = 0;
    hasModemLines_ = ::ioctl(line.Get(), TIOCMGET, &lines) == 0;
    const int fd = line.Release();
    Attach(fd, fd, true);
    opened_ = true;
    return true;
  }

  // A line the board has set up: only the modem-control lines are looked at here; the raw
  // mode comes with initialising, which gives the board its settings back at the end.
  bool AdoptLine() {
    int lines = 0;
    hasModemLines_ = ::ioctl(inheritedFd_, TIOCMGET, &lines) == 0;
    Attach(inheritedFd_, inheritedFd_, true);
    opened_ = true;
    return true;
  }

  bool CarrierOnlyWhenAsked() const override { return hasModemLines_; }

  bool LineCarrier() override {
    if (!hasModemLines_) return true;
    int lines = 0;
    if (::ioctl(InFd(), TIOCMGET, &lines) != 0) return true;
    return (lines & TIOCM_CD) != 0;
  }

  void HangUpLine() override {
    int dtr = TIOCM_DTR;
    if (hasModemLines_ && ::ioctl(OutFd(), TIOCMBIC, &dtr) == 0) return;
    DescriptorLink::HangUpLine();
  }

 private:
  std::string device_;
  int inheritedFd_ = -1;
  bool opened_ = false;
  bool hasModemLines_ = false;
};

}  // namespace

std::unique_ptr<PortDriver> MakeSerialLink(std::string link, std::string device) {
  return std::make_unique<SerialLink>(std::move(link), std::move(device));
}

std::unique_ptr<PortDriver> MakeSerialLink(std::string link, int fd) {
  return std::make_unique<SerialLink>(std::move(link), fd);
}

}  // namespace tolven::platform::port
