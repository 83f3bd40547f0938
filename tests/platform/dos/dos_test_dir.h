// A scratch directory for the DOS service tests: made fresh under /tmp, removed at the end,
// with helpers to put files into it and read them back by their Linux names.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace tolven::test_support {

class DosTestDir {
 public:
  DosTestDir() {
    char pattern[] = "/tmp/tolven-dos-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  ~DosTestDir() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  DosTestDir(const DosTestDir&) = delete;
  DosTestDir& operator=(const DosTestDir&) = delete;

  const std::string& Linux() const { return root_; }
  std::string Linux(std::string_view name) const { return root_ + "/" + std::string(name); }
  // The DOS form of a name inside the directory (seen through drive Z:).
  std::string Dos(std::string_view name = {}) const {
    std::string path = platform::dos::ToDosPath(root_);
    if (!name.empty()) path.append("\\").append(name);
    return path;
  }

  void MakeDir(std::string_view name) const { std::filesystem::create_directories(Linux(name)); }
  void Put(std::string_view name, std::string_view bytes) const {
    std::ofstream(Linux(name), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  std::string Get(std::string_view name) const {
    std::ifstream in(Linux(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool Exists(std::string_view name) const { return std::filesystem::exists(Linux(name)); }

 private:
  std::string root_;
};

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
      hadOld_ = true;
    }
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (hadOld_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool hadOld_ = false;
};

// Changes the process's directory for the life of the object.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCwd() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace tolven::test_support
