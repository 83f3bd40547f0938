// The DOS text file. Reading goes through one fixed buffer, so a line of any length costs
// one pass over its bytes and no more memory than the text it is read into. A line ends at
// CR LF, a lone LF or a lone CR; every other byte, NUL included, is text.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/dos/dos_internal.h"
#include "platform/dos/halt.h"
#include "platform/dos/system_calls.h"

namespace tolven::platform::dos {
namespace {

constexpr std::size_t kReadBufferSize = 16 * 1024;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

TextFile::~TextFile() { static_cast<void>(Close()); }

TextFile::TextFile(TextFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      forOutput_(other.forOutput_),
      dosName_(std::move(other.dosName_)),
      linuxPath_(std::move(other.linuxPath_)),
      buffer_(std::move(other.buffer_)),
      pos_(std::exchange(other.pos_, 0)),
      end_(std::exchange(other.end_, 0)),
      eofSeen_(std::exchange(other.eofSeen_, false)) {}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this != &other) {
    static_cast<void>(Close());
    fd_ = std::exchange(other.fd_, -1);
    forOutput_ = other.forOutput_;
    dosName_ = std::move(other.dosName_);
    linuxPath_ = std::move(other.linuxPath_);
    buffer_ = std::move(other.buffer_);
    pos_ = std::exchange(other.pos_, 0);
    end_ = std::exchange(other.end_, 0);
    eofSeen_ = std::exchange(other.eofSeen_, false);
  }
  return *this;
}

Error TextFile::OpenRead(std::string_view dosName) { return OpenRead(dosName, 0); }

Error TextFile::Failed(int err, Error otherwise) const {
  return internal::FailedErrno(err, otherwise, dosName_, linuxPath_);
}

Error TextFile::OpenRead(std::string_view dosName, std::uint8_t mode) {
  static_cast<void>(Close());
  dosName_ = dosName;
  const Result<int> opened =
      internal::OpenDescriptor(dosName, O_RDONLY, mode & 0x70, internal::OpenAction::Existing, &linuxPath_);
  fd_ = opened.value;
  if (!opened.Ok()) return opened.error;
  forOutput_ = false;
  buffer_.resize(kReadBufferSize);
  return Error::Ok;
}

// Appending writes with O_APPEND, so lines that several nodes add to one log never overlap.
Error TextFile::OpenAppend(std::string_view dosName) { return OpenForOutput(dosName, Output::Append); }

Error TextFile::OpenAppendOrCreate(std::string_view dosName) { return OpenForOutput(dosName, Output::AppendOrCreate); }

Error TextFile::Create(std::string_view dosName) { return OpenForOutput(dosName, Output::Replace); }

Error TextFile::OpenForOutput(std::string_view dosName, Output how) {
  static_cast<void>(Close());
  dosName_ = dosName;
  const int access = how == Output::Replace ? O_WRONLY : O_RDWR | O_APPEND;
  const internal::OpenAction action = how == Output::Append           ? internal::OpenAction::Existing
                                      : how == Output::AppendOrCreate ? internal::OpenAction::CreateIfMissing
                                                                      : internal::OpenAction::CreateEmpty;
  const Result<int> opened = internal::OpenDescriptor(dosName, access, 0, action, &linuxPath_);
  fd_ = opened.value;
  forOutput_ = opened.Ok();
  return opened.error;
}

Error TextFile::Fill() {
  pos_ = 0;
  end_ = 0;
  if (eofSeen_) return Error::Ok;
  const ssize_t n = sys::RetryOnInterrupt([&] { return sys::Read(fd_, buffer_.data(), buffer_.size()); });
  if (n < 0) return Failed(errno, Error::DiskReadError);
  if (n == 0) eofSeen_ = true;
  end_ = static_cast<std::size_t>(n);
  return Error::Ok;
}

bool TextFile::Eof() {
  if (fd_ < 0 || forOutput_) return true;
  if (pos_ < end_) return false;
  return Fill() != Error::Ok || pos_ >= end_;
}

Error TextFile::ReadLine(std::string& line, std::size_t capacity) {
  line.clear();
  if (fd_ < 0) return Error::FileNotOpen;
  if (forOutput_) return Error::FileNotOpenForInput;
  while (true) {
    if (pos_ == end_) {
      if (const Error error = Fill(); error != Error::Ok) return error;
      if (pos_ == end_) return Error::Ok;  // the end of the file ends the last line
    }
    const char* start = buffer_.data() + pos_;
    const char* stop = buffer_.data() + end_;
    const char* lineEnd = std::find_if(start, stop, IsLineEnd);
    const std::size_t room = capacity > line.size() ? capacity - line.size() : 0;
    line.append(start, std::min(static_cast<std::size_t>(lineEnd - start), room));
    pos_ += static_cast<std::size_t>(lineEnd - start);
    // A line of any length (a damaged file of one endless line) ends where it is once the
    // program has been asked to end, so that reading it never holds the end up.
    if (lineEnd == stop) {
      if (EndRequested()) return Error::Ok;
      continue;
    }

    ++pos_;
    if (*lineEnd == '\r') {
      if (pos_ == end_) {
        if (const Error error = Fill(); error != Error::Ok) return error;
      }
      if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
    }
    return Error::Ok;
  }
}

Error TextFile::ReadLine(util::Text& line) {
  std::string text;
  const Error error = ReadLine(text, util::Text::capacity());
  line = std::string_view(text);
  return error;
}

Error TextFile::Write(std::string_view text) {
  if (fd_ < 0) return Error::FileNotOpen;
  if (!forOutput_) return Error::FileNotOpenForOutput;
  if (internal::WriteAll(fd_, text.data(), text.size()) != Error::Ok) return Failed(errno, Error::DiskWriteError);
  return Error::Ok;
}

// The text and its line end in one write, so that a line is never split between writers.
Error TextFile::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  return Write(line);
}

Error TextFile::Close() {
  pos_ = 0;
  end_ = 0;
  eofSeen_ = false;
  forOutput_ = false;
  if (fd_ < 0) return Error::Ok;
  if (internal::CloseDescriptor(std::exchange(fd_, -1)) != Error::Ok) return Failed(errno, Error::DiskWriteError);
  return Error::Ok;
}

}  // namespace tolven::platform::dos
