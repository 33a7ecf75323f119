// Shared pieces of the Wayland driver's tests: a fixture that starts video
// on a compositor and leaves nothing behind, and small helpers.
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "HUX_internal.h"
#include "hux_wait_for.h"
#include "hux_wayland_servers.h"
#include "video/wayland/HUX_waylandopengles.h"
#include "video/wayland/HUX_waylandwindow.h"

namespace hux_wayland_test {

struct ModeSize {
    int w, h;
    bool operator==(const ModeSize &o) const { return w == o.w && h == o.h; }
};

inline std::ostream &operator<<(std::ostream &os, const ModeSize &m)
{
    return os << m.w << "x" << m.h;
}

// Mesa keeps heap blocks in its globals for good; once libEGL unloads it,
// the leak checker no longer sees them referenced and reports them. Under
// AddressSanitizer the tests keep Mesa's EGL and software driver mapped.
inline void KeepMesaLoaded()
{
#if defined(__SANITIZE_ADDRESS__)
    static const bool kept = [] {
        dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
        return true;
    }();
    (void)kept;
#endif
}

class WaylandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeepMesaLoaded();
        unsetenv("HUX_VIDEO_WAYLAND_WMCLASS");
        unsetenv("HUX_VIDEO_X11_WMCLASS");
        unsetenv("XDG_ACTIVATION_TOKEN");
    }
    void TearDown() override { HUX_Quit(); }

    // Video on the server; false with the error shown.
    bool StartVideo(const hux_test::WaylandServer &server)
    {
        if (!server.ok()) {
            ADD_FAILURE() << "the compositor did not start:\n" << server.Log();
            return false;
        }
        server.Use();
        if (HUX_Init(HUX_INIT_VIDEO) < 0) {
            ADD_FAILURE() << "video start: " << HUX_GetError();
            return false;
        }
        EXPECT_STREQ(HUX_GetCurrentVideoDriver(), "wayland");
        return true;
    }

    static Wayland_VideoData *Video() { return (Wayland_VideoData *)HUX_GetVideoDevice()->driverdata; }
    static Wayland_WindowData *Data(HUX_Window *window) { return (Wayland_WindowData *)window->driverdata; }

    // Once the compositor has handled every request sent so far, reads its
    // reports up to there.
    static void Settle(hux_test::TestCompositor &compositor)
    {
        wl_display_roundtrip(Video()->display);
        compositor.Command("sync");
    }

    // Pumps until the condition holds or the time is up.
    static bool PumpUntil(const std::function<bool()> &done, int timeout_ms = 15000)
    {
        return hux_test::WaitFor(
            done, [] { HUX_PumpEvents(); }, timeout_ms, 5);
    }

    // A wait ends when another thread pushes an event.
    static void ExpectWakeUpEndsWait()
    {
        std::thread waker([] {
            // The push is to come while the wait is under way, so a fixed
            // time before it is the point.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            HUX_Event e;
            HUX_zero(e);
            e.type = HUX_USEREVENT;
            HUX_PushEvent(&e);
        });
        HUX_Event e;
        HUX_zero(e);
        const auto start = std::chrono::steady_clock::now();
        while (e.type != HUX_USEREVENT && HUX_WaitEventTimeout(&e, 5000) == 1) { }
        const auto waited = std::chrono::steady_clock::now() - start;
        waker.join();
        EXPECT_EQ(e.type, (uint32_t)HUX_USEREVENT);
        EXPECT_LT(waited, std::chrono::milliseconds(2500));
    }

    // The quit events that pumps after a lost connection give: pumps until
    // the first comes, then as many more times.
    static size_t QuitsOverPumps(int pumps)
    {
        size_t quits = 0;
        PumpUntil([&] { return (quits += Take(HUX_QUIT).size()) > 0; }, 30000);
        for (int i = 0; i < pumps; ++i) {
            HUX_PumpEvents();
            quits += Take(HUX_QUIT).size();
            // Spread over time as an application's pumps are, so that a quit
            // sent later than the first is seen: the time is the point.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return quits;
    }

    // Every mode of the display, in list order.
    static std::vector<ModeSize> Modes(int display)
    {
        std::vector<ModeSize> out;
        for (int i = 0; i < HUX_GetNumDisplayModes(display); ++i) {
            HUX_DisplayMode m;
            HUX_GetDisplayMode(display, i, &m);
            out.push_back({m.w, m.h});
        }
        return out;
    }

    // The queued events of the type, taken off the queue.
    static std::vector<HUX_Event> Take(uint32_t type)
    {
        HUX_PumpEvents();
        std::vector<HUX_Event> out;
        HUX_Event e;
        while (HUX_PeepEvents(&e, 1, HUX_GETEVENT, type, type) == 1) out.push_back(e);
        return out;
    }

    static std::vector<uint8_t> WindowEvents()
    {
        std::vector<uint8_t> out;
        for (const HUX_Event &e : Take(HUX_WINDOWEVENT)) out.push_back(e.window.event);
        return out;
    }
};

}  // namespace hux_wayland_test
