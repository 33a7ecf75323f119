// The console around the keyboard layer: its mode switched off and given
// back exactly, its keymaps, accent table, lock flags and shift state read
// at start, the fall-backs when it is no virtual console or a query fails,
// and the restore armed on the fatal signals and at exit.
#include <gtest/gtest.h>

#include <linux/kd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hux_console_test.h"
#include "hux_alloc_check.h"
#include "hux_memory_hooks.h"
#include "hux_test_process.h"

namespace {

using hux_test::FakeConsole;
using hux_test::Tap;

class Console : public hux_test::ConsoleTest {
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        unsetenv("HUX_INPUT_LINUX_KEEP_KBD");
    }
    void TearDown() override
    {
        unsetenv("HUX_INPUT_LINUX_KEEP_KBD");
        ConsoleTest::TearDown();
    }
    FakeConsole &AddConsole(int mode)
    {
        FakeConsole &console = kernel.AddConsole();
        console.mode = mode;
        console.Map(0)[KEY_A] = 0xFB00 | 'q';
        console.Map(1)[KEY_A] = 0xFB00 | 'Q';
        console.Map(5)[KEY_A] = 0x263A;
        return console;
    }
    static struct sigaction ActionOf(int signum)
    {
        struct sigaction action;
        sigaction(signum, nullptr, &action);
        return action;
    }
    // The actions in place before the start (a sanitizer may have its own).
    void RecordActions()
    {
        for (int signum = 1; signum < NSIG; ++signum) before[signum] = ActionOf(signum);
    }
    bool Armed(int signum) const
    {
        const struct sigaction now = ActionOf(signum);
        return (now.sa_flags & SA_SIGINFO) && now.sa_sigaction != before[signum].sa_sigaction;
    }
    bool AsBefore(int signum) const
    {
        const struct sigaction now = ActionOf(signum);
        /* The C library may add flags of its own when an action is set. */
        return now.sa_sigaction == before[signum].sa_sigaction &&
            (now.sa_flags & SA_SIGINFO) == (before[signum].sa_flags & SA_SIGINFO);
    }

    struct sigaction before[NSIG] = {};
};

TEST_F(Console, SwitchedOffWhileReadAndGivenItsOwnModeBack)
{
    FakeConsole &console = AddConsole(K_XLATE);
    Start();
    EXPECT_EQ(console.modes_set, (std::vector<int>{K_UNICODE, K_OFF})) << "read in the Unicode mode, then off";
    EXPECT_EQ(kbd->old_kbd_mode, K_XLATE);
    EXPECT_EQ(Type(Tap(KEY_A)), "q") << "the console's maps";
    ASSERT_TRUE(kbd->key_maps[5]);
    EXPECT_EQ(kbd->key_maps[5][KEY_A], 0x263A);
    for (int table : {2, 3, 4, 6, 255}) EXPECT_FALSE(kbd->key_maps[table]) << table;

    HUX_EVDEV_kbd_quit(kbd);
    kbd = nullptr;
    EXPECT_EQ(console.modes_set, (std::vector<int>{K_UNICODE, K_OFF, K_XLATE}));
    EXPECT_EQ(kernel.open_fds(), 0);
}

TEST_F(Console, KeepKeyboardLeavesTheConsoleReading)
{
    setenv("HUX_INPUT_LINUX_KEEP_KBD", "", 1);
    FakeConsole &console = AddConsole(K_UNICODE);
    RecordActions();
    Start();
    EXPECT_EQ(console.modes_set, (std::vector<int>{K_UNICODE}));
    EXPECT_FALSE(Armed(SIGSEGV)) << "nothing to restore in an emergency";
    HUX_EVDEV_kbd_quit(kbd);
    kbd = nullptr;
    EXPECT_EQ(console.modes_set, (std::vector<int>{K_UNICODE, K_UNICODE}));
}

TEST_F(Console, NoVirtualConsoleIsNeverTouched)
{
    struct Case {
        const char *name;
        bool is_vt;
        bool mode_query_fails; /* a console that could still be switched */
    };
    for (const Case &c : {Case{"terminal", false, false}, Case{"failed query", true, true}}) {
        SCOPED_TRACE(c.name);
        FakeConsole &console = AddConsole(K_XLATE);
        console.is_vt = c.is_vt;
        if (c.mode_query_fails) kernel.console_node()->failing.insert(KDGKBMODE);
        Start();
        EXPECT_EQ(kbd->fd, -1);
        EXPECT_EQ(kernel.open_fds(), 0) << "closed at once";
        EXPECT_EQ(Type(Tap(KEY_A)), "a") << "the built-in maps";
        HUX_EVDEV_kbd_quit(kbd);
        kbd = nullptr;
        EXPECT_TRUE(console.modes_set.empty());
    }
}

TEST_F(Console, FailedKeymapLoadingFallsBackToTheBuiltInMaps)
{
    FakeConsole &console = AddConsole(K_XLATE);
    kernel.console_node()->failing.insert(KDGKBENT);
    Start();
    EXPECT_EQ(Type(Tap(KEY_A)), "a");
    EXPECT_EQ(console.modes_set, (std::vector<int>{K_UNICODE, K_OFF})) << "the console is read all the same";
    HUX_EVDEV_kbd_quit(kbd);
    kernel.console_node()->failing.clear();

    /* Out of memory for any of the maps: nothing of them is kept. */
    for (int budget = 1;; ++budget) {
        {
            hux_test::CountingAllocator failing(budget);
            kbd = HUX_EVDEV_kbd_init();
        }
        ASSERT_TRUE(kbd);
        const bool loaded = kbd->key_maps[5] != nullptr;
        EXPECT_EQ(Type(Tap(KEY_A)), loaded ? "q" : "a") << budget;
        HUX_EVDEV_kbd_quit(kbd);
        kbd = nullptr;
        if (loaded) break;
    }
}

