// Small helpers for tests that drive real programs: whether a program is installed, the output
// of a shell command (tmux, telnet), and a free TCP port on 127.0.0.1.
#pragma once

#include <string>

namespace tolven::test_support {

bool Installed(const char* program);
// Runs `command` through /bin/sh and returns what it wrote to standard output.
std::string Output(const std::string& command);
// A free TCP port on 127.0.0.1, given back by the kernel just before use.
int FreeTcpPort();

}  // namespace tolven::test_support
