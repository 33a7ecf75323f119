/* SIGINT and SIGTERM become a quit event. */
#include "HUX_internal.h"

#include "HUX_events_c.h"

#include <atomic>
#include <signal.h>

namespace {

/* Set in signal context, cleared when the quit event is sent. */
std::atomic<int> send_quit_pending{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

void HandleSignal(int sig)
{
    // Where signal() puts the default action back on delivery, a second SIGINT would end the
    // program unless the handler set itself again.
    signal(sig, HandleSignal);
    if (sig == SIGINT || sig == SIGTERM) {
        send_quit_pending.store(1, std::memory_order_relaxed);
    }
}

/* A handler or ignore setting that the program made is left alone. */
void CatchSignal(int sig)
{
    struct sigaction action;
    if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_DFL) {
        // HandleSignal takes only the signal number, so the flag that selects the three-argument
        // handler form must be off.
        action.sa_flags &= ~SA_SIGINFO;
        action.sa_handler = HandleSignal;
        sigaction(sig, &action, nullptr);
    }
}

// Restores the default only where HandleSignal is still installed, so a handler the program set
// after HUX_QuitInit survives the shutdown.
void ReleaseSignal(int sig)
{
    struct sigaction action;
    if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler == HandleSignal) {
        action.sa_handler = SIG_DFL;
        sigaction(sig, &action, nullptr);
    }
}

void CatchQuitSignals(void)
{
    CatchSignal(SIGINT);
    CatchSignal(SIGTERM);
}

void ReleaseQuitSignals(void)
{
    ReleaseSignal(SIGINT);
    ReleaseSignal(SIGTERM);
}

}  // namespace

HUX_INTERNAL int HUX_QuitInit(void)
{
    if (!HUX_GetHintBoolean("HUX_NO_SIGNAL_HANDLERS", HUX_FALSE)) {
        CatchQuitSignals();
    }
    return 0;
}

HUX_INTERNAL void HUX_QuitQuit(void)
{
    ReleaseQuitSignals();
}

HUX_INTERNAL void HUX_SendPendingSignalEvents(void)
{
    if (send_quit_pending.load(std::memory_order_relaxed)) {
        HUX_SendQuit();
    }
}

HUX_INTERNAL int HUX_SendQuit(void)
{
    // Clearing before sending means signals that piled up give one quit event, while one arriving
    // after this store sets the flag again for the next check.
    send_quit_pending.store(0, std::memory_order_relaxed);
    return HUX_SendAppEvent(HUX_QUIT);
}
