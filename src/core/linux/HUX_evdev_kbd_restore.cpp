/* The console's keyboard mode comes back even when the process ends without
   the stop: an exit handler, and handlers of the fatal signals that restore
   the mode and then let the signal take its course. The handlers use only
   async-signal-safe calls. */
#include "HUX_internal.h"

#include "HUX_evdev_kbd.h"
#include "HUX_syscalls.h"

#include <linux/kd.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>

namespace {

constexpr int FATAL_SIGNALS[] = {SIGHUP, SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGPIPE, SIGBUS, SIGSYS};
static_assert(SIGHUP == 1 && SIGQUIT == 3 && SIGILL == 4 && SIGABRT == 6 && SIGFPE == 8 && SIGSEGV == 11 &&
              SIGPIPE == 13 && SIGBUS == 7 && SIGSYS == 31);

/* The state whose console mode is to come back; read by the handlers. */
std::atomic<HUX_EVDEV_ConsoleKeyboard *> kbd_cleanup_state{nullptr};
static_assert(std::atomic<HUX_EVDEV_ConsoleKeyboard *>::is_always_lock_free, "usable in a signal handler");
bool kbd_cleanup_atexit_installed = false;
bool kbd_cleanup_sigactions_installed = false;
struct sigaction old_sigaction[NSIG];

void RestoreConsoleMode(void)
{
    HUX_EVDEV_ConsoleKeyboard *kbd = kbd_cleanup_state.exchange(nullptr);
    if (kbd) {
        HUX_syscalls.ioctl(kbd->fd, KDSKBMODE, (void *)(intptr_t)kbd->old_kbd_mode);
    }
}

void RestoreOnSignal(int signum, siginfo_t *, void *)
{
    /* The program's own action handles the signal raised again. */
    sigaction(signum, &old_sigaction[signum], nullptr);
    sigset_t sigset;
    sigemptyset(&sigset);
    sigaddset(&sigset, signum);
    sigprocmask(SIG_UNBLOCK, &sigset, nullptr);
    RestoreConsoleMode();
    raise(signum);
}

bool IsOurs(const struct sigaction &action)
{
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == RestoreOnSignal;
}

void RestoreAtExit(int, void *)
{
    RestoreConsoleMode();
    HUX_EVDEV_kbd_unregister_emerg_cleanup();
}

void InstallSignalActions(void)
{
    for (int signum : FATAL_SIGNALS) {
        struct sigaction *old_action = &old_sigaction[signum];
        if (sigaction(signum, nullptr, old_action) < 0) {
            continue;
        }
        /* Hang-ups and broken pipes the program handles stay its own. */
        if ((signum == SIGHUP || signum == SIGPIPE) &&
            ((old_action->sa_flags & SA_SIGINFO) || old_action->sa_handler != SIG_DFL)) {
            continue;
        }
        struct sigaction new_action = *old_action;
        new_action.sa_flags |= SA_SIGINFO;
        new_action.sa_sigaction = RestoreOnSignal;
        sigaction(signum, &new_action, nullptr);
    }
}

}  // namespace

HUX_INTERNAL void HUX_EVDEV_kbd_register_emerg_cleanup(HUX_EVDEV_ConsoleKeyboard *kbd)
{
    HUX_EVDEV_ConsoleKeyboard *none = nullptr;
    if (!kbd_cleanup_state.compare_exchange_strong(none, kbd)) {
        return; /* one state at a time */
    }
    if (!kbd_cleanup_atexit_installed) {
        kbd_cleanup_atexit_installed = true;
        /* The exit handlers' own list, as atexit's, without its C++ entry. */
        on_exit(RestoreAtExit, nullptr);
    }
    if (kbd_cleanup_sigactions_installed) {
        return;
    }
    kbd_cleanup_sigactions_installed = true;
    InstallSignalActions();
}

HUX_INTERNAL void HUX_EVDEV_kbd_unregister_emerg_cleanup(void)
{
    kbd_cleanup_state = nullptr;
    if (!kbd_cleanup_sigactions_installed) {
        return;
    }
    kbd_cleanup_sigactions_installed = false;
    for (int signum : FATAL_SIGNALS) {
        struct sigaction current;
        if (sigaction(signum, nullptr, &current) < 0 || !IsOurs(current)) {
            continue; /* the program installed its own since */
        }
        sigaction(signum, &old_sigaction[signum], nullptr);
    }
}
