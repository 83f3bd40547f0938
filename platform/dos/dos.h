// DOS services on Linux. Paths stay in DOS form above this layer ("C:\RA\CONFIG.RA") and are
// translated here: drive Z: is the Linux root, drives A: to Y: are the directories named by
// DOOR_DRIVE_A .. DOOR_DRIVE_Y, every component is matched case-insensitively, and a new file
// is created with the name as the program spells it. Sharing modes are open-file-description
// locks that never wait; a conflicting open fails at once with error 5, as under SHARE.
// Every operation reports a DOS error number (0 = success) and never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/pstring.h"

namespace tolven::platform::dos {

namespace internal {
enum class OpenAction;
}

// DOS error numbers, also used as run-time error numbers.
inline constexpr int kOk = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kInvalidAccessCode = 12;
inline constexpr int kInvalidDrive = 15;
inline constexpr int kDiskReadError = 100;
inline constexpr int kDiskWriteError = 101;
inline constexpr int kFileNotAssigned = 102;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kFileNotOpenForInput = 104;
inline constexpr int kFileNotOpenForOutput = 105;

// The DOS access and sharing byte.
enum OpenMode : std::uint8_t {
  kReadWriteCompat = 0x02,     // the default
  kReadDenyWrite = 0x20,       // reading BBS files
  kReadShared = 0x40,          // node message file, USERON.BBS
  kReadWriteShared = 0x42,     // rewriting USERON.BBS
  kReadWriteExclusive = 0x12,  // writing EXITINFO.BBS back
  kWriteExclusive = 0x11,      // deleting the node message file
};

// The environment as the translation sees it (pure, so tests give their own).
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;
EnvLookup ProcessEnvironment();

// DOS path -> Linux path. Existing components are matched case-insensitively; a missing last
// component keeps its spelling (for creating). Fails for an unmapped drive or a missing
// directory on the way. `currentDir` is the Linux current directory for relative paths.
std::optional<std::string> ToLinuxPath(std::string_view dosPath, const EnvLookup& env,
                                       std::string_view currentDir);
std::optional<std::string> ToLinuxPath(std::string_view dosPath);
// Linux path -> DOS path: inside a mapped drive that drive (longest root wins), else Z:.
std::string ToDosPath(std::string_view linuxPath, const EnvLookup& env);
std::string ToDosPath(std::string_view linuxPath);

// A binary file of fixed-size records (record size 1 for byte files). Moves, never copies.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  int Open(std::string_view dosName, std::uint8_t mode, std::uint16_t recordSize);
  int Create(std::string_view dosName, std::uint16_t recordSize);  // empties an existing file
  bool IsOpen() const { return fd_ >= 0; }
  std::uint16_t RecordSize() const { return recordSize_; }
  // Whole records at the current position; a short final record is not read.
  int Read(void* buffer, std::size_t records, std::size_t* recordsRead);
  // Reads up to `bytes` bytes (for files read shorter than their record, such as EXITINFO.BBS).
  int ReadBytes(void* buffer, std::size_t bytes, std::size_t* bytesRead);
  int Write(const void* buffer, std::size_t records);
  int Seek(std::uint32_t record);
  int Size(std::uint32_t* records) const;  // whole records
  int Position(std::uint32_t* record) const;
  bool Eof() const;
  int Close();

 private:
  int fd_ = -1;
  std::uint16_t recordSize_ = 1;
};

// A DOS text file: lines end with CR LF (a lone LF is accepted when reading); a line longer
// than the text it is read into is cut and the rest of the line skipped.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&& other) noexcept;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  int OpenRead(std::string_view dosName);
  int OpenAppend(std::string_view dosName);
  // Appends, creating the file when it does not exist, in one step: an existing file is never
  // emptied, even when another process creates it at the same moment.
  int OpenAppendOrCreate(std::string_view dosName);
  int Create(std::string_view dosName);
  // Opens for reading with a sharing mode (the node message file is opened shared).
  int OpenRead(std::string_view dosName, std::uint8_t mode);
  bool IsOpen() const { return fd_ >= 0; }
  bool Eof();
  // Reads one line of at most `capacity` characters into `line`; at the end of the file the
  // line is empty. Never waits and never loops at the end.
  int ReadLine(std::string& line, std::size_t capacity = 255);
  int ReadLine(util::Text& line);
  int Write(std::string_view text);
  int WriteLine(std::string_view text);  // text and CR LF
  int Close();

 private:
  int Fill();
  int OpenForOutput(std::string_view dosName, int access, internal::OpenAction action);
  int fd_ = -1;
  bool forOutput_ = false;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eofSeen_ = false;
};

// Any directory entry of that name exists (attribute mask 3Fh: files and directories alike).
bool FindFirst(std::string_view dosName);
int DeleteFile(std::string_view dosName);
// Moves a file over another in one step (rename(2)): a reader sees the old file or the new one.
int RenameFile(std::string_view fromDosName, std::string_view toDosName);

// The current directory in DOS form, without a trailing backslash except at a drive root.
std::string CurrentDir();
int ChangeDir(std::string_view dosPath);
// Drive and directory prefixed, upper-case drive letter; "." and ".." resolved.
std::string ExpandPath(std::string_view dosName);

// The value of an environment variable, empty when it is absent.
std::string GetEnv(std::string_view name);

// The program file in DOS form (the executable as the kernel knows it).
std::string ProgramFile();

// Where a child's standard input, output and error go: the door's own (where a caller on a
// stdio link is), or the sysop's terminal (the DOS shell).
enum class ChildStreams { Inherit, SysopTerminal };

// Runs a program without any shell and waits for it. `params` is split at blanks into
// arguments. `extraEnv` entries ("NAME=value") are added to the child's environment.
// Returns the DOS error when the program cannot be started, else 0.
int Execute(std::string_view dosProgram, std::string_view params,
            const std::vector<std::string>& extraEnv = {},
            ChildStreams streams = ChildStreams::Inherit);

}  // namespace tolven::platform::dos
