// The input-method front end and its back ends against services: fakes that
// log what they are sent, the real IBus daemon (over its portal and its own
// bus) and the real Fcitx 5. Each case runs in a child process: the back-end
// choice is made once per process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hux_test_dbus.h"
#include "hux_test_process.h"
#include "hux_wait_for.h"
#include "ime_test_util.h"
#include "core/linux/HUX_fileroot.h"
#include "core/linux/HUX_ime.h"

namespace {

using hux_test::FakeServices;
using hux_test::RunInChild;
using hux_test::TestBus;
using hux_test::Texts;
using Lines = std::vector<std::string>;

Lines operator+(Lines a, const Lines &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const uint32_t XK_dead_acute = 0xfe51, XK_e = 0x65, XK_a = 0x61;
const uint32_t KEY_apostrophe = 48, KEY_e = 26, KEY_a = 38;  // X key codes

std::string MachineId()
{
    HUX_DBusContext *dbus = HUX_DBus_GetContext();
    char *id = dbus ? dbus->get_local_machine_id() : nullptr;
    std::string out = id ? id : "";
    if (id) dbus->free(id);
    return out;
}

void SetEnv(const char *name, const char *value)
{
    if (value) setenv(name, value, 1);
    else unsetenv(name);
}

// The library on the test's bus, with text events on.
void StartLibrary(const std::string &session)
{
    SetEnv("DBUS_SESSION_BUS_ADDRESS", session.c_str());
    SetEnv("DBUS_SYSTEM_BUS_ADDRESS", hux_test::DeadBusAddress().c_str());
    ASSERT_EQ(HUX_Init(HUX_INIT_EVENTS), 0) << HUX_GetError();
    HUX_EventState(HUX_TEXTINPUT, HUX_ENABLE);
    HUX_EventState(HUX_TEXTEDITING, HUX_ENABLE);
}

TEST(IBusAddressFile, NamedAfterMachineHostAndDisplay)
{
    TestBus session;
    ASSERT_TRUE(session.ok());
    RunInChild([&] {
        StartLibrary(session.address());
        const std::string id = MachineId();
        ASSERT_EQ(id.size(), 32u);
        struct Case {
            const char *display, *session_type, *config, *home, *ibus_address;
            std::string expected;  // "" for none
        } cases[] = {
            {":1", nullptr, "/cfg", "/home/u", nullptr, "/cfg/ibus/bus/" + id + "-unix-1"},
            {"host:0.1", nullptr, "/cfg", nullptr, nullptr, "/cfg/ibus/bus/" + id + "-host-0"},
            {"host.example:0.1", nullptr, "/cfg", nullptr, nullptr, "/cfg/ibus/bus/" + id + "-host.example-0"},
            {nullptr, nullptr, "/cfg", nullptr, nullptr, "/cfg/ibus/bus/" + id + "-unix-0"},
            {"", nullptr, "/cfg", nullptr, nullptr, "/cfg/ibus/bus/" + id + "-unix-0"},
            {":2", "wayland", nullptr, "/home/u", nullptr, "/home/u/.config/ibus/bus/" + id + "-unix-wayland-2"},
            {":2", "x11", "", "/home/u", nullptr, "/home/u/.config/ibus/bus/" + id + "-unix-2"},
            {":2", nullptr, nullptr, nullptr, nullptr, ""},
            {"no-colon", nullptr, "/cfg", nullptr, nullptr, ""},
            {":1", nullptr, "/cfg", nullptr, "/run/ibus-address", "/run/ibus-address"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.display ? c.display : "(unset)");
            SetEnv("DISPLAY", c.display);
            SetEnv("XDG_SESSION_TYPE", c.session_type);
            SetEnv("XDG_CONFIG_HOME", c.config);
            SetEnv("HOME", c.home);
            SetEnv("IBUS_ADDRESS", c.ibus_address);
            char *file = HUX_IBus_GetAddressFilename();
            EXPECT_EQ(file ? std::string(file) : std::string(), c.expected);
            HUX_free(file);
        }

        // Without a machine id there is no file to look for.
        SetEnv("IBUS_ADDRESS", nullptr);
        SetEnv("XDG_CONFIG_HOME", "/cfg");
        HUX_DBus_GetContext()->get_local_machine_id = []() -> char * { return nullptr; };
        EXPECT_EQ(HUX_IBus_GetAddressFilename(), nullptr);
        EXPECT_FALSE(HUX_IME_Init());
        HUX_Quit();
    });
}

TEST(IBusAddressFile, TheFirstLineThatBeginsWithTheKeyGivesTheAddress)
{
    const std::string key = "IBUS_ADDRESS=", none = "(none)";
    const struct Case {
        const char *name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"after a comment, with CR LF", "# comment\n" + key + "unix:path=/a\r\n", "unix:path=/a"},
        {"the first of two", key + "one\n" + key + "two\n", "one"},
        {"without a final line feed", "IBUS_PID=1\n" + key + "last", "last"},
        {"empty", key + "\n", ""},
        {"cut at a zero byte", key + std::string("ab\0cd\n", 6), "ab"},
        {"not at the start of a line", "# " + key + "x\n " + key + "y\n", none},
        {"the key inside a long line", "#" + std::string(1022, 'x') + key + "forged\n" + key + "real\n", "real"},
        {"the longest that is read whole", key + std::string(1010, 'a') + "\n", std::string(1010, 'a')},
        {"too long to be read whole", key + std::string(1011, 'a') + "\n" + key + "b\n", none},
        {"no lines", "", none},
    };
    hux_test::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char *address = HUX_IBus_ReadAddressFile(dir.Write("address", c.text).c_str());
        EXPECT_EQ(address ? std::string(address) : none, c.expected);
        HUX_free(address);
    }
    EXPECT_EQ(HUX_IBus_ReadAddressFile(dir.File("missing").c_str()), nullptr);
}

