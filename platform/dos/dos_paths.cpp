// DOS paths and Linux paths. Drive Z: is the Linux root and drives A: to Y: are the
// directories named by DOOR_DRIVE_A .. DOOR_DRIVE_Y. A DOS path is resolved one component at
// a time against the directory entries, ignoring case and trailing blanks as DOS does; "."
// and ".." are taken lexically and never climb above the drive's root. The current directory
// of the process is the truth: the DOS current directory is it, shown on its drive.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dos/dos_internal.h"
#include "platform/dos/system_calls.h"

namespace tolven::platform::dos {
namespace {

constexpr char kDriveVariablePrefix[] = "DOOR_DRIVE_";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The name components of a DOS path. As in DOS, the blanks at the end of a component are not
// part of its name; a component of blanks only is no component.
std::vector<std::string_view> DosComponents(std::string_view dosPath) {
  std::vector<std::string_view> parts;
  for (std::string_view part : SplitComponents(dosPath)) {
    const std::size_t last = part.find_last_not_of(' ');
    if (last != std::string_view::npos) parts.push_back(part.substr(0, last + 1));
  }
  return parts;
}

// An absolute Linux path with "." and ".." resolved and no trailing slash (except "/").
std::string NormalizeLinux(std::string_view path) {
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      const std::string_view part = path.substr(start, i - start);
      if (part == "..") {
        if (!kept.empty()) kept.pop_back();
      } else if (!part.empty() && part != ".") {
        kept.push_back(part);
      }
      start = i + 1;
    }
  }
  std::string result;
  for (std::string_view part : kept) {
    result += '/';
    result += part;
  }
  return result.empty() ? "/" : result;
}

std::string JoinLinux(const std::string& root, const std::vector<std::string>& parts) {
  std::string result = root;
  for (const std::string& part : parts) {
    if (result.empty() || result.back() != '/') result += '/';
    result += part;
  }
  return result;
}

// The Linux directory of a drive letter, or nothing for an unmapped drive.
std::optional<std::string> DriveRoot(char letter, const EnvLookup& env) {
  letter = UpperAscii(letter);
  if (letter == 'Z') return std::string("/");
  if (letter < 'A' || letter > 'Y') return std::nullopt;
  const std::optional<std::string> value = env(std::string(kDriveVariablePrefix) + letter);
  if (!value || value->empty()) return std::nullopt;
  return NormalizeLinux(*value);
}

struct DrivePlace {
  char letter = 'Z';
  std::string root = "/";
  std::string_view below;  // the part of the path under the root, without a leading slash
};

// The drive a normalized Linux path lies on: the mapped drive with the longest root, else Z:.
DrivePlace DriveOf(std::string_view path, const EnvLookup& env) {
  DrivePlace best;
  best.below = path.substr(1);
  for (char letter = 'A'; letter <= 'Y'; ++letter) {
    const std::optional<std::string> root = DriveRoot(letter, env);
    if (!root || root->size() <= best.root.size()) continue;
    if (path == *root) {
      best = {letter, *root, {}};
    } else if (path.size() > root->size() && path.starts_with(*root) && path[root->size()] == '/') {
      best = {letter, *root, path.substr(root->size() + 1)};
    }
  }
  return best;
}

// The entry of `dir` that DOS would take for `name`: the exact spelling if it exists, else
// the first (in byte order) that differs only in case. Of those spellings the upper-case one
// sorts first, so where it exists it is the answer without reading the directory.
std::optional<std::string> MatchEntry(const std::string& dir, std::string_view name) {
  struct stat info {};
  if (lstat(JoinLinux(dir, {std::string(name)}).c_str(), &info) == 0) return std::string(name);
  if (std::string upper = UpperAscii(name); upper != name && lstat(JoinLinux(dir, {upper}).c_str(), &info) == 0) {
    return upper;
  }
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view entryName(entry->d_name);
    if (SameIgnoringCase(entryName, name) && (!found || entryName < *found)) {
      found = std::string(entryName);
    }
  }
  closedir(listing);
  return found;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string LinuxCurrentDir() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return "/";
  return buffer;
}

std::optional<std::string> RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
  return std::string(buffer);
}

// The process environment with every drive root resolved through symbolic links, to compare
// with the resolved paths the kernel reports (current directory, program file).
EnvLookup ResolvedDriveEnvironment() {
  return [env = ProcessEnvironment()](std::string_view name) -> std::optional<std::string> {
    std::optional<std::string> value = env(name);
    if (value && !value->empty() && name.starts_with(kDriveVariablePrefix)) {
      if (std::optional<std::string> real = RealPath(*value)) return real;
    }
    return value;
  };
}

struct DosPathParts {
  std::optional<char> drive;
  std::string_view rest;
};

DosPathParts SplitDrive(std::string_view dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    const char letter = UpperAscii(dosPath[0]);
    if (letter >= 'A' && letter <= 'Z') return {letter, dosPath.substr(2)};
  }
  return {std::nullopt, dosPath};
}

}  // namespace

