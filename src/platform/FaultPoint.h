#pragma once

// Crash-safety testing: work that takes databases off the server or swaps their files names its
// steps, and a test can end the process at one of them as a power loss would.
namespace zelbor::platform {

// Ends the process at once (SIGKILL, nothing flushed or cleaned up) when the environment variable
// ZTK_FAULT_AT names this point; otherwise does nothing.
void faultPoint(const char* name);

} // namespace zelbor::platform