// Fakes of both services; IBus needs an address file to start at all.
class FakeIME : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.ok());
        ASSERT_TRUE(fakes.ok());
        std::filesystem::create_directories(home.File("ibus"));
        home.Write("ibus/address", "# comment\nIBUS_ADDRESS=unix:path=/nonexistent/ibus\r\n");
    }

    void Start(const char *im_module, const char *xmodifiers = nullptr)
    {
        SetEnv("HUX_IM_MODULE", im_module);
        SetEnv("XMODIFIERS", xmodifiers);
        SetEnv("IBUS_ADDRESS", home.File("ibus/address").c_str());
        StartLibrary(session.address());
    }

    // What the fakes got so far, once everything sent has arrived.
    Lines Log()
    {
        HUX_DBusContext *dbus = HUX_DBus_GetContext();
        EXPECT_TRUE(hux_test::SyncWith(dbus->session_conn, "org.freedesktop.portal.IBus"));
        return fakes.Log();
    }

    TestBus session;
    FakeServices fakes{session.address(), {"ibus-portal", "fcitx"}};
    hux_test::TempDir home;
};

const char ibus_ic[] = "org.freedesktop.IBus.InputContext.";
const char fcitx_ic[] = "org.fcitx.Fcitx.InputContext1.";

TEST_F(FakeIME, TheEnvironmentChoosesTheBackEnd)
{
    struct Case {
        const char *im_module, *xmodifiers;
        const char *created;  // the service whose input context was made
    } cases[] = {
        {nullptr, nullptr, "org.freedesktop.IBus.Portal.CreateInputContext HUX2_Application"},
        {"ibus", "@im=fcitx", "org.freedesktop.IBus.Portal.CreateInputContext HUX2_Application"},
        {nullptr, "@im=ibus @im=fcitx", "org.fcitx.Fcitx.InputMethod1.CreateInputContext program=test_ime"},
        {"fcitx", nullptr, "org.fcitx.Fcitx.InputMethod1.CreateInputContext program=test_ime"},
        {"xim", "@im=fcitx", "org.freedesktop.IBus.Portal.CreateInputContext HUX2_Application"},
    };
    size_t index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.im_module ? c.im_module : "-") + " " + (c.xmodifiers ? c.xmodifiers : "-"));
        ++index;
        RunInChild([&] {
            Start(c.im_module, c.xmodifiers);
            EXPECT_TRUE(HUX_IME_Init());
            // Creating waits for the reply, so it is logged by now.
            const Lines created = fakes.Calls("org.freedesktop.IBus.Portal.CreateInputContext") +
                fakes.Calls("org.fcitx.Fcitx.InputMethod1.CreateInputContext");
            EXPECT_EQ(created.size(), index);
            EXPECT_EQ(std::count(created.begin(), created.end(), c.created),
                      (long)std::count_if(cases, cases + index,
                                          [&](const Case &o) { return std::string(o.created) == c.created; }));
            HUX_IME_Quit();
            HUX_Quit();
        });
    }
}

