// Screensaver inhibition and the activity nudge, through the screensaver
// service or, in a sandbox, the desktop portal: the calls the fakes log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hux_test_dbus.h"
#include "core/linux/HUX_fileroot.h"

namespace {

using hux_test::FakeServices;
using hux_test::RunInChild;
using hux_test::TestBus;
using Lines = std::vector<std::string>;

// Runs the library in a child process against a test session bus whose fake services log the calls
// they get, then compares that log with the expected lines. The fixture starts the bus and the
// fakes in the parent. Use() must come first in the child, because it sets the bus addresses
// before the library connects. Log() makes a round trip on the library's own connection before it
// reads, so no sent call is missed. The ScreensaverService cases set up their own bus because they
// need another fake, or no bus at all.
const char screensaver_node[] = "org.freedesktop.ScreenSaver";
const char portal_node[] = "org.freedesktop.portal.Desktop";

class Screensaver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.ok());
        ASSERT_TRUE(fakes.ok());
    }

    // In the child: the library on the test's session bus, outside any
    // sandbox.
    void Use()
    {
        setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
        // A dead system bus leaves the session bus as the only way to a service.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", hux_test::DeadBusAddress().c_str(), 1);
        // Inherited snap variables would send the inhibition to the portal instead of the
        // screensaver service.
        for (const char *name : {"SNAP", "SNAP_NAME", "SNAP_REVISION"}) unsetenv(name);
        // An empty folder as the root keeps a .flatpak-info file on the host from counting as a
        // sandbox.
        HUX_SetFileRoot(root.path().c_str());
        ASSERT_NE(HUX_DBus_GetContext(), nullptr);
    }

    // Every call sent so far has reached the fakes.
    Lines Log(const char *node = screensaver_node)
    {
        // The bus keeps one sender's messages in order, so an answer to this call means the
        // earlier ones were delivered.
        EXPECT_TRUE(hux_test::SyncWith(HUX_DBus_GetContext()->session_conn, node));
        return fakes.Log();
    }

    // The bus is declared before the fakes because their initializer takes its address;
    // destruction runs the other way round.
    TestBus session;
    FakeServices fakes{session.address(), {"screensaver", "portal"}};
    hux_test::TempDir root;
};

TEST_F(Screensaver, RepeatedRequestsSendOnce)
{
    RunInChild([&] {
        Use();
        EXPECT_TRUE(HUX_DBus_ScreensaverInhibit(HUX_TRUE));
        EXPECT_TRUE(HUX_DBus_ScreensaverInhibit(HUX_TRUE));
        EXPECT_EQ(Log(), Lines{"org.freedesktop.ScreenSaver.Inhibit My HUX application | Playing a game"});
        EXPECT_TRUE(HUX_DBus_ScreensaverInhibit(HUX_FALSE));
        EXPECT_TRUE(HUX_DBus_ScreensaverInhibit(HUX_FALSE));
        // The log accumulates, so the first line shows again. The 7 is the cookie the fake gave
        // for Inhibit, which the release has to hand back.
        EXPECT_EQ(Log(),
                  (Lines{"org.freedesktop.ScreenSaver.Inhibit My HUX application | Playing a game",
                         "org.freedesktop.ScreenSaver.UnInhibit 7"}));
        HUX_Quit();
    });
}

TEST_F(Screensaver, NamesComeFromTheHints)
{
    struct Case {
        const char *app, *reason, *expected;
    } cases[] = {
        {nullptr, nullptr, "My HUX application | Playing a game"},
        {"", "", "My HUX application | Playing a game"},
        {"Chess", "Thinking", "Chess | Thinking"},
    };
    RunInChild([&] {
        Use();
        Lines expected;
        for (const Case &c : cases) {
            // Clears the names of the previous case; a null entry then really means an unset hint.
            HUX_ClearHints();
            if (c.app) HUX_SetHint("HUX_APP_NAME", c.app);
            if (c.reason) HUX_SetHint("HUX_SCREENSAVER_INHIBIT_ACTIVITY_NAME", c.reason);
            EXPECT_TRUE(HUX_DBus_ScreensaverInhibit(HUX_TRUE));
            // Without this release the next case's request would count as a repeat and send
            // nothing.
            EXPECT_TRUE(HUX_DBus_ScreensaverInhibit(HUX_FALSE));
            expected.push_back(std::string("org.freedesktop.ScreenSaver.Inhibit ") + c.expected);
            expected.push_back("org.freedesktop.ScreenSaver.UnInhibit 7");
        }
        EXPECT_EQ(Log(), expected);
        HUX_Quit();
    });
}

