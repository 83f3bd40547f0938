// DOS services on Linux. Paths stay in DOS form above this layer ("C:\RA\CONFIG.RA") and are
// translated here: drive Z: is the Linux root, drives A: to Y: are the directories named by
// DOOR_DRIVE_A .. DOOR_DRIVE_Y, every component is matched case-insensitively, and a new file
// is created with the name as the program spells it. Sharing modes are open-file-description
// locks that never wait; a conflicting open fails at once with error 5, as under SHARE.
// Every operation reports a DOS error (Error::Ok for success) and never throws.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include <string>
#include <string_view>
#include <vector>

#include "util/pstring.h"

namespace tolven::platform::dos {

// DOS error numbers, also the run-time error numbers of the failures they cause. Every
// operation that can fail returns one (or a Result holding one), which the caller must look at.
enum class [[nodiscard]] Error : int{
    Ok = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    InvalidAccessCode = 12,
    InvalidDrive = 15,
    DiskReadError = 100,
    DiskWriteError = 101,
    FileNotAssigned = 102,
    FileNotOpen = 103,
    FileNotOpenForInput = 104,
    FileNotOpenForOutput = 105,
};
constexpr int ErrorNumber(Error error) { return static_cast<int>(error); }

// A value and the error of the operation that produced it. After a failure the value is what
// was got before it (a partial count for a read; zero for the others).
template <typename T>
struct [[nodiscard]] Result {
  Error error = Error::Ok;
  T value{};
  bool Ok() const { return error == Error::Ok; }
};

// Ends the program with `error` as its run-time error; the error's address is that of the
// call site.
[[noreturn]] void RunError(Error error, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE());
// For an operation whose failure no caller handles: a failure ends the program with it as
// its run-time error; otherwise the result's value is handed on.
void OrRunError(Error error, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE());
template <typename T>
T OrRunError(const Result<T>& result, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
  OrRunError(result.error, file, line);
  return result.value;
}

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
std::optional<std::string> ToLinuxPath(std::string_view dosPath, const EnvLookup& env, std::string_view currentDir);
std::optional<std::string> ToLinuxPath(std::string_view dosPath);
// Linux path -> DOS path: inside a mapped drive that drive (longest root wins), else Z:.
std::string ToDosPath(std::string_view linuxPath, const EnvLookup& env);
std::string ToDosPath(std::string_view linuxPath);

// The last file operation that failed, told so that a sysop can act on it.
struct FileFailure {
  Error error = Error::Ok;  // what it returned; Ok while nothing has failed
  std::string dosPath;      // the path as the program gave it, expanded
  std::string linuxPath;    // the Linux path it stands for; empty when it stands for none
  std::string reason;       // the system's reason ("Permission denied", "drive C: is not mapped ...")
};
const FileFailure& LastFileFailure();
// LastFileFailure as it was when RunError ended the program, so that the failures of the
// clean-up on the way out (a temporary file deleted that was never made) do not hide it.
const FileFailure& RunErrorFailure();
// "Z:\BBS\TOLVEN.$01 = /bbs/TOLVEN.$01", or the DOS path alone when it stands for no Linux path.
std::string DescribePath(std::string_view dosPath, std::string_view linuxPath);
// DescribePath, then ": " and the reason ("... = /bbs/TOLVEN.$01: Permission denied").
std::string DescribeFailure(const FileFailure& failure);

// What a DOS path stands for and whether it could be used so, found without opening, creating
// or changing anything.
enum class PathUse {
  Read,         // an existing file to read
  ReadWrite,    // an existing file to read and write back
  Append,       // a file to append to, created when missing (its directory then writable)
  CreateInDir,  // a directory that files are created and renamed in
};
struct PathCheck {
  std::string dosPath;    // expanded
  std::string linuxPath;  // empty when the path stands for none
  bool exists = false;
  std::string problem;  // empty when it can be used so, else the system's reason
};
PathCheck CheckPath(std::string_view dosName, PathUse use);

// A binary file of fixed-size records (record size 1 for byte files). Moves, never copies.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  Error Open(std::string_view dosName, std::uint8_t mode, std::uint16_t recordSize);
  // Only regular files open; a symlink at the name of a file to be created is refused.
  Error Create(std::string_view dosName, std::uint16_t recordSize);  // empties an existing file
  // Creates a file that must not exist yet (a temporary file of a name private to the process).
  Error CreateNew(std::string_view dosName, std::uint16_t recordSize);
  bool IsOpen() const { return fd_ >= 0; }
  std::uint16_t RecordSize() const { return recordSize_; }
  // Whole records at the current position, as many as there are up to `records`; the count
  // read. A short final record is not read.
  Result<std::size_t> Read(void* buffer, std::size_t records);
  // Whole records from record `first` on, without moving the position (the bytes of a short
  // final record may land in the buffer after them); several threads may read one file so,
  // and a failure is not recorded for LastFileFailure.
  Result<std::size_t> ReadAt(void* buffer, std::size_t records, std::uint32_t first) const;
  // All `records` records, or a disk read error when fewer are left.
  Error ReadExactly(void* buffer, std::size_t records);
  // Up to `bytes` bytes (for files read shorter than their record, such as EXITINFO.BBS); the
  // count read.
  Result<std::size_t> ReadBytes(void* buffer, std::size_t bytes);
  Error Write(const void* buffer, std::size_t records);
  Error Seek(std::uint32_t record);
  Result<std::uint32_t> Size() const;  // whole records
  // Cuts the file (or makes it longer) to `records` whole records; the position stays.
  Error Truncate(std::uint32_t records);
  Result<std::uint32_t> Position() const;
  bool Eof() const;
  Error Close();