// The same operations on both back ends, and what each sends for them.
TEST_F(FakeIME, CallsOfEachBackEnd)
{
    const std::string ibus = ibus_ic, fcitx = fcitx_ic;
    struct Case {
        const char *im_module;
        Lines expected;
    } cases[] = {
        {"ibus",
         {"org.freedesktop.IBus.Portal.CreateInputContext HUX2_Application", ibus + "SetCapabilities 9",
          ibus + "FocusOut", ibus + "FocusIn", ibus + "ProcessKeyEvent 0x61 30 0x0",
          ibus + "ProcessKeyEvent 0x61 30 0x40000000", ibus + "Reset", ibus + "SetCapabilities 8", ibus + "FocusOut"}},
        {"fcitx",
         {"org.fcitx.Fcitx.InputMethod1.CreateInputContext program=test_ime", fcitx + "SetCapability 18",
          fcitx + "FocusIn", fcitx + "ProcessKeyEvent 0x61 38 0x0 False 0",
          fcitx + "ProcessKeyEvent 0x61 38 0x0 True 0", fcitx + "Reset", fcitx + "CloseIC", fcitx + "SetCapability 0",
          fcitx + "FocusOut", fcitx + "DestroyIC"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.im_module);
        const size_t before = fakes.Log().size();
        RunInChild([&] {
            Start(c.im_module);
            ASSERT_TRUE(HUX_IME_Init());
            HUX_IME_SetFocus(HUX_TRUE);
            EXPECT_FALSE(HUX_IME_ProcessKeyEvent(XK_a, KEY_a, 1));
            EXPECT_FALSE(HUX_IME_ProcessKeyEvent(XK_a, KEY_a, 0));
            HUX_IME_Reset();
            HUX_SetHint("HUX_IME_INTERNAL_EDITING", "1");
            HUX_IME_SetFocus(HUX_FALSE);
            HUX_IME_Quit();
            // Nothing goes out after quit.
            HUX_IME_SetFocus(HUX_TRUE);
            HUX_IME_Reset();
            EXPECT_FALSE(HUX_IME_ProcessKeyEvent(XK_a, KEY_a, 1));
            const Lines log = Log();
            EXPECT_EQ(Lines(log.begin() + (long)before, log.end()), c.expected);
            HUX_Quit();
        });
    }
}

// Each back end's modifier bits for the keyboard's modifier state.
TEST_F(FakeIME, ModifiersOfEachBackEnd)
{
    struct Case {
        HUX_Keymod mod;
        const char *ibus, *fcitx;  // the state sent with a press
    } cases[] = {
        {HUX_KMOD_LSHIFT | HUX_KMOD_CAPS | HUX_KMOD_NUM | HUX_KMOD_MODE | HUX_KMOD_LGUI, "0x4000093", "0xd3"},
        {HUX_KMOD_RSHIFT | HUX_KMOD_RCTRL | HUX_KMOD_RALT, "0x0", "0xd"},
        {HUX_KMOD_LCTRL | HUX_KMOD_LALT | HUX_KMOD_RGUI, "0x1000000c", "0x1000000c"},
        {HUX_KMOD_SCROLL, "0x0", "0x0"},
    };
    for (const char *module : {"ibus", "fcitx"}) {
        SCOPED_TRACE(module);
        const bool ibus = strcmp(module, "ibus") == 0;
        RunInChild([&] {
            Start(module);
            ASSERT_TRUE(HUX_IME_Init());
            Lines expected;
            for (const Case &c : cases) {
                HUX_SetModState(c.mod);
                EXPECT_FALSE(HUX_IME_ProcessKeyEvent(XK_a, KEY_a, 1));
                expected.push_back(std::string(ibus ? ibus_ic : fcitx_ic) + "ProcessKeyEvent 0x61 " +
                                   (ibus ? "30 " : "38 ") + (ibus ? c.ibus : c.fcitx) + (ibus ? "" : " False 0"));
            }
            Lines keys;
            for (const std::string &l : fakes.Calls(ibus ? ibus_ic : fcitx_ic))
                if (l.find("ProcessKeyEvent") != std::string::npos) keys.push_back(l);
            EXPECT_EQ(Lines(keys.end() - (long)expected.size(), keys.end()), expected);
            HUX_IME_Quit();
            HUX_Quit();
        });
    }
}

TEST_F(FakeIME, FcitxNamesAProgramWithoutExecutableLink)
{
    RunInChild([&] {
        HUX_SetFileRoot(home.path().c_str());  // holds no /proc
        Start("fcitx");
        ASSERT_TRUE(HUX_IME_Init());
        const Lines log = Log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0], "org.fcitx.Fcitx.InputMethod1.CreateInputContext program=HUX_App");
        HUX_IME_Quit();
        HUX_Quit();
    });
}

