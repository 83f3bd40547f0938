// Temporary placeholders for the BBS files, so that everything links while they are being
// built. GetText already answers with the built-in texts.
#include <cstdio>
#include <cstdlib>

#include "runtime/bbsfiles/config.h"
#include "runtime/bbsfiles/default_texts.h"
#include "runtime/bbsfiles/language.h"
#include "runtime/bbsfiles/node_files.h"

namespace tolven::bbsfiles {
namespace {
// Being noreturn lets the placeholders with a result, such as ReadPagingState, do without a return
// statement. The abort skips the normal exit handlers, so the message on stderr is the only trace.
[[noreturn]] void NotYetBuilt(const char* what) {
  std::fprintf(stderr, "not yet built: %s\n", what);
  std::abort();
}
}  // namespace

// Node is also defined in node_files.cpp, as are the node functions below. A program can hold just
// one definition of each, so a placeholder has to go when its real counterpart is linked.
ConfigState Config;
LanguageState Language;
NodeState Node;

void ReadBbsConfig() { NotYetBuilt("bbsfiles::ReadBbsConfig"); }
void ApplySecurityLevel(std::uint16_t) { NotYetBuilt("bbsfiles::ApplySecurityLevel"); }
void LoadLanguage() { NotYetBuilt("bbsfiles::LoadLanguage"); }
// Works without LoadLanguage, as no text file is involved.
util::Text GetText(std::uint16_t n) { return util::Text(DefaultText(n)); }
void CloseLanguage() { NotYetBuilt("bbsfiles::CloseLanguage"); }
void FindNode() { NotYetBuilt("bbsfiles::FindNode"); }
void WriteNodeRecord() { NotYetBuilt("bbsfiles::WriteNodeRecord"); }
void SetActivity(std::string_view) { NotYetBuilt("bbsfiles::SetActivity"); }
void ClearActivity() { NotYetBuilt("bbsfiles::ClearActivity"); }
std::uint8_t ReadPagingState() { NotYetBuilt("bbsfiles::ReadPagingState"); }
void WritePagingState(std::uint8_t) { NotYetBuilt("bbsfiles::WritePagingState"); }
bool PagingAllowed() { NotYetBuilt("bbsfiles::PagingAllowed"); }

}  // namespace tolven::bbsfiles
