// Files that several nodes share, opened under the DOS sharing locks as the board opens its
// own: an open that another node's lock refuses is tried again for a while.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos/dos.h"

namespace tolven::kit {

struct RetryRule {
  int attempts = 20;            // opens tried at most
  std::uint16_t pauseMs = 250;  // between two of them, the door's watch going on
};

// Runs `open` (which returns a dos::Error) until it does not fail with AccessDenied, at most
// rule.attempts times; returns its last error.
template <typename Open>
platform::dos::Error RetryWhileShared(Open open, RetryRule rule = {});
// Opens a record file with the sharing `mode` (dos::kReadDenyWrite, ...), retrying; the error.
platform::dos::Error OpenShared(platform::dos::File& file, std::string_view dosName, std::uint8_t mode,
                                std::uint16_t recordSize = 1, RetryRule rule = {});
// Opens a text file for reading with the sharing `mode`, retrying; the error.
platform::dos::Error OpenSharedText(platform::dos::TextFile& file, std::string_view dosName, std::uint8_t mode,
                                    RetryRule rule = {});

namespace detail {
// The pause between two attempts, the door's watch going on.
void PauseBetweenAttempts(std::uint16_t ms);
}  // namespace detail

template <typename Open>
platform::dos::Error RetryWhileShared(Open open, RetryRule rule) {
  platform::dos::Error error = open();
  for (int attempt = 1; error == platform::dos::Error::AccessDenied && attempt < rule.attempts; ++attempt) {
    detail::PauseBetweenAttempts(rule.pauseMs);
    error = open();
  }
  return error;
}

}  // namespace tolven::kit