TEST_F(FakeIME, AFailedStartTurnsInputMethodsOff)
{
    fakes.Stop();
    FakeServices ibus_only(session.address(), {"ibus-portal"});
    ASSERT_TRUE(ibus_only.ok());
    RunInChild([&] {
        Start("fcitx");
        EXPECT_FALSE(HUX_IME_Init());
        EXPECT_FALSE(HUX_IME_Init());
        HUX_IME_SetFocus(HUX_TRUE);
        EXPECT_FALSE(HUX_IME_ProcessKeyEvent(XK_a, KEY_a, 1));
        EXPECT_TRUE(hux_test::SyncWith(HUX_DBus_GetContext()->session_conn, "org.freedesktop.portal.IBus"));
        EXPECT_EQ(ibus_only.Log(), Lines{}) << "IBus is not tried instead";
        HUX_Quit();
    });
}

TEST(IME, WithoutABusStartsFail)
{
    for (const char *module : {"ibus", "fcitx"}) {
        SCOPED_TRACE(module);
        RunInChild([&] {
            SetEnv("HUX_IM_MODULE", module);
            SetEnv("DBUS_SESSION_BUS_ADDRESS", hux_test::DeadBusAddress().c_str());
            ASSERT_EQ(HUX_Init(HUX_INIT_EVENTS), 0);
            EXPECT_FALSE(HUX_IME_Init());
            EXPECT_FALSE(HUX_IME_ProcessKeyEvent(XK_a, KEY_a, 1));
            HUX_IME_PumpEvents();
            HUX_IME_Quit();
            HUX_Quit();
        });
    }
}

// A start that finds no service on the bus keeps no heap block past quit.
TEST(IME, AFailedStartLeavesNoBlock)
{
    TestBus session;
    ASSERT_TRUE(session.ok());
    hux_test::TempDir home;
    const std::string dead = home.Write("address", "IBUS_ADDRESS=" + hux_test::DeadBusAddress() + "\n");
    struct Case {
        const char *module;
        std::string ibus_address;
    } cases[] = {
        {"ibus", home.File("missing")},  // no address file
        {"ibus", dead},                  // an address where no daemon listens
        {"fcitx", dead},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.ibus_address);
        RunInChild([&] {
            SetEnv("HUX_IM_MODULE", c.module);
            SetEnv("IBUS_ADDRESS", c.ibus_address.c_str());
            const int blocks = HUX_GetNumAllocations();
            StartLibrary(session.address());
            EXPECT_FALSE(HUX_IME_Init());
            HUX_IME_Quit();
            HUX_Quit();
            HUX_TLSCleanup();
            EXPECT_EQ(HUX_GetNumAllocations(), blocks);
        });
    }
}

