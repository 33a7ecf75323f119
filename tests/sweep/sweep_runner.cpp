// Child processes of the sweep, each in a state of its own and watched for
// progress.
#include "sweep_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "HUX.h"
#include "hux_pinned_libraries.h"

namespace hux_sweep {
namespace {

constexpr uint32_t kInitFlags = HUX_INIT_EVERYTHING & ~HUX_INIT_AUDIO;
constexpr int kSetUp = -1;

// What the child is doing: at is kSetUp, a call's index, or the number of
// calls for the quit after them; seq changes with every step.
struct Progress {
    std::atomic<int> seq;
    std::atomic<int> at;
};

Progress *SharedProgress()
{
    static Progress *progress =
        (Progress *)mmap(NULL, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return progress;
}

void Mark(int at)
{
    SharedProgress()->at.store(at);
    SharedProgress()->seq.fetch_add(1);
}

bool SetUp(State state)
{
    // Nothing from outside: no window system, no session bus.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("HUX_VIDEODRIVER", state == State::Offscreen ? "offscreen" : "dummy", 1);
    switch (state) {
    case State::BeforeInit: return true;
    case State::Offscreen:
    case State::Dummy:
        // Device index 0 is a game controller, as on a desk with one.
        return HUX_Init(kInitFlags) == 0 && HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1) == 0;
    case State::AfterQuit:
        if (HUX_Init(kInitFlags) < 0) return false;
        HUX_Quit();
        return true;
    }
    return false;
}

std::string Tail(int fd, off_t bytes)
{
    const off_t size = lseek(fd, 0, SEEK_END);
    const off_t from = size > bytes ? size - bytes : 0;
    std::string out(size - from, '\0');
    if (pread(fd, out.data(), out.size(), from) < 0) out.clear();
    return out;
}

// Waits for the child; kills its process group when a step takes longer than
// timeout_ms. Returns the wait status, or -1 for a hang.
int Watch(pid_t pid, int timeout_ms)
{
    Progress *progress = SharedProgress();
    const int pidfd = (int)syscall(SYS_pidfd_open, pid, 0);
    int seen = progress->seq.load();
    auto since = std::chrono::steady_clock::now();
    for (;;) {
        pollfd p = {pidfd, POLLIN, 0};
        poll(&p, 1, pidfd < 0 ? 10 : 100);
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (pidfd >= 0) close(pidfd);
            return status;
        }
        const auto now = std::chrono::steady_clock::now();
        if (progress->seq.load() != seen) {
            seen = progress->seq.load();
            since = now;
        } else if (now - since > std::chrono::milliseconds(timeout_ms)) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            if (pidfd >= 0) close(pidfd);
            return -1;
        }
    }
}

// Runs body in a child process in the state; body returns the exit status.
// The leak check runs at the exit.
Ending Spawn(State state, int timeout_ms, const std::function<int()> &body)
{
    const int out = memfd_create("sweep", 0);
    SharedProgress()->at.store(kSetUp);
    SharedProgress()->seq.store(0);
    fflush(NULL);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(open("/dev/null", O_RDONLY), 0);
        dup2(out, 1);
        dup2(out, 2);
        if (!SetUp(state)) {
            fprintf(stderr, "set-up failed: %s\n", HUX_GetError());
            _exit(3);
        }
        const int status = body();
        // What system libraries such as the GL drivers keep stays theirs.
        hux_test::PinLoadedLibraries();
        HUX_Quit();
        exit(status);
    }
    Ending ending;
    if (pid < 0) {
        ending.what = std::string("fork failed: ") + strerror(errno);
    } else {
        const int status = Watch(pid, timeout_ms);
        if (status < 0) {
            ending.what = "no progress for " + std::to_string(timeout_ms) + " ms";
        } else if (WIFSIGNALED(status)) {
            ending.what = std::string("killed by signal ") + strsignal(WTERMSIG(status));
        } else if (WEXITSTATUS(status) != 0) {
            ending.what = "exit status " + std::to_string(WEXITSTATUS(status));
        }
        ending.output = Tail(out, 16384);
    }
    close(out);
    return ending;
}

}  // namespace

const char *StateName(State state)
{
    switch (state) {
    case State::BeforeInit: return "before init";
    case State::Offscreen: return "after init (offscreen)";
    case State::Dummy: return "after init (dummy)";
    case State::AfterQuit: return "after quit";
    }
    return "?";
}

Ending RunInState(State state, int timeout_ms, const std::function<int()> &body)
{
    return Spawn(state, timeout_ms, body);
}

GroupResult RunGroup(State state, const hux_sweep_function &f, const std::vector<Call> &calls, int timeout_ms)
{
    GroupResult result;
    size_t first = 0;
    for (;;) {
        const Ending ending = Spawn(state, timeout_ms, [&] {
            for (size_t i = first; i < calls.size(); i++) {
                Mark((int)i);
                RunCall(f, calls[i]);
            }
            Mark((int)calls.size());
            return 0;
        });
        const int at = SharedProgress()->at.load();
        if (ending.what.empty()) {
            result.calls += (int)(calls.size() - first);
            return result;
        }
        Failure failure{"", ending.what, ending.output};
        if (at == kSetUp) {
            failure.call = std::string("set-up for ") + f.name;
        } else if (at >= (int)calls.size()) {
            failure.call = std::string("HUX_Quit after the calls of ") + f.name;
        } else {
            failure.call = Describe(f, calls[at]);
        }
        result.failures.push_back(failure);
        if (at == kSetUp) return result;
        if (at >= (int)calls.size()) {
            result.calls += (int)(calls.size() - first);
            return result;
        }
        // Go on after the call that failed, in a new process.
        result.calls += at - (int)first + 1;
        first = at + 1;
        if (first == calls.size()) return result;
    }
}

}  // namespace hux_sweep
