#include "platform/dos/descriptor.h"

#include "platform/dos/system_calls.h"

namespace tolven::platform::sys {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

int Descriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void Descriptor::Reset(int fd) {
  if (fd_ >= 0) Close(fd_);
  fd_ = fd;
}

}  // namespace tolven::platform::sys
