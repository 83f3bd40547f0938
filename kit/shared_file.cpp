/*
 * Wraps each kind of open in a closure for the header's retry loop, which waits between refused
 * attempts through the door's input delay.
 */
#include "kit/shared_file.h"

#include "runtime/input/keys.h"

namespace tolven::kit {

namespace dos = platform::dos;

void detail::PauseBetweenAttempts(std::uint16_t ms) { input::DoorDelay(ms); }

dos::Error OpenShared(dos::File& file, std::string_view dosName, std::uint8_t mode, std::uint16_t recordSize,
                      RetryRule rule) {
  // The closure may hold references because every attempt ends before this returns.
  return RetryWhileShared([&] { return file.Open(dosName, mode, recordSize); }, rule);
}

dos::Error OpenSharedText(dos::TextFile& file, std::string_view dosName, std::uint8_t mode, RetryRule rule) {
  return RetryWhileShared([&] { return file.OpenRead(dosName, mode); }, rule);
}

}  // namespace tolven::kit
