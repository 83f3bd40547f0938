// Temporary placeholders for the DOS services, so that
// everything links while they are being built. Each one aborts with a message.
#include <cstdio>
#include <cstdlib>

#include "platform/dos.h"

namespace tolven::platform::dos {
namespace {
// Ends the process through abort, not by throwing, so RunMain catches nothing and the exit
// procedure does not run. The message goes to stderr, which is unbuffered, because abort need not
// flush other streams. Being noreturn is what lets the callers below have a result type and no
// return statement.
[[noreturn]] void NotYetBuilt(const char* what) {
  std::fprintf(stderr, "not yet built: %s\n", what);
  std::abort();
}
}  // namespace

// Aborts at this call, before there is a lookup to hand back.
EnvLookup ProcessEnvironment() { NotYetBuilt("dos::ProcessEnvironment"); }
// Both overloads print the same name, so the message alone does not tell which one was called.
std::optional<std::string> ToLinuxPath(std::string_view, const EnvLookup&, std::string_view) {
  NotYetBuilt("dos::ToLinuxPath");
}
std::optional<std::string> ToLinuxPath(std::string_view) { NotYetBuilt("dos::ToLinuxPath"); }
std::string ToDosPath(std::string_view, const EnvLookup&) { NotYetBuilt("dos::ToDosPath"); }
std::string ToDosPath(std::string_view) { NotYetBuilt("dos::ToDosPath"); }

// Destroying or moving a File returns normally, so an object that holds one can exist; the abort
// waits for the first real operation.
File::~File() {}
File::File(File&&) noexcept {}
File& File::operator=(File&&) noexcept { return *this; }
int File::Open(std::string_view, std::uint8_t, std::uint16_t) { NotYetBuilt("dos::File::Open"); }
int File::Create(std::string_view, std::uint16_t) { NotYetBuilt("dos::File::Create"); }
// The count pointer is left unwritten, since control never comes back to the caller.
int File::Read(void*, std::size_t, std::size_t*) { NotYetBuilt("dos::File::Read"); }
int File::ReadBytes(void*, std::size_t, std::size_t*) { NotYetBuilt("dos::File::ReadBytes"); }
int File::Write(const void*, std::size_t) { NotYetBuilt("dos::File::Write"); }
int File::Seek(std::uint32_t) { NotYetBuilt("dos::File::Seek"); }
int File::Size(std::uint32_t*) const { NotYetBuilt("dos::File::Size"); }
int File::Position(std::uint32_t*) const { NotYetBuilt("dos::File::Position"); }
// A loop that reads until Eof stops at its first test instead of spinning on a made-up answer.
bool File::Eof() const { NotYetBuilt("dos::File::Eof"); }
int File::Close() { NotYetBuilt("dos::File::Close"); }

// Must not call Close, which aborts here: every TextFile going out of scope would then end the
// process.
TextFile::~TextFile() {}
TextFile::TextFile(TextFile&&) noexcept {}
TextFile& TextFile::operator=(TextFile&&) noexcept { return *this; }
int TextFile::OpenRead(std::string_view) { NotYetBuilt("dos::TextFile::OpenRead"); }
int TextFile::OpenAppend(std::string_view) { NotYetBuilt("dos::TextFile::OpenAppend"); }
int TextFile::Create(std::string_view) { NotYetBuilt("dos::TextFile::Create"); }
int TextFile::OpenRead(std::string_view, std::uint8_t) { NotYetBuilt("dos::TextFile::OpenRead"); }
bool TextFile::Eof() { NotYetBuilt("dos::TextFile::Eof"); }
int TextFile::ReadLine(std::string&, std::size_t) { NotYetBuilt("dos::TextFile::ReadLine"); }
int TextFile::ReadLine(util::Text&) { NotYetBuilt("dos::TextFile::ReadLine"); }
int TextFile::Write(std::string_view) { NotYetBuilt("dos::TextFile::Write"); }
int TextFile::WriteLine(std::string_view) { NotYetBuilt("dos::TextFile::WriteLine"); }
int TextFile::Close() { NotYetBuilt("dos::TextFile::Close"); }
int TextFile::Fill() { NotYetBuilt("dos::TextFile::Fill"); }

// A plain false could pass for "no match".
bool FindFirst(std::string_view) { NotYetBuilt("dos::FindFirst"); }
int DeleteFile(std::string_view) { NotYetBuilt("dos::DeleteFile"); }
std::string CurrentDir() { NotYetBuilt("dos::CurrentDir"); }
int ChangeDir(std::string_view) { NotYetBuilt("dos::ChangeDir"); }
std::string ExpandPath(std::string_view) { NotYetBuilt("dos::ExpandPath"); }
// An empty result could pass for an unset variable, so this aborts as well.
std::string GetEnv(std::string_view) { NotYetBuilt("dos::GetEnv"); }
std::string ProgramFile() { NotYetBuilt("dos::ProgramFile"); }
// Aborts before any child process is started.
int Execute(std::string_view, std::string_view, const std::vector<std::string>&) {
  NotYetBuilt("dos::Execute");
}

}  // namespace tolven::platform::dos