 private:
  Error Failed(int err, Error otherwise) const;
  Error Opened(const Result<int>& opened);
  Error CreateAs(std::string_view dosName, std::uint16_t recordSize, bool mustBeNew);
  Error LearnLength() const;
  void RelearnOffset();

  int fd_ = -1;
  std::uint16_t recordSize_ = 1;
  std::string dosName_, linuxPath_;  // of the open file, for LastFileFailure
  // The descriptor's offset as this file's own reads, writes and seeks have left it, and the
  // file's length as last seen.
  off_t offset_ = 0;
  mutable off_t knownLength_ = 0;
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

  Error OpenRead(std::string_view dosName);
  Error OpenAppend(std::string_view dosName);
  // Appends, creating the file when it does not exist, in one step: an existing file is never
  // emptied, even when another process creates it at the same moment.
  Error OpenAppendOrCreate(std::string_view dosName);
  Error Create(std::string_view dosName);
  // Opens for reading with a sharing mode (the node message file is opened shared).
  Error OpenRead(std::string_view dosName, std::uint8_t mode);
  bool IsOpen() const { return fd_ >= 0; }
  bool Eof();
  // Reads one line of at most `capacity` characters into `line`; at the end of the file the
  // line is empty. Never waits and never loops at the end.
  Error ReadLine(std::string& line, std::size_t capacity = 255);
  Error ReadLine(util::Text& line);
  Error Write(std::string_view text);
  Error WriteLine(std::string_view text);  // text and CR LF
  Error Close();

 private:
  Error Fill();
  enum class Output { Append, AppendOrCreate, Replace };
  Error OpenForOutput(std::string_view dosName, Output how);
  Error Failed(int err, Error otherwise) const;
  int fd_ = -1;
  bool forOutput_ = false;
  std::string dosName_, linuxPath_;  // of the open file, for LastFileFailure
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eofSeen_ = false;
};

// Any directory entry of that name exists (attribute mask 3Fh: files and directories alike).
bool FindFirst(std::string_view dosName);
Error DeleteFile(std::string_view dosName);
// Moves a file over another in one step (rename(2)): a reader sees the old file or the new one.
Error RenameFile(std::string_view fromDosName, std::string_view toDosName);

// The current directory in DOS form, without a trailing backslash except at a drive root.
std::string CurrentDir();
Error ChangeDir(std::string_view dosPath);
// Drive and directory prefixed, upper-case drive letter; "." and ".." resolved.
std::string ExpandPath(std::string_view dosName);

// The value of an environment variable, empty when it is absent.
std::string GetEnv(std::string_view name);

// The program file in DOS form (the executable as the kernel knows it).
std::string ProgramFile();
// The program's arguments after its name, as it was started (the command tail of DOS).
std::vector<std::string> ProgramArguments();
// The running program's process number, for file names private to it.
unsigned ProcessNumber();

// Where a child's standard input, output and error go: the door's own (where a caller on a
// stdio link is), or the sysop's terminal (the DOS shell).
enum class ChildStreams { Inherit, SysopTerminal };

// Runs a program without any shell and waits for it. `params` is split at blanks into
// arguments. `extraEnv` entries ("NAME=value") are added to the child's environment. A
// program on the terminal whose foreground the door holds runs in that foreground in a
// process group of its own, so the keys that signal (Ctrl-C, Ctrl-\) reach it and not the door.
// The DOS error when the program cannot be started, else Ok; `exitCode`, when given, gets
// the program's exit code (128 + the signal's number when a signal ended it).
Error Execute(std::string_view dosProgram, std::string_view params, const std::vector<std::string>& extraEnv = {},
              ChildStreams streams = ChildStreams::Inherit, int* exitCode = nullptr);
// The exit code of a wait status, as a shell gives it: 128 + the signal for a killed program.
int ExitCodeOfStatus(int status);

// Starts a program as Execute does, in a session of its own on the terminal `terminalPath`
// (the slave side of a pseudo-terminal), which becomes its controlling terminal and its
// standard streams, and returns at once: the DOS error, or Ok with `child` set.
Error StartOnTerminal(std::string_view dosProgram, std::string_view params, const std::vector<std::string>& extraEnv,
                      const std::string& terminalPath, pid_t& child);

}  // namespace tolven::platform::dos
