#include "platform/console/presenter_socket.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/console/clock.h"
#include "platform/console/socket_dir.h"
#include "platform/dos/system_calls.h"

namespace tolven::platform {
namespace {

// A console that falls behind skips pictures; a small send buffer keeps what it has not taken
// yet to a few pictures, so that it is up to date soon after it drains again.
constexpr int kSendBufferBytes = 32 * 1024;
// Program output waiting for a console beyond this is dropped for that console.
constexpr std::size_t kProgramBacklogBytes = 1 << 20;

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

enum class Occupant { Nobody, LiveDoor, Stale, Foreign };

// What holds the socket's name: a door that answers, a socket of ours that no door answers
// on (left by a door that was killed), or something else.
Occupant OccupantOf(const std::string& path, const sockaddr_un& address) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return Occupant::Nobody;
  if (!S_ISSOCK(info.st_mode) || info.st_uid != geteuid()) return Occupant::Foreign;
  const int probe = sys::Socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) return Occupant::Foreign;
  const int result = sys::Connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int error = errno;
  sys::Close(probe);
  // A door whose queue of new connections is full answers with EAGAIN: it is alive.
  if (result == 0 || error == EAGAIN) return Occupant::LiveDoor;
  return error == ECONNREFUSED ? Occupant::Stale : Occupant::Foreign;
}

std::string DoorInfoPayload(int node, std::time_t since) {
  const DoorActivity activity = CurrentDoorActivity();
  return wire::EncodeInfo({.node = node,
                           .caller = activity.caller,
                           .activity = activity.activity,
                           .minutesLeft = activity.minutesLeft,
                           .since = since});
}

}  // namespace

std::unique_ptr<SocketConsole> SocketConsole::Open(int node, std::string& why) {
  why.clear();
  const std::optional<std::string> dir = ConsoleSocketDir();
  if (!dir) return nullptr;
  if (why = PrepareConsoleSocketDir(*dir); !why.empty()) return nullptr;
  const std::string path = NodeSocketPath(*dir, node);
  sockaddr_un address{};
  if (!FillAddress(path, address)) {
    why = path + " is too long for a socket name";
    return nullptr;
  }
  const int listener = sys::Socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    why = std::string("cannot make a socket: ") + std::strerror(errno);
    return nullptr;
  }
  auto bound = [&] { return sys::Bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0; };
  bool ok = bound();
  if (!ok && errno == EADDRINUSE) {
    switch (OccupantOf(path, address)) {
      case Occupant::LiveDoor:
        why = "another door on node " + std::to_string(node) + " already offers its console on " + path;
        break;
      case Occupant::Stale: ok = unlink(path.c_str()) == 0 && bound(); break;
      case Occupant::Nobody: ok = bound(); break;
      case Occupant::Foreign: why = path + " is in the way and is no console socket of this user"; break;
    }
  }
  if (!ok && why.empty()) why = "cannot listen on " + path + ": " + std::strerror(errno);
  struct stat info {};
  // The directory already keeps everyone else out; the socket itself says so too.
  if (ok) ok = chmod(path.c_str(), 0600) == 0 && lstat(path.c_str(), &info) == 0 && sys::Listen(listener, 8) == 0;
  const int events = ok ? epoll_create1(EPOLL_CLOEXEC) : -1;
  epoll_event event{.events = EPOLLIN, .data = {.fd = listener}};
  if (events >= 0 && epoll_ctl(events, EPOLL_CTL_ADD, listener, &event) != 0) {
    sys::Close(events);
    ok = false;
  }
  if (!ok || events < 0) {
    if (why.empty()) why = "cannot listen on " + path + ": " + std::strerror(errno);
    sys::Close(listener);
    return nullptr;
  }
  return std::unique_ptr<SocketConsole>(new SocketConsole(node, listener, events, path, info.st_ino));
}

SocketConsole::SocketConsole(int node, int listener, int events, std::string path, ino_t inode)
    : node_(node),
      listener_(listener),
      events_(events),
      path_(std::move(path)),
      inode_(inode),
      since_(std::time(nullptr)) {
  AddWaitSource(this);
}