// Waits up to thirty seconds for a service to own its name on the session
// bus.
bool WaitForName(const char *name)
{
    return hux_test::WaitFor(
        [name] {
            char *owner = HUX_IME_GetNameOwner(HUX_DBus_GetContext()->session_conn, name);
            const bool owned = owner != nullptr;
            HUX_free(owner);
            return owned;
        },
        [] {}, hux_test::DEVICE_WAIT_MS, 20);
}

// Waits for a service to own its name and then to answer a call: a service
// takes its name while it is still starting up and answers only once it has,
// and the library's start waits for no reply longer than 300 ms.
bool WaitForService(const char *name)
{
    if (!WaitForName(name)) return false;
    HUX_DBusContext *dbus = HUX_DBus_GetContext();
    DBusMessage *ping = dbus->message_new_method_call(name, "/", "org.freedesktop.DBus.Peer", "Ping");
    DBusMessage *reply =
        ping ? dbus->connection_send_with_reply_and_block(dbus->session_conn, ping, 30000, nullptr) : nullptr;
    if (ping) dbus->message_unref(ping);
    if (reply) dbus->message_unref(reply);
    return reply != nullptr;
}

// Pumps the input method until the texts arrive or the time passes.
Texts PumpFor(size_t count, int ms = 15000)
{
    Texts texts;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (texts.size() < count && std::chrono::steady_clock::now() < deadline) {
        HUX_IME_PumpEvents();
        for (const std::string &t : hux_test::TakeTexts()) texts.push_back(t);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return texts;
}

// Types dead acute, then e, once focusing has settled (the portal passes
// it on to the daemon). Empty pre-edits before the first text (the services
// send them on focus and engine changes) are left out.
Texts TypeAcuteE()
{
    // Nothing tells that the focus has reached the engine: a settling time
    // is the point here.
    PumpFor(SIZE_MAX, 300);
    Texts texts;
    for (auto key : {std::pair{XK_dead_acute, KEY_apostrophe}, std::pair{XK_e, KEY_e}}) {
        EXPECT_TRUE(HUX_IME_ProcessKeyEvent(key.first, key.second, 1)) << "the input method takes the key";
        HUX_IME_ProcessKeyEvent(key.first, key.second, 0);
        for (const std::string &t : PumpFor(key.first == XK_e ? 2 : 1)) {
            if (!texts.empty() || t != "edit  0 0") texts.push_back(t);
        }
    }
    return texts;
}

const Texts acute_e = {"edit \xC2\xB4 0 1", "input \xC3\xA9", "edit  0 0"};

// A real IBus daemon on a private session bus, for display :5.
class RealIBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.ok());
        env = {"DBUS_SESSION_BUS_ADDRESS=" + session.address(),
               "HOME=" + home.path(),
               "DISPLAY=:5",
               "XDG_CONFIG_HOME",
               "XDG_SESSION_TYPE",
               "IBUS_ADDRESS"};
        ASSERT_TRUE(StartDaemon(daemon));
    }

    // Starts ibus-daemon (replacing a running one), waits for its address
    // file to name its new address, and selects the US keyboard engine
    // (which handles dead keys). Selecting fails to set the X layout
    // without X, so the engine is checked on its own.
    bool StartDaemon(hux_test::Child &child)
    {
        const std::string old = AddressFileText();
        child.Start({"ibus-daemon", "--replace", "--panel=disable"}, env);
        const bool started = hux_test::WaitFor(
            [&] {
                const std::string text = AddressFileText();
                return text.find("IBUS_ADDRESS=") != std::string::npos && text != old;
            },
            [] {}, hux_test::DEVICE_WAIT_MS, 20);
        if (!started) return false;
        hux_test::RunProcess({"/usr/bin/ibus", "engine", "xkb:us::eng"}, env);
        const hux_test::ProcessResult r = hux_test::RunProcess({"/usr/bin/ibus", "engine"}, env);
        EXPECT_EQ(r.out, "xkb:us::eng\n") << r.err;
        return r.out == "xkb:us::eng\n";
    }

    std::string AddressFileText()
    {
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator(home.File(".config/ibus/bus"), ec))
            return hux_test::ReadFile(entry.path().string());
        return "";
    }

    void StartClient()
    {
        SetEnv("HOME", home.path().c_str());
        SetEnv("DISPLAY", ":5");
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_SESSION_TYPE", "IBUS_ADDRESS", "HUX_IM_MODULE"})
            SetEnv(name, nullptr);
        StartLibrary(session.address());
    }

    TestBus session;
    hux_test::TempDir home;
    std::vector<std::string> env;
    hux_test::Child daemon;
};

