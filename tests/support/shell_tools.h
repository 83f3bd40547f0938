// Small helpers for tests that drive real programs and links: whether a program is installed,
// the output of a shell command (tmux, telnet), a free TCP port on 127.0.0.1, and what a
// descriptor has to read.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace tolven::test_support {

bool Installed(const char* program);
// Waits until `done` holds, checking every 20 ms for at most `timeout`.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Runs `command` through /bin/sh and returns what it wrote to standard output.
std::string Output(const std::string& command);
// A free TCP port on 127.0.0.1, given back by the kernel just before use.
int FreeTcpPort();
// A socket listening on 127.0.0.1 with a queue of `backlog`, on a port the kernel picks
// (stored in `port`); -1 when there is none.
int ListenOnLoopback(int backlog, int& port);
// True once something listens on 127.0.0.1:port (read from /proc, so no connection is made).
bool ListeningOn(int port);
// Reads what arrives on `fd` within `timeoutMs`; once something came, goes on only while more
// follows within `settleMs`.
std::string ReadAvailable(int fd, int timeoutMs = 1000, int settleMs = 20);

}  // namespace tolven::test_support