TEST_F(Screensaver, TheSnapVariablesSelectThePortal)
{
    RunInChild([&] {
        Use();
        HUX_SetHint("HUX_SCREENSAVER_INHIBIT_ACTIVITY_NAME", "Watching");
        // Set after Use(), which clears them and opens the connection, so the sandbox check has to
        // happen at the request itself.
        setenv("SNAP", "/snap/x", 1);
        setenv("SNAP_NAME", "x", 1);
        setenv("SNAP_REVISION", "", 1);
        EXPECT_TRUE(HUX_DBus_ScreensaverInhibit(HUX_TRUE));
        EXPECT_TRUE(HUX_DBus_ScreensaverInhibit(HUX_TRUE));
        EXPECT_TRUE(HUX_DBus_ScreensaverInhibit(HUX_FALSE));
        // The portal gives no cookie: the release closes the request object by its path.
        EXPECT_EQ(Log(portal_node),
                  (Lines{"org.freedesktop.portal.Inhibit.Inhibit '' 8 reason=Watching",
                         "org.freedesktop.portal.Request.Close /org/freedesktop/portal/desktop/request/fake/1"}));
        HUX_Quit();
    });
}

TEST_F(Screensaver, AReleaseEndsTheInhibitionThatIsHeld)
{
    RunInChild([&] {
        Use();
        EXPECT_TRUE(HUX_DBus_ScreensaverInhibit(HUX_TRUE));
        hux_test::TempDir flatpak;
        flatpak.Write(".flatpak-info", "");
        // The inhibition was taken outside the sandbox, so its release must still go to the
        // screensaver service with the cookie.
        HUX_SetFileRoot(flatpak.path().c_str());
        EXPECT_TRUE(HUX_DBus_ScreensaverInhibit(HUX_FALSE));
        EXPECT_EQ(Log(),
                  (Lines{"org.freedesktop.ScreenSaver.Inhibit My HUX application | Playing a game",
                         "org.freedesktop.ScreenSaver.UnInhibit 7"}));
        // Inside the sandbox now: the next inhibition goes to the portal.
        EXPECT_TRUE(HUX_DBus_ScreensaverInhibit(HUX_TRUE));
        // Switches the root once more while the portal's inhibition is held; the release must
        // follow the holder, not the current root.
        HUX_SetFileRoot(nullptr);
        EXPECT_TRUE(HUX_DBus_ScreensaverInhibit(HUX_FALSE));
        const Lines log = Log(portal_node);
        // Two screensaver lines, the portal's Inhibit and its Close make 4; the assertion also
        // guards the index below.
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[3], "org.freedesktop.portal.Request.Close /org/freedesktop/portal/desktop/request/fake/1");
        HUX_Quit();
    });
}

TEST_F(Screensaver, TickleNudgesBothServicesUnlessInhibited)
{
    RunInChild([&] {
        Use();
        HUX_DBus_ScreensaverTickle();
        EXPECT_EQ(
            Log(),
            (Lines{"org.gnome.ScreenSaver.SimulateUserActivity", "org.freedesktop.ScreenSaver.SimulateUserActivity"}));
        EXPECT_TRUE(HUX_DBus_ScreensaverInhibit(HUX_TRUE));
        HUX_DBus_ScreensaverTickle();
        // Two nudges and one Inhibit make 3, so the second tickle sent nothing.
        EXPECT_EQ(Log().size(), 3u) << "only the inhibition was added";
        HUX_Quit();
    });
}

TEST(ScreensaverService, ACookieOfZeroIsNoInhibition)
{
    TestBus session;
    FakeServices fakes(session.address(), {"screensaver:0"});
    ASSERT_TRUE(fakes.ok());
    RunInChild([&] {
        setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
        EXPECT_FALSE(HUX_DBus_ScreensaverInhibit(HUX_TRUE));
        EXPECT_TRUE(HUX_DBus_ScreensaverInhibit(HUX_FALSE)) << "nothing is held";
        HUX_Quit();
    });
}

TEST(ScreensaverService, WithoutABusTheCallerFallsBack)
{
    RunInChild([&] {
        setenv("DBUS_SESSION_BUS_ADDRESS", hux_test::DeadBusAddress().c_str(), 1);
        EXPECT_FALSE(HUX_DBus_ScreensaverInhibit(HUX_TRUE));
        // Returns nothing to check; it only has to get through without a connection.
        HUX_DBus_ScreensaverTickle();
        HUX_Quit();
    });
}

}  // namespace