TEST_F(RealIBus, TheAddressFileIsTheDaemons)
{
    RunInChild([&] {
        StartClient();
        char *file = HUX_IBus_GetAddressFilename();
        ASSERT_NE(file, nullptr);
        std::vector<std::string> written;
        for (const auto &entry : std::filesystem::directory_iterator(home.File(".config/ibus/bus")))
            written.push_back(entry.path().string());
        EXPECT_EQ(written, std::vector<std::string>{file});
        HUX_free(file);
        HUX_Quit();
    });
}

TEST_F(RealIBus, ComposesOnItsOwnBus)
{
    RunInChild([&] {
        StartClient();
        ASSERT_TRUE(HUX_IME_Init());
        HUX_IME_SetFocus(HUX_TRUE);
        EXPECT_EQ(TypeAcuteE(), acute_e);
        HUX_IME_Quit();
        HUX_Quit();
    });
}

TEST_F(RealIBus, ComposesThroughItsPortal)
{
    hux_test::Child portal;
    ASSERT_TRUE(portal.Start({"/usr/libexec/ibus-portal"}, env));
    RunInChild([&] {
        StartClient();
        // The portal owns its name once it has reached the daemon.
        ASSERT_TRUE(WaitForService("org.freedesktop.portal.IBus"));
        ASSERT_TRUE(HUX_IME_Init());
        HUX_IME_SetFocus(HUX_TRUE);
        EXPECT_EQ(TypeAcuteE(), acute_e);
        HUX_IME_Quit();
        HUX_Quit();
    });
}

TEST_F(RealIBus, KeysWorkAgainAfterTheDaemonIsReplaced)
{
    RunInChild([&] {
        StartClient();
        ASSERT_TRUE(HUX_IME_Init());
        HUX_IME_SetFocus(HUX_TRUE);
        EXPECT_EQ(TypeAcuteE(), acute_e);

        hux_test::Child replacement;
        ASSERT_TRUE(StartDaemon(replacement));
        // The first pump sees the old connection go; the next reconnects.
        HUX_IME_PumpEvents();
        HUX_IME_SetFocus(HUX_TRUE);
        EXPECT_EQ(TypeAcuteE(), acute_e);
        HUX_IME_Quit();
        HUX_Quit();
    });
}

// A real Fcitx 5 on a private session bus.
TEST(RealFcitx, Composes)
{
    TestBus session;
    hux_test::TempDir home;
    ASSERT_TRUE(session.ok());
    hux_test::Child fcitx({"fcitx5", "--keep", "--disable=all", "--enable=keyboard,dbus,dbusfrontend"},
                          {"DBUS_SESSION_BUS_ADDRESS=" + session.address(), "HOME=" + home.path(), "XDG_CONFIG_HOME",
                           "XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY", "LANG=C.UTF-8"});
    RunInChild([&] {
        SetEnv("HUX_IM_MODULE", "fcitx");
        StartLibrary(session.address());
        ASSERT_TRUE(WaitForService("org.freedesktop.portal.Fcitx"));
        ASSERT_TRUE(HUX_IME_Init());
        HUX_IME_SetFocus(HUX_TRUE);
        HUX_SetHint("HUX_IME_SUPPORT_EXTENDED_TEXT", "1");
        EXPECT_EQ(TypeAcuteE(), acute_e);
        HUX_IME_Quit();
        HUX_Quit();
    });
}

}  // namespace
