#pragma once

// Crash-safety and concurrency testing: work that takes databases off the server, swaps their
// files or holds exclusive-use records names its steps; a test can end the process at one of
// them as a power loss would, or hold it there while other processes run.
namespace zelbor::platform {

// Ends the process at once (SIGKILL, nothing flushed or cleaned up) when the environment variable
// ZTK_FAULT_AT names this point; stops it (SIGSTOP, until a SIGCONT) when ZTK_PAUSE_AT names it;
// otherwise does nothing.
void faultPoint(const char* name);

} // namespace zelbor::platform
