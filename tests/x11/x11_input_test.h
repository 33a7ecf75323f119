// What the X11 driver's input reports, read from the event queue, and the
// ways the tests make input: xdotool (XTEST) and XSendEvent.
#pragma once

#include "x11_test.h"

#include "hux_test_process.h"

namespace hux_x11_test {

class X11InputTest : public X11Test {
protected:
    // Every queued event, after the pump has run for settle_ms: a fixed time
    // on purpose, in which events that come late (or that must not come)
    // show.
    std::vector<HUX_Event> Drain(int settle_ms = 100)
    {
        std::vector<HUX_Event> events;
        const uint32_t end = HUX_GetTicks() + (uint32_t)settle_ms;
        do {
            HUX_PumpEvents();
            HUX_Event e;
            while (HUX_PollEvent(&e)) events.push_back(e);
            HUX_Delay(5);
        } while ((int32_t)(end - HUX_GetTicks()) > 0);
        return events;
    }

    // Every queued event, once done(events so far) holds (or timeout_ms
    // passed) and settle_ms more have passed, for a late duplicate to show.
    template <typename Done>
    std::vector<HUX_Event> DrainUntil(Done done, int timeout_ms = hux_test::DEVICE_WAIT_MS, int settle_ms = 200)
    {
        std::vector<HUX_Event> events;
        WaitFor(
            [&] {
                for (const HUX_Event &e : Drain(20)) events.push_back(e);
                return done(events);
            },
            timeout_ms);
        for (const HUX_Event &e : Drain(settle_ms)) events.push_back(e);
        return events;
    }

    // The text of the text-input events.
    static std::vector<std::string> Texts(const std::vector<HUX_Event> &events)
    {
        std::vector<std::string> out;
        for (const HUX_Event &e : events)
            if (e.type == HUX_TEXTINPUT) out.push_back(e.textinput.text);
        return out;
    }

    // Events of one type (and window event kind, when given).
    static std::vector<HUX_Event> Only(const std::vector<HUX_Event> &events, uint32_t type, int windowevent = -1)
    {
        std::vector<HUX_Event> out;
        for (const HUX_Event &e : events)
            if (e.type == type && (windowevent < 0 || (type == HUX_WINDOWEVENT && e.window.event == windowevent)))
                out.push_back(e);
        return out;
    }

    void Xdotool(const std::vector<std::string> &args)
    {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        const hux_test::ProcessResult r = hux_test::RunProcess(argv, {"DISPLAY=" + server_->name()});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // A shown window that has the keyboard focus and the pointer.
    HUX_Window *FocusedWindow(int w = 200, int h = 150, int x = 0, int y = 0)
    {
        HUX_Window *window = CreateWindow(x, y, w, h);
        if (!window) return nullptr;
        Drain(50);
        XSetInputFocus(dpy(), XWindow(window), RevertToParent, CurrentTime);
        XWarpPointer(dpy(), None, XWindow(window), 0, 0, 0, 0, w / 2, h / 2);
        XSync(dpy(), False);
        EXPECT_TRUE(WaitFor([&] {
            HUX_PumpEvents();
            return HUX_GetKeyboardFocus() == window && HUX_GetMouseFocus() == window;
        })) << "the window did not get focus";
        HUX_Delay(20); /* past the 10 ms in which a click after focus is swallowed: a fixed time on purpose */
        Drain(50);
        return window;
    }

    // Sends an event from the test's connection to a window of the library.
    void Send(Window w, XEvent event, long mask = NoEventMask)
    {
        event.xany.window = w;
        XSendEvent(dpy(), w, False, mask, &event);
        XSync(dpy(), False);
    }

    XEvent ClientMessage32(Window w, const char *type, long l0)
    {
        XEvent e;
        memset(&e, 0, sizeof(e));
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = client().Intern(type);
        e.xclient.format = 32;
        e.xclient.data.l[0] = l0;
        return e;
    }
};

}  // namespace hux_x11_test
