// The board's drop files (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, CHAIN.TXT, and whatever file
// DOOR_DROP names), read under one set of guards, whatever the format: only a regular file is
// read (a FIFO, a directory or a device is refused without waiting on it), at most
// kDropTextMaxBytes of it, every line at most kDropLineMaxLength characters and free of
// control bytes, and an end request (SIGTERM) stops the read at once. What went wrong is told
// in a short text that names the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolven::platform::dos {

inline constexpr std::size_t kDropTextMaxBytes = 64 * 1024;
inline constexpr std::size_t kDropLineMaxLength = 255;

struct DropText {
  std::string dosPath;             // expanded
  std::string linuxPath;           // empty when the path stands for none
  std::vector<std::string> lines;  // line ends, trailing blanks and tabs taken off
  std::string problem;             // empty when the file was read
  // "Z:\BBS\NODE1\DOOR.SYS = /bbs/node1/door.sys" (DescribePath).
  std::string Where() const;
};

// A DOS path as it is; a Linux path (one that starts with "/") in its DOS form.
std::string DosFormOf(std::string_view path);

// Reads the file at `path`, a DOS or a Linux path. A file that ends with Ctrl-Z ends there,
// as a DOS text file does; CR LF, a lone LF and a lone CR all end a line.
DropText ReadDropText(std::string_view path);

}  // namespace tolven::platform::dos
