// The signals that ask spectrum-render to stop (SIGINT, as Ctrl-C sends,
// and SIGTERM). The handler only notes the signal; the run looks between
// blocks and pictures, unwinds so that what it had half-written for the
// input is taken back, and then ends by that same signal, so that its
// parent sees it killed as it would have been without the handler.
#pragma once

#include <signal.h>

// Installs the handler for each stop signal that is not ignored (a
// signal ignored from the start, as for a background job, stays so). It
// catches once: a second signal ends the process at once. Reads blocked
// on a pipe or a terminal are interrupted rather than resumed.
void CatchStopSignals();

// The stop signals as a set, for threads that leave them to the main one.
sigset_t StopSignals();

// The stop signal that has come, 0 while none has.
int StopSignal();

// Flushes standard output and ends the process by the stop signal that
// came, by its default action.
[[noreturn]] void EndByStopSignal();