namespace internal {

LinuxPath Translate(std::string_view dosPath, const EnvLookup& env, std::string_view currentDir) {
  if (dosPath.empty() || dosPath.find('\0') != std::string_view::npos) return {{}, Error::PathNotFound, "no such path"};
  const std::string cwd = NormalizeLinux(currentDir);
  const DrivePlace current = DriveOf(cwd, env);
  const DosPathParts split = SplitDrive(dosPath);
  const char letter = split.drive.value_or(current.letter);

  std::string root;
  std::vector<std::string> parts;
  const bool fromRoot = !split.rest.empty() && IsSeparator(split.rest.front());
  if (letter == current.letter) {
    root = current.root;
    if (!fromRoot) {
      for (std::string_view part : SplitComponents(current.below)) parts.emplace_back(part);
    }
  } else {
    const std::optional<std::string> driveRoot = DriveRoot(letter, env);
    if (!driveRoot) {
      const std::string variable = std::string(kDriveVariablePrefix) + letter;
      return {
          {}, Error::PathNotFound, std::string{"drive "} + letter + ": is not mapped (" + variable + " is not set)"};
    }
    root = *driveRoot;
  }

  const std::vector<std::string_view> components = DosComponents(split.rest);
  // A directory on the way that is missing or no directory: the path as far as it goes, with
  // the rest spelt as given.
  const auto stopAt = [&](std::size_t i, int err) {
    std::vector<std::string> given = parts;
    for (std::size_t j = i; j < components.size(); ++j) given.emplace_back(components[j]);
    return LinuxPath{JoinLinux(root, given), Error::PathNotFound, std::strerror(err)};
  };
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view component = components[i];
    if (component == ".") continue;
    if (component == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    const bool last = i + 1 == components.size();
    const std::string dir = JoinLinux(root, parts);
    // The current directory and the directories above it exist under the names the kernel
    // gave for it: a component spelt so needs no look at the disk.
    if (const std::string through = JoinLinux(dir, {std::string(component)});
        cwd == through || (cwd.starts_with(through) && cwd[through.size()] == '/')) {
      parts.emplace_back(component);
      continue;
    }
    std::optional<std::string> entry = MatchEntry(dir, component);
    if (!entry) {
      if (!last) return stopAt(i, ENOENT);
      entry = std::string(component);  // a new file keeps the spelling it was given
    } else if (!last && !IsDirectory(JoinLinux(dir, {*entry}))) {
      parts.push_back(std::move(*entry));
      return stopAt(i + 1, ENOTDIR);
    }
    parts.push_back(std::move(*entry));
  }
  return {JoinLinux(root, parts), Error::Ok, {}};
}

LinuxPath Translate(std::string_view dosPath) {
  return Translate(dosPath, ResolvedDriveEnvironment(), LinuxCurrentDir());
}

}  // namespace internal

EnvLookup ProcessEnvironment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<std::string> ToLinuxPath(std::string_view dosPath, const EnvLookup& env, std::string_view currentDir) {
  internal::LinuxPath result = internal::Translate(dosPath, env, currentDir);
  if (result.error != Error::Ok) return std::nullopt;
  return std::move(result.path);
}

std::optional<std::string> ToLinuxPath(std::string_view dosPath) {
  internal::LinuxPath result = internal::Translate(dosPath);
  if (result.error != Error::Ok) return std::nullopt;
  return std::move(result.path);
}

std::string ToDosPath(std::string_view linuxPath, const EnvLookup& env) {
  const std::string path = NormalizeLinux(linuxPath);
  const DrivePlace place = DriveOf(path, env);
  std::string result{place.letter, ':', '\\'};
  for (char c : place.below) result += c == '/' ? '\\' : c;
  return result;
}

// The directory is resolved through symbolic links to compare with the resolved drive roots;
// the last component stays as given (a link keeps its own name: /bin/sh stays sh).
std::string ToDosPath(std::string_view linuxPath) {
  std::string absolute(linuxPath);
  if (!absolute.starts_with('/')) absolute = LinuxCurrentDir() + "/" + absolute;
  absolute = NormalizeLinux(absolute);
  const std::size_t slash = absolute.rfind('/');
  const std::string dir = slash == 0 ? "/" : absolute.substr(0, slash);
  if (std::optional<std::string> real = RealPath(dir)) {
    return ToDosPath(*real + "/" + absolute.substr(slash + 1), ResolvedDriveEnvironment());
  }
  return ToDosPath(absolute, ProcessEnvironment());
}

std::string CurrentDir() { return ToDosPath(LinuxCurrentDir()); }

Error ChangeDir(std::string_view dosPath) {
  const DosPathParts split = SplitDrive(dosPath);
  const internal::LinuxPath target = internal::Translate(dosPath);
  if (split.drive && !DriveRoot(*split.drive, ResolvedDriveEnvironment()))
    return internal::Failed(Error::InvalidDrive, dosPath, {}, target.reason);
  if (target.error != Error::Ok) return internal::Failed(target, dosPath);
  if (sys::Chdir(target.path.c_str()) != 0) {
    const int err = errno;
    const Error error = internal::ErrorFromErrno(err, Error::PathNotFound);
    return internal::Failed(error == Error::FileNotFound ? Error::PathNotFound : error, dosPath, target.path,
                            std::strerror(err));
  }
  return Error::Ok;
}

std::string ExpandPath(std::string_view dosName) {
  const std::string current = CurrentDir();
  const DosPathParts split = SplitDrive(dosName);
  const char letter = split.drive.value_or(current.front());
  std::vector<std::string_view> parts;
  const bool fromRoot = !split.rest.empty() && IsSeparator(split.rest.front());
  if (letter == current.front() && !fromRoot) {
    parts = SplitComponents(std::string_view(current).substr(3));
  }
  for (std::string_view component : DosComponents(split.rest)) {
    if (component == ".") continue;
    if (component == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(component);
  }
  std::string result{letter, ':', '\\'};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += '\\';
    result += parts[i];
  }
  if (!parts.empty() && !split.rest.empty() && IsSeparator(split.rest.back())) result += '\\';
  return result;
}

}  // namespace tolven::platform::dos