SocketConsole::~SocketConsole() {
  RemoveWaitSource(this);
  for (auto& client : clients_) {
    // The end is said once and not waited for: a console that takes nothing learns it from
    // the closed connection.
    Send(*client, wire::Type::DoorEnded);
    client->out.Flush();
    sys::Close(client->fd);
  }
  // Only our own socket goes: a door started after us on this node may have taken the name.
  struct stat info {};
  if (lstat(path_.c_str(), &info) == 0 && info.st_ino == inode_) unlink(path_.c_str());
  sys::Close(listener_);
  sys::Close(events_);
}

bool SocketConsole::Attached() const {
  for (const auto& client : clients_) {
    if (client->attached && client->alive) return true;
  }
  return false;
}

void SocketConsole::Refresh(bool) {
  UpdatePicture();
  SendDuePictures();
  FlushClients();
}

void SocketConsole::PollKeys() {
  // One look at the set tells whether a console came or spoke: an accept4 that finds nobody
  // makes and drops a socket each time, far dearer than this at every input check.
  epoll_event ready{};
  if (epoll_wait(events_, &ready, 1, 0) <= 0) return;
  Accept();
  for (auto& client : clients_) Read(*client);
  DropDeadClients();
}

void SocketConsole::Beep() {
  for (auto& client : clients_) {
    if (client->attached && client->out.Empty()) Send(*client, wire::Type::Bell);
  }
}

void SocketConsole::FlushOutput() {
  ResumeAccepting();
  SendDuePictures();
  FlushClients();
  DropDeadClients();
}

SocketConsole* ActiveSocketConsole() { return static_cast<SocketConsole*>(ActiveSocketPresenter()); }

void SocketConsole::FlushBeforeWait() {
  FlushOutput();
  RefreshConsole(true);
}

// A console that has not taken all it was sent gets the rest, or is let go when stuck, only
// when looked at: the wait then lasts a tick at most. A connection that has not attached is
// closed, and accepting resumes after a failure, when its time is up.
int SocketConsole::WaitLimitMicroseconds() const {
  std::optional<std::chrono::steady_clock::time_point> due = acceptPausedUntil_;
  for (const auto& client : clients_) {
    if (client->alive && !client->out.Empty()) return kTickMicroseconds;
    if (!client->attached)
      due = std::min(due.value_or(client->connected + kUnattachedLimit), client->connected + kUnattachedLimit);
  }
  if (!due) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(*due - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count() + 1000, kTickMicroseconds, 60'000'000));
}

void SocketConsole::Accept() {
  if (acceptPausedUntil_) return;
  for (;;) {
    const int fd = sys::Accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors or memory: the console stays queued and the listener readable, so
      // it leaves the set for a while rather than wake every wait at once.
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        epoll_ctl(events_, EPOLL_CTL_DEL, listener_, nullptr);
        acceptPausedUntil_ = std::chrono::steady_clock::now() + kAcceptPause;
      }
      return;
    }
    auto client = std::make_unique<Client>();
    client->fd = fd;
    client->out.SetFd(fd);
    client->connected = std::chrono::steady_clock::now();
    ucred peer{};
    socklen_t length = sizeof peer;
    const bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
    std::string refusal;
    if (!known || (peer.uid != geteuid() && peer.uid != 0)) {
      refusal = "node " + std::to_string(node_) + " belongs to another user: only that user and root may attach";
    } else if (clients_.size() >= kMaxConsoles) {
      refusal = "node " + std::to_string(node_) + " has " + std::to_string(kMaxConsoles) +
                " consoles connected already, as many as it takes";
    }
    if (!refusal.empty()) {
      Send(*client, wire::Type::Refused, refusal);
      client->out.Flush();
      sys::Close(fd);
      continue;
    }
    const int bufferBytes = kSendBufferBytes;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    epoll_event event{.events = EPOLLIN, .data = {.fd = fd}};
    epoll_ctl(events_, EPOLL_CTL_ADD, fd, &event);
    Send(*client, wire::Type::Info, DoorInfoPayload(node_, since_));
    clients_.push_back(std::move(client));
  }
}

