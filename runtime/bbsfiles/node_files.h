// The BBS's node files: the caller's record in USERON.BBS, the node activity file
// ("UserDoes." + node) and the paging state in PAGESTAT.RA.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/state/bbs_records.h"
#include "util/module_state.h"
#include "util/pstring.h"

namespace tolven::bbsfiles {

struct NodeState {
  state::UserOnRecord NodeRecord;
  std::int32_t NodeRecordIndex = 0;
  bool NodeRecordFound = false;  // the caller has a record in USERON.BBS
  std::string Activity;          // what the door last said it does, for the sysop's consoles
};
extern util::ModuleState<NodeState> Node;

util::Text UserOnPath();
// Where the node activity files go: the semaphore directory, else the system directory.
util::Text ActivityDir();

void FindNode();
// Rewrites the caller's own record only; without one (no match at start-up) nothing is written.
void WriteNodeRecord();
void SetActivity(std::string_view text);
void ClearActivity();
std::uint8_t ReadPagingState();
void WritePagingState(std::uint8_t n);
bool PagingAllowed();

}  // namespace tolven::bbsfiles
