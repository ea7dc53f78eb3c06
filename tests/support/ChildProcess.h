// Running the built program as a child that a test interrupts: starting it,
// knowing when it catches signals, and holding it still while the test looks.
#pragma once

#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <vector>

namespace clitest {

/// The built program, started with args, its standard error in errPath and
/// its standard output in outPath; -1 when it could not be started.
pid_t startTarvex(const std::vector<std::string>& args, const std::string& errPath,
                  const std::string& outPath = "/dev/null");

/// Waits until pid catches every one of signals (it has installed its
/// handlers); false when it ended first. Nothing is left to timing: a
/// signal sent after this is caught.
bool waitUntilCatching(pid_t pid, std::initializer_list<int> signals);

/// Bytes pid has read so far (its rchar), or -1 when it has ended.
long long bytesRead(pid_t pid);

/// Stops pid (SIGSTOP) and waits until it stands still; false when it ended
/// instead (its exit status is then in *status).
bool freeze(pid_t pid, int* status);

/// Sends signal to the frozen pid and lets it go on, so that the signal is
/// the first thing it sees.
void interruptFrozen(pid_t pid, int signal);

/// Waits for pid to end; its wait status.
int waitEnded(pid_t pid);

} // namespace clitest