TEST_F(Console, AccentTableLockFlagsAndShiftStateFromTheConsole)
{
    /* The console's accent table replaces the built-in one for the process:
       it is put back after. */
    Start();
    const kbdiacrs built_in = *kbd->accents;
    HUX_EVDEV_kbd_quit(kbd);
    kbd = nullptr;
    EXPECT_EQ(built_in.kb_cnt, 68u);

    FakeConsole &console = AddConsole(K_UNICODE);
    console.Map(0)[KEY_F1] = 0xF402; /* dead circumflex */
    console.Map(0)[KEY_E] = 0xFB00 | 'e';
    console.Map(0)[KEY_F5] = 0xF207; /* caps toggle */
    console.Map(0)[KEY_F6] = 0xF208; /* num toggle */
    console.has_accents = true;
    console.accents.kb_cnt = 1;
    console.accents.kbdiacr[0] = {'^', 'e', 0xEB};
    console.led_flags = K_NUMLOCK;
    console.shift_state = 1; /* KG_SHIFT */
    Start();
    EXPECT_EQ(kbd->ledflagstate, K_NUMLOCK);
    EXPECT_EQ(Type(Tap(KEY_A)), "Q") << "Shift was down at start";
    kbd->shift_state = 0;
    EXPECT_EQ(Type({{KEY_F1, 1}, {KEY_F1, 0}, {KEY_E, 1}}), "\xC3\xAB");

    EXPECT_EQ(Type({{KEY_F5, 1}, {KEY_F5, 2}, {KEY_F6, 1}, {KEY_F5, 1}}), "");
    EXPECT_EQ(console.leds_set, (std::vector<int>{K_NUMLOCK | K_CAPSLOCK, K_CAPSLOCK, 0}));
    *kbd->accents = built_in;
}

TEST_F(Console, FatalSignalsArmedWhileTheKeyboardIsOff)
{
    struct sigaction own = {};
    own.sa_handler = [](int) {};
    sigaction(SIGHUP, &own, nullptr);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);

    AddConsole(K_XLATE);
    RecordActions();
    Start();
    for (int signum : {SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGPIPE, SIGBUS, SIGSYS}) {
        EXPECT_TRUE(Armed(signum)) << signum;
    }
    EXPECT_EQ(ActionOf(SIGHUP).sa_handler, own.sa_handler) << "a hang-up handler of the program stays";
    EXPECT_FALSE(Armed(SIGINT));

    /* One the program installs meanwhile is left in place at the stop. */
    sigaction(SIGQUIT, &own, nullptr);
    HUX_EVDEV_kbd_quit(kbd);
    kbd = nullptr;
    EXPECT_EQ(ActionOf(SIGQUIT).sa_handler, own.sa_handler);
    for (int signum : {SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGPIPE, SIGBUS, SIGSYS}) {
        EXPECT_TRUE(AsBefore(signum)) << signum;
    }

    HUX_SetHint("HUX_NO_SIGNAL_HANDLERS", "1");
    Start();
    EXPECT_FALSE(Armed(SIGSEGV));
    signal(SIGHUP, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
}

HUX_EVDEV_ConsoleKeyboard *kept_at_exit;

// How a child that switched the console off ends, and the modes the console
// was set to, in order.
TEST_F(Console, ModeComesBackWhenTheProcessDies)
{
    struct Case {
        const char *name;
        bool no_signal_handlers;
        void (*end)(HUX_EVDEV_ConsoleKeyboard *); /* how the child ends */
        int status;                               /* a signal number, or 128 + an exit status */
        std::string modes;
    };
    const std::string started = {K_UNICODE, K_OFF};
    /* SIGQUIT: no sanitizer handles it on its own. */
    const Case cases[] = {
        {"stop", false,
         [](HUX_EVDEV_ConsoleKeyboard *kbd) {
             HUX_EVDEV_kbd_quit(kbd);
             _exit(0);
         },
         128, started + char(K_XLATE)},
        /* The keyboard stays reachable, so a leak check at exit finds nothing. */
        {"exit", false,
         [](HUX_EVDEV_ConsoleKeyboard *kbd) {
             kept_at_exit = kbd;
             exit(3);
         },
         128 + 3, started + char(K_XLATE)},
        {"quit signal", false, [](HUX_EVDEV_ConsoleKeyboard *) { raise(SIGQUIT); }, SIGQUIT, started + char(K_XLATE)},
        {"abort", false, [](HUX_EVDEV_ConsoleKeyboard *) { abort(); }, SIGABRT, started + char(K_XLATE)},
        {"no handlers", true, [](HUX_EVDEV_ConsoleKeyboard *) { raise(SIGQUIT); }, SIGQUIT, started},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        FakeConsole &console = AddConsole(K_XLATE);
        console.mode_pipe = fds[1];
        HUX_SetHint("HUX_NO_SIGNAL_HANDLERS", c.no_signal_handlers ? "1" : "0");
        const pid_t pid = hux_test::ForkChild();
        if (pid == 0) {
            const struct rlimit no_core = {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            signal(SIGQUIT, SIG_DFL);
            c.end(HUX_EVDEV_kbd_init());
            _exit(99);
        }
        close(fds[1]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 128 + WEXITSTATUS(status), c.status);
        std::string modes;
        char byte;
        while (read(fds[0], &byte, 1) == 1) modes += byte;
        close(fds[0]);
        EXPECT_EQ(modes, c.modes);
    }
}

}  // namespace
