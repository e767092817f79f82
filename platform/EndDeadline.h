// A deadline for the program's end: once its work is over, the teardown may not hold the process.
#pragma once

#include <chrono>

// When the program has ended, what is left is the teardown of the libraries it used: windows
// destroyed, connections to the display server and the session's buses closed, their threads
// joined. That waits on threads and servers the program does not own, and one that never answers
// would keep a process with no window alive for ever. Armed once the program's exit status is
// known, the deadline ends the process with that status, silently, if the teardown has not ended
// it first: the user asked for the end and has had it; nothing is left to report.
namespace EndDeadline {

// Starts a thread of its own that sleeps for limit and then ends the process with status, without
// running any exit handler (the one that hangs may be among them). It shares nothing with the rest
// of the process, so the teardown may destroy anything under it.
void arm(std::chrono::milliseconds limit, int status);

} // namespace EndDeadline