// One read a look, its messages handled at once: a console that sends without end is held
// to a read's worth of bytes, and the rest waits in the socket for the next look.
void SocketConsole::Read(Client& client) {
  char buffer[4096];
  if (client.alive) {
    const ssize_t n = sys::RetryOnInterrupt([&] { return sys::Recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT); });
    if (n > 0) {
      client.in.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      client.alive = false;
    }
  }
  while (auto message = client.in.Next()) Handle(client, *message);
}

void SocketConsole::Handle(Client& client, const wire::Message& message) {
  switch (message.type) {
    case wire::Type::Attach:
      client.attached = true;
      client.shownPicture = 0;
      if (programRunning_) Send(client, wire::Type::ProgramStart);
      break;
    case wire::Type::Keys:
      if (client.attached && !programRunning_) TypeKeys(message.payload);
      break;
    case wire::Type::Typed:
      if (client.attached && programRunning_) {
        typed_.append(message.payload.substr(0, kTypedBytes - std::min(kTypedBytes, typed_.size())));
      }
      break;
    case wire::Type::Chat:
      if (client.attached && !programRunning_) RequestSysopChat();
      break;
    case wire::Type::WindowSize:
      if (const auto size = wire::DecodeWindowSize(message.payload)) windowSize_ = *size;
      break;
    default: break;
  }
}

void SocketConsole::Send(Client& client, wire::Type type, std::string_view payload) {
  std::string message;
  wire::Append(message, type, payload);
  client.out.Append(message);
}

void SocketConsole::UpdatePicture() {
  const ScreenCells cells = ScreenPicture();
  if (cells == shownCells_ && Screen.cursorColumn == shownColumn_ && Screen.cursorRow == shownRow_ &&
      pictureNumber_ != 0) {
    return;
  }
  shownCells_ = cells;
  shownColumn_ = Screen.cursorColumn;
  shownRow_ = Screen.cursorRow;
  picture_.clear();
  wire::Append(picture_, wire::Type::Screen, wire::EncodeScreen(shownCells_, shownColumn_, shownRow_));
  ++pictureNumber_;
}

void SocketConsole::SendDuePictures() {
  if (programRunning_ || pictureNumber_ == 0) return;
  for (auto& client : clients_) {
    if (!client->attached || !client->out.Empty() || client->shownPicture == pictureNumber_) continue;
    client->out.Append(picture_);
    client->shownPicture = pictureNumber_;
  }
}

void SocketConsole::FlushClients() {
  const auto now = std::chrono::steady_clock::now();
  for (auto& client : clients_) {
    if (!client->alive) continue;
    if (!client->out.Flush() || client->out.Stalled(now) > kStuckLimit) client->alive = false;
    if (!client->attached && now - client->connected > kUnattachedLimit) client->alive = false;
  }
}

void SocketConsole::ResumeAccepting() {
  if (!acceptPausedUntil_ || std::chrono::steady_clock::now() < *acceptPausedUntil_) return;
  acceptPausedUntil_.reset();
  epoll_event event{.events = EPOLLIN, .data = {.fd = listener_}};
  epoll_ctl(events_, EPOLL_CTL_ADD, listener_, &event);
}

void SocketConsole::DropDeadClients() {
  std::erase_if(clients_, [this](const std::unique_ptr<Client>& client) {
    if (client->alive) return false;
    epoll_ctl(events_, EPOLL_CTL_DEL, client->fd, nullptr);
    sys::Close(client->fd);
    return true;
  });
}

void SocketConsole::BeginProgram() {
  programRunning_ = true;
  typed_.clear();
  for (auto& client : clients_) {
    if (client->attached) Send(*client, wire::Type::ProgramStart);
  }
  FlushClients();
}

void SocketConsole::ProgramOutput(std::string_view bytes) {
  for (auto& client : clients_) {
    if (client->attached && client->out.Size() < kProgramBacklogBytes) Send(*client, wire::Type::ProgramOutput, bytes);
  }
  FlushClients();
}

std::string SocketConsole::TakeTyped() { return std::exchange(typed_, {}); }

void SocketConsole::EndProgram() {
  programRunning_ = false;
  for (auto& client : clients_) {
    if (!client->attached) continue;
    Send(*client, wire::Type::ProgramEnd);
    client->shownPicture = 0;
  }
  SendDuePictures();
  FlushClients();
}

}  // namespace tolven::platform
