/*
 * Polls conditions, runs shell commands and opens loopback TCP sockets, so that tests can work
 * with real processes and links. The functions share no state, and what one of them opens it also
 * closes, except the listening socket, which passes to the caller. Failures come back as plain
 * values: false, an empty string, 0 or -1.
 */
#include "tests/support/shell_tools.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace tolven::test_support {

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so it runs at least once even with a zero timeout.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

int ListenOnLoopback(int backlog, int& port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  // sin_port stays 0, which makes the kernel choose a port; getsockname then tells which one it
  // was.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, backlog) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (s >= 0) ::close(s);
    return -1;
  }
  port = ntohs(address.sin_port);
  return s;
}

bool ListeningOn(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char local[32];
  // The table shows the address as a hexadecimal word with its bytes reversed on a little-endian
  // machine; port 8080 gives "0100007F:1F90".
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  while (std::getline(table, line)) {
    if (line.find(local) != std::string::npos && line.find(" 0A ") != std::string::npos) return true;
  }
  return false;
}

int FreeTcpPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

std::string ReadAvailable(int fd, int timeoutMs, int settleMs) {
  std::string got;
  pollfd p{fd, POLLIN, 0};
  // The long wait applies until the first byte; after that each read starts a new wait of
  // settleMs, so a steady stream is read for as long as it lasts.
  while (::poll(&p, 1, got.empty() ? timeoutMs : settleMs) > 0 && (p.revents & POLLIN) != 0) {
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace tolven::test_support
