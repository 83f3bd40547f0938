// The DOS text file. Reading goes through one fixed buffer, so a line of any length costs
// one pass over its bytes and no more memory than the text it is read into. A line ends at
// CR LF, a lone LF or a lone CR; every other byte, NUL included, is text.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/dos/dos_internal.h"

namespace tolven::platform::dos {
namespace {

constexpr std::size_t kReadBufferSize = 16 * 1024;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

TextFile::~TextFile() { Close(); }

TextFile::TextFile(TextFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      forOutput_(other.forOutput_),
      buffer_(std::move(other.buffer_)),
      pos_(std::exchange(other.pos_, 0)),
      end_(std::exchange(other.end_, 0)),
      eofSeen_(std::exchange(other.eofSeen_, false)) {}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    forOutput_ = other.forOutput_;
    buffer_ = std::move(other.buffer_);
    pos_ = std::exchange(other.pos_, 0);
    end_ = std::exchange(other.end_, 0);
    eofSeen_ = std::exchange(other.eofSeen_, false);
  }
  return *this;
}

int TextFile::OpenRead(std::string_view dosName) { return OpenRead(dosName, 0); }

int TextFile::OpenRead(std::string_view dosName, std::uint8_t mode) {
  Close();
  const int error = internal::OpenDescriptor(dosName, O_RDONLY, mode & 0x70,
                                             internal::OpenAction::Existing, &fd_);
  if (error != kOk) return error;
  forOutput_ = false;
  buffer_.resize(kReadBufferSize);
  return kOk;
}

// Appending writes with O_APPEND, so lines that several nodes add to one log never overlap.
int TextFile::OpenAppend(std::string_view dosName) {
  return OpenForOutput(dosName, O_RDWR | O_APPEND, internal::OpenAction::Existing);
}

int TextFile::OpenAppendOrCreate(std::string_view dosName) {
  return OpenForOutput(dosName, O_RDWR | O_APPEND, internal::OpenAction::CreateIfMissing);
}

int TextFile::Create(std::string_view dosName) {
  return OpenForOutput(dosName, O_WRONLY, internal::OpenAction::CreateEmpty);
}

int TextFile::OpenForOutput(std::string_view dosName, int access, internal::OpenAction action) {
  Close();
  const int error = internal::OpenDescriptor(dosName, access, 0, action, &fd_);
  forOutput_ = error == kOk;
  return error;
}

int TextFile::Fill() {
  pos_ = 0;
  end_ = 0;
  if (eofSeen_) return kOk;
  while (true) {
    const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return internal::ErrorFromErrno(errno, kDiskReadError);
    }
    if (n == 0) eofSeen_ = true;
    end_ = static_cast<std::size_t>(n);
    return kOk;
  }
}

bool TextFile::Eof() {
  if (fd_ < 0 || forOutput_) return true;
  if (pos_ < end_) return false;
  return Fill() != kOk || pos_ >= end_;
}

int TextFile::ReadLine(std::string& line, std::size_t capacity) {
  line.clear();
  if (fd_ < 0) return kFileNotOpen;
  if (forOutput_) return kFileNotOpenForInput;
  while (true) {
    if (pos_ == end_) {
      if (const int error = Fill(); error != kOk) return error;
      if (pos_ == end_) return kOk;  // the end of the file ends the last line
    }
    const char* start = buffer_.data() + pos_;
    const char* stop = buffer_.data() + end_;
    const char* lineEnd = std::find_if(start, stop, IsLineEnd);
    const std::size_t room = capacity > line.size() ? capacity - line.size() : 0;
    line.append(start, std::min(static_cast<std::size_t>(lineEnd - start), room));
    pos_ += static_cast<std::size_t>(lineEnd - start);
    if (lineEnd == stop) continue;

    ++pos_;
    if (*lineEnd == '\r') {
      if (pos_ == end_) {
        if (const int error = Fill(); error != kOk) return error;
      }
      if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
    }
    return kOk;
  }
}

int TextFile::ReadLine(util::Text& line) {
  std::string text;
  const int error = ReadLine(text, util::Text::capacity());
  line = std::string_view(text);
  return error;
}

int TextFile::Write(std::string_view text) {
  if (fd_ < 0) return kFileNotOpen;
  if (!forOutput_) return kFileNotOpenForOutput;
  return internal::WriteAll(fd_, text.data(), text.size());
}

// The text and its line end in one write, so that a line is never split between writers.
int TextFile::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  return Write(line);
}

int TextFile::Close() {
  pos_ = 0;
  end_ = 0;
  eofSeen_ = false;
  forOutput_ = false;
  if (fd_ < 0) return kOk;
  const int fd = std::exchange(fd_, -1);
  if (close(fd) != 0 && errno != EINTR) return internal::ErrorFromErrno(errno, kDiskWriteError);
  return kOk;
}

}  // namespace tolven::platform::dos
