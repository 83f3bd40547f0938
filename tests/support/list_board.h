// A board with the tolven door installed beside it for end-to-end runs: configuration, modem,
// language, the caller on node 1 with a 19200 bps call on COM1, and the built program copied
// into the board's directory (the door finds its control file and caller table beside it).
// The control file, users and call log are each test's own.
#pragma once

#include <string>

#include "tests/support/bbs_fixture.h"

namespace tolven::test_support {

void InstallListDoor(BbsFixture& bbs);

// The sample board (tolven-sample) in the directory `dir`, its local call made a 19200 bps
// call on COM1, with the built program beside it.
void InstallSampleBoard(const std::string& dir);

}  // namespace tolven::test_support
