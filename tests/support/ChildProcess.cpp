// Running the built program as a child that a test interrupts.
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs the built program as a child process and steers it through signals, /proc and the wait
// calls. A test gets the pid from startTarvex, waits until the handlers show up in /proc, freezes
// the child, and then lets it run on with a signal pending. The polling helpers see an end without
// reaping it, so the wait status is still there for freeze or waitEnded, whichever meets the end
// first.
extern char** environ;

namespace clitest {

pid_t startTarvex(const std::vector<std::string>& args, const std::string& errPath,
                  const std::string& outPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all{TARVEX_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of all, so all must stay unchanged and alive until posix_spawn
    // returns.
    for (std::string& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, TARVEX_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

namespace {

/// The value of field (such as "SigCgt:" or "rchar:") in a file of /proc/PID,
/// or false when the file cannot be read (the child has been reaped).
bool procField(pid_t pid, const char* file, const std::string& field, std::string& value) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(field)) {
            std::istringstream rest(line.substr(field.size()));
            rest >> value;
            return true;
        }
    }
    return false;
}

bool ended(pid_t pid) {
    // WNOWAIT: it is left for waitEnded to reap.
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 when nothing has ended and leaves si_pid at 0, so the
    // pid has to be compared too.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

} // namespace

bool waitUntilCatching(pid_t pid, std::initializer_list<int> signals) {
    for (;;) {
        if (ended(pid)) {
            return false;
        }
        std::string mask;
        if (procField(pid, "status", "SigCgt:", mask)) {
            const std::uint64_t caught = std::stoull(mask, nullptr, 16);
            bool all = true;
            for (int signal : signals) {
                // Signal n is bit n - 1 of the hexadecimal mask: SIGINT (2) and SIGTERM (15)
                // together give 4002.
                all = all && (caught >> (signal - 1) & 1) != 0;
            }
            if (all) {
                return true;
            }
        }
        std::this_thread::yield();
    }
}

long long bytesRead(pid_t pid) {
    std::string value;
    // An ended child keeps its /proc entry until it is reaped, so its end is asked for first.
    if (ended(pid) || !procField(pid, "io", "rchar:", value)) {
        return -1;
    }
    return std::stoll(value);
}

bool freeze(pid_t pid, int* status) {
    kill(pid, SIGSTOP);
    int got = 0;
    // WUNTRACED reports a stop as well as an end. An end seen here reaps the child, and waitEnded
    // then has nothing left to wait for.
    if (waitpid(pid, &got, WUNTRACED) != pid) {
        return false;
    }
    if (WIFSTOPPED(got)) {
        return true;
    }
    *status = got;
    return false;
}

void interruptFrozen(pid_t pid, int signal) {
    // The signal stays pending while the child is stopped. With SIGCONT first, the child could run
    // on before the signal arrives.
    kill(pid, signal);
    kill(pid, SIGCONT);
}

int waitEnded(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) != pid) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

} // namespace clitest
