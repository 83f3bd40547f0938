// Whether standard error reaches the caller: a board may run the door on one pseudo-terminal,
// or hand it one socket as descriptors 0, 1 and 2, and then whatever the door writes to
// standard error lands on the caller's screen.
#pragma once

namespace tolven::platform {

// The caller link's descriptors, as its driver set them up.
void NoteCallerLink(int inFd, int outFd);
// Whether standard error is the same open file as the caller's link (`callerFd`, or the
// descriptors NoteCallerLink was given).
bool StandardErrorIsCaller(int callerFd = -1);

}  // namespace tolven::platform
