// Touch devices, fingers, and the emulations between touch and mouse.
#include <string>

#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "hux_input_test.h"
#include "hux_memory_hooks.h"

namespace {

using hux_test::CountingAllocator;
using hux_test::Error;
using hux_test::InputTest;
using hux_test::TakeAll;
using hux_test::TakeEvents;

// Sends touch and mouse reports into the library and compares the events that come out, including
// those made by emulating one device with the other. TakeFingers and TakeTouchMouse reduce the
// queue to lists of plain values, so that a whole sequence is checked for content and order in one
// comparison. Both take the queue through TakeAll and drop what they do not keep, so one batch of
// events can be examined by only one of them. The tests register their own devices, and two hints
// decide which emulation is active.
struct Finger {
    uint32_t type;
    int64_t touchid, fingerid;
    float x, y, dx, dy, pressure;
    uint32_t windowid;
    // Compares floats exactly. The expected positions are sums of powers of two such as 0.25 and
    // 0.75, which floats hold without rounding, and so are their differences.
    bool operator==(const Finger &o) const
    {
        return type == o.type && touchid == o.touchid && fingerid == o.fingerid && x == o.x && y == o.y && dx == o.dx &&
            dy == o.dy && pressure == o.pressure && windowid == o.windowid;
    }
};

// Lets a failed comparison print readable values. std::hex stays in force on a stream, so std::dec
// has to follow the type.
std::ostream &operator<<(std::ostream &os, const Finger &f)
{
    return os << "{" << std::hex << f.type << std::dec << ", " << f.touchid << ", " << f.fingerid << ", " << f.x << ", "
              << f.y << ", " << f.dx << ", " << f.dy << ", " << f.pressure << ", " << f.windowid << "}";
}

std::vector<Finger> TakeFingers()
{
    std::vector<Finger> out;
    for (const HUX_Event &e : TakeAll()) {
        // Relies on the up event's type lying between those of down and motion.
        if (e.type < HUX_FINGERDOWN || e.type > HUX_FINGERMOTION) continue;
        const HUX_TouchFingerEvent &f = e.touchfinger;
        out.push_back({e.type, f.touchid, f.fingerid, f.x, f.y, f.dx, f.dy, f.pressure, f.windowid});
    }
    return out;
}

// Holds only type and position; TakeTouchMouse checks the source and the button itself while it
// collects.
struct MouseReport {
    uint32_t type;
    int x, y;
    bool operator==(const MouseReport &o) const { return type == o.type && x == o.x && y == o.y; }
};

std::ostream &operator<<(std::ostream &os, const MouseReport &m)
{
    return os << "{" << std::hex << m.type << std::dec << ", " << m.x << ", " << m.y << "}";
}

// Mouse events made from touch, as (type, x, y).
std::vector<MouseReport> TakeTouchMouse()
{
    std::vector<MouseReport> out;
    for (const HUX_Event &e : TakeAll()) {
        if (e.type == HUX_MOUSEMOTION) {
            // Applies to every motion in the queue, so an event from a real mouse fails here
            // instead of passing as an emulated one.
            EXPECT_EQ(e.mousemotion.which, HUX_TOUCH_MOUSEID);
            out.push_back({e.type, e.mousemotion.x, e.mousemotion.y});
        } else if (e.type == HUX_MOUSEBUTTONDOWN || e.type == HUX_MOUSEBUTTONUP) {
            EXPECT_EQ(e.mousebutton.which, HUX_TOUCH_MOUSEID);
            EXPECT_EQ(e.mousebutton.button, HUX_BUTTON_LEFT);
            out.push_back({e.type, e.mousebutton.x, e.mousebutton.y});
        }
    }
    return out;
}

class TouchTest : public InputTest { };

TEST_F(TouchTest, Registry)
{
    EXPECT_EQ(HUX_AddTouch(10, HUX_TOUCH_DEVICE_DIRECT, "screen"), 0);
    EXPECT_EQ(HUX_AddTouch(20, HUX_TOUCH_DEVICE_INDIRECT_ABSOLUTE, nullptr), 1);
    EXPECT_EQ(HUX_AddTouch(30, HUX_TOUCH_DEVICE_INDIRECT_RELATIVE, "pad"), 2);
    EXPECT_EQ(HUX_AddTouch(10, HUX_TOUCH_DEVICE_INDIRECT_RELATIVE, "other"), 0) << "known: its first entry";
    EXPECT_EQ(HUX_GetNumTouchDevices(), 3);
    EXPECT_STREQ(HUX_GetTouchName(0), "screen");
    // A device added without a name reports an empty one; nullptr is kept for an index that does
    // not exist.
    EXPECT_STREQ(HUX_GetTouchName(1), "");
    EXPECT_EQ(HUX_GetTouchDeviceType(10), HUX_TOUCH_DEVICE_DIRECT);
    EXPECT_EQ(HUX_GetTouchDeviceType(30), HUX_TOUCH_DEVICE_INDIRECT_RELATIVE);

    // 0 stands for failure here, so it cannot be told from a device whose id is 0 except by the
    // error text.
    EXPECT_EQ(HUX_GetTouchDevice(3), 0);
    EXPECT_EQ(Error(), "Unknown touch device index 3");
    EXPECT_EQ(HUX_GetTouchDevice(-1), 0);
    EXPECT_EQ(HUX_GetTouchName(3), nullptr);
    EXPECT_EQ(Error(), "Unknown touch device");

    HUX_DelTouch(10);
    EXPECT_EQ(HUX_GetNumTouchDevices(), 2);
    // Removal swaps instead of shifting: ids 10, 20, 30 become 30, 20. An index is therefore valid
    // only until the next removal.
    EXPECT_EQ(HUX_GetTouchDevice(0), 30) << "the last device fills the place";
    EXPECT_EQ(HUX_GetTouchDevice(1), 20);
    HUX_DelTouch(10);
    EXPECT_EQ(HUX_GetNumTouchDevices(), 2);
}

// At namespace scope because the driver hook below is a lambda without captures, which could not
// reach a local counter.
int resets = 0;

TEST_F(TouchTest, UnknownDevicesAskTheDriverToListAgain)
{
    const HUX_TouchID unknown = 0x700000005;  // reported by its low 32 bits
    // At this point the driver has no reset hook, so the lookup can only report the error.
    EXPECT_EQ(HUX_GetTouchDeviceType(unknown), HUX_TOUCH_DEVICE_INVALID);
    EXPECT_EQ(Error(), "Unknown touch device id 5, cannot reset");
    // The counter outlives a test, so a repeated run has to start it again from zero.
    resets = 0;
    video.device()->ResetTouch = [](HUX_VideoDevice *) { ++resets; };
    EXPECT_EQ(HUX_GetNumTouchFingers(unknown), 0);
    EXPECT_EQ(Error(), "Unknown touch id 5, resetting");
    EXPECT_EQ(HUX_GetTouchFinger(unknown, 0), nullptr);
    EXPECT_EQ(HUX_SendTouch(unknown, 1, nullptr, HUX_TRUE, 0.5f, 0.5f, 1.0f), -1);
    EXPECT_EQ(HUX_SendTouchMotion(unknown, 1, nullptr, 0.5f, 0.5f, 1.0f), -1);
    // One request from each of the four calls above: the finger count, the finger lookup, the down
    // and the motion.
    EXPECT_EQ(resets, 4);
    EXPECT_TRUE(TakeAll().empty());
}

TEST_F(TouchTest, FingersDownMovingAndUp)
{
    HUX_SetHint(HUX_HINT_TOUCH_MOUSE_EVENTS, "0");
    ASSERT_EQ(HUX_AddTouch(7, HUX_TOUCH_DEVICE_DIRECT, "screen"), 0);
    HUX_Window *w = window(1);
    const uint32_t id = w->id;

    EXPECT_EQ(HUX_SendTouch(7, 1, w, HUX_TRUE, 0.25f, 0.5f, 0.75f), 1);
    EXPECT_EQ(HUX_SendTouchMotion(7, 1, w, 0.25f, 0.5f, 0.75f), 0) << "nothing changed";
    // The event carries the change since the last position: 0.5 - 0.25 = 0.25 in x and 0.25 - 0.5
    // = -0.25 in y.
    EXPECT_EQ(HUX_SendTouchMotion(7, 1, w, 0.5f, 0.25f, 0.75f), 1);
    EXPECT_EQ(HUX_SendTouchMotion(7, 1, nullptr, 0.5f, 0.25f, 0.5f), 1) << "pressure alone is motion";
    EXPECT_EQ(HUX_SendTouchMotion(7, 2, w, 0.125f, 0.125f, 1.0f), 1) << "an unknown finger comes down";
    EXPECT_EQ(HUX_GetNumTouchFingers(7), 2);
    // This single call yields two events. The up carries the old position (0.5, 0.25) but already
    // the new pressure, then the down carries the new position.
    EXPECT_EQ(HUX_SendTouch(7, 1, w, HUX_TRUE, 0.75f, 0.75f, 0.25f), 1) << "down again: up first";
    EXPECT_EQ(HUX_SendTouch(7, 3, w, HUX_FALSE, 0.0f, 0.0f, 0.0f), 0) << "not down";
    // The 0.9 is ignored: an up is reported at the last recorded position, (0.125, 0.125), with
    // the pressure of this call.
    EXPECT_EQ(HUX_SendTouch(7, 2, w, HUX_FALSE, 0.9f, 0.9f, 0.0f), 1);
    // Eight calls make seven events: the unchanged motion and the up of finger 3 make none, the
    // repeated down makes two.
    EXPECT_EQ(TakeFingers(),
              (std::vector<Finger>{
                  {HUX_FINGERDOWN, 7, 1, 0.25f, 0.5f, 0, 0, 0.75f, id},
                  {HUX_FINGERMOTION, 7, 1, 0.5f, 0.25f, 0.25f, -0.25f, 0.75f, id},
                  {HUX_FINGERMOTION, 7, 1, 0.5f, 0.25f, 0, 0, 0.5f, 0},
                  {HUX_FINGERDOWN, 7, 2, 0.125f, 0.125f, 0, 0, 1.0f, id},
                  {HUX_FINGERUP, 7, 1, 0.5f, 0.25f, 0, 0, 0.25f, id},
                  {HUX_FINGERDOWN, 7, 1, 0.75f, 0.75f, 0, 0, 0.25f, id},
                  {HUX_FINGERUP, 7, 2, 0.125f, 0.125f, 0, 0, 0.0f, id},
              }));

    ASSERT_EQ(HUX_GetNumTouchFingers(7), 1);
    // Fingers are looked up by index, not id. With finger 2 gone, finger 1 is the only one left
    // and so has index 0.
    const HUX_Finger *f = HUX_GetTouchFinger(7, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->id, 1);
    EXPECT_EQ(f->x, 0.75f);
    EXPECT_EQ(HUX_GetTouchFinger(7, 1), nullptr);
    EXPECT_EQ(Error(), "Unknown touch finger");
    EXPECT_EQ(HUX_GetTouch(7)->max_fingers, 2) << "records are kept for reuse";

    HUX_EventState(HUX_FINGERDOWN, HUX_DISABLE);
    // The result tells whether an event was queued, not whether the finger was accepted.
    EXPECT_EQ(HUX_SendTouch(7, 5, w, HUX_TRUE, 0.1f, 0.1f, 1.0f), 0);
    EXPECT_EQ(HUX_GetNumTouchFingers(7), 2) << "recorded even when not reported";
}

TEST_F(TouchTest, AFingerDrivesTheMouse)
{
    ASSERT_EQ(HUX_AddTouch(1, HUX_TOUCH_DEVICE_DIRECT, "screen"), 0);
    HUX_Window *w = window(0);
    // The first finger down takes hold of the mouse. In the 640 by 480 window, (0.5, 0.25) becomes
    // pixel (320, 120), and the motion comes before the button so that the press happens there.
    HUX_SendTouch(1, 10, w, HUX_TRUE, 0.5f, 0.25f, 1.0f);
    HUX_SendTouch(1, 11, w, HUX_TRUE, 0.1f, 0.1f, 1.0f);
    HUX_SendTouchMotion(1, 11, w, 0.2f, 0.1f, 1.0f);
    HUX_SendTouch(1, 11, w, HUX_FALSE, 0.2f, 0.1f, 1.0f);
    // 1.0 would scale to 640 and 480, one pixel outside the window, so it is held to the last
    // pixel.
    HUX_SendTouchMotion(1, 10, w, 1.0f, 1.0f, 1.0f);
    HUX_SendTouch(1, 10, w, HUX_FALSE, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(TakeTouchMouse(),
              (std::vector<MouseReport>{{HUX_MOUSEMOTION, 320, 120},
                                        {HUX_MOUSEBUTTONDOWN, 320, 120},
                                        {HUX_MOUSEMOTION, kWidth - 1, kHeight - 1},
                                        {HUX_MOUSEBUTTONUP, kWidth - 1, kHeight - 1}}))
        << "only the first finger; 1.0 is the last pixel";
    // The emulated press and release balance, so no button is left down.
    EXPECT_EQ(HUX_GetMouseState(nullptr, nullptr), 0u);

    // Without a window a finger is tracked but moves nothing.
    HUX_SendTouch(1, 12, nullptr, HUX_TRUE, 0.5f, 0.5f, 1.0f);
    HUX_SendTouch(1, 13, w, HUX_TRUE, 0.5f, 0.5f, 1.0f);
    EXPECT_TRUE(TakeTouchMouse().empty()) << "the windowless finger holds the mouse";
    // Both fingers are lifted, which frees the mouse for the next part.
    HUX_SendTouch(1, 12, nullptr, HUX_FALSE, 0.5f, 0.5f, 1.0f);
    HUX_SendTouch(1, 13, w, HUX_FALSE, 0.5f, 0.5f, 1.0f);

    // A device that goes away ends its finger's hold on the mouse.
    ASSERT_EQ(HUX_AddTouch(2, HUX_TOUCH_DEVICE_DIRECT, "pad"), 1);
    HUX_SendTouch(2, 1, nullptr, HUX_TRUE, 0.5f, 0.5f, 1.0f);
    // The device is removed while its finger is still down, so no up event ever releases the
    // mouse.
    HUX_DelTouch(2);
    HUX_SendTouch(1, 14, w, HUX_TRUE, 0.0f, 0.0f, 1.0f);
    // A motion and a button press. Were the mouse still held by the removed device's finger,
    // finger 14 would produce nothing.
    EXPECT_EQ(TakeTouchMouse().size(), 2u);
    HUX_SendTouch(1, 14, w, HUX_FALSE, 0.0f, 0.0f, 1.0f);

    HUX_SetHint(HUX_HINT_TOUCH_MOUSE_EVENTS, "0");
    TakeAll();
    HUX_SendTouch(1, 15, w, HUX_TRUE, 0.5f, 0.5f, 1.0f);
    EXPECT_TRUE(TakeTouchMouse().empty());
    // The hint is also checked where mouse reports come in, so reports with the touch mouse id are
    // dropped even when sent directly.
    EXPECT_EQ(HUX_SendMouseButton(w, HUX_TOUCH_MOUSEID, HUX_PRESSED, HUX_BUTTON_LEFT), 0);
    EXPECT_EQ(HUX_SendMouseMotion(w, HUX_TOUCH_MOUSEID, 0, 5, 5), 0);
}

TEST_F(TouchTest, TheMouseDrivesAFinger)
{
    HUX_Window *w = window(0);
    EXPECT_EQ(HUX_GetTouchIndex(HUX_MOUSE_TOUCHID), -1) << "not asked for";
    HUX_SendMouseMotion(w, 1, 0, 160, 120);
    HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_LEFT);
    HUX_SendMouseButton(w, 1, HUX_RELEASED, HUX_BUTTON_LEFT);
    EXPECT_TRUE(TakeFingers().empty());

    // Setting the hint registers the mouse as a touch device at once, before any mouse report.
    HUX_SetHint(HUX_HINT_MOUSE_TOUCH_EVENTS, "1");
    ASSERT_EQ(HUX_GetNumTouchDevices(), 1);
    EXPECT_EQ(HUX_GetTouchDevice(0), HUX_MOUSE_TOUCHID);
    EXPECT_STREQ(HUX_GetTouchName(0), "mouse_input");
    EXPECT_EQ(HUX_GetTouchDeviceType(HUX_MOUSE_TOUCHID), HUX_TOUCH_DEVICE_DIRECT);

    HUX_SendMouseMotion(w, 1, 0, 320, 120);  // button up: no finger
    // The finger comes down where the mouse already is: 320 / 640 = 0.5 and 120 / 480 = 0.25. It
    // has id 0 and full pressure, as a button reports none.
    HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_LEFT);
    // 480 / 640 and 360 / 480 are both 0.75, so the motion is 0.25 in x and 0.5 in y.
    HUX_SendMouseMotion(w, 1, 0, 480, 360);
    HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_RIGHT);  // only the left button
    HUX_SendMouseButton(w, 1, HUX_RELEASED, HUX_BUTTON_LEFT);
    const uint32_t id = w->id;
    EXPECT_EQ(TakeFingers(),
              (std::vector<Finger>{
                  {HUX_FINGERDOWN, HUX_MOUSE_TOUCHID, 0, 0.5f, 0.25f, 0, 0, 1.0f, id},
                  {HUX_FINGERMOTION, HUX_MOUSE_TOUCHID, 0, 0.75f, 0.75f, 0.25f, 0.5f, 1.0f, id},
                  {HUX_FINGERUP, HUX_MOUSE_TOUCHID, 0, 0.75f, 0.75f, 0, 0, 1.0f, id},
              }));
    HUX_SendMouseButton(w, 1, HUX_RELEASED, HUX_BUTTON_RIGHT);

    // The device stays, but reports for it make no fingers once the hint is off.
    HUX_SetHint(HUX_HINT_MOUSE_TOUCH_EVENTS, "0");
    EXPECT_EQ(HUX_GetNumTouchDevices(), 1);
    // Refused rather than recorded, unlike a finger whose event type is disabled: the finger count
    // below stays 0.
    EXPECT_EQ(HUX_SendTouch(HUX_MOUSE_TOUCHID, 0, w, HUX_TRUE, 0.5f, 0.5f, 1.0f), 0);
    EXPECT_EQ(HUX_SendTouchMotion(HUX_MOUSE_TOUCHID, 0, w, 0.6f, 0.5f, 1.0f), 0);
    EXPECT_EQ(HUX_GetNumTouchFingers(HUX_MOUSE_TOUCHID), 0);
    TakeAll();
}

TEST_F(TouchTest, OutOfMemory)
{
    ASSERT_EQ(HUX_AddTouch(1, HUX_TOUCH_DEVICE_DIRECT, "screen"), 0);
    HUX_SetHint(HUX_HINT_TOUCH_MOUSE_EVENTS, "0");
    // Each pass fails the add at a later allocation. The device count after the loop shows that a
    // half-made device is taken back in every case.
    for (int budget = 0; budget < 3; ++budget) {
        CountingAllocator allocator(budget);
        ASSERT_TRUE(allocator.installed());
        EXPECT_EQ(HUX_AddTouch(2, HUX_TOUCH_DEVICE_DIRECT, "pad"), -1) << budget;
        EXPECT_EQ(Error(), "Out of memory");
    }
    EXPECT_EQ(HUX_GetNumTouchDevices(), 1);
    for (int budget = 0; budget < 2; ++budget) {
        // Limited to the loop body, so the checks and the retry after the loop run with normal
        // allocation again.
        CountingAllocator allocator(budget);
        EXPECT_EQ(HUX_SendTouch(1, 5, nullptr, HUX_TRUE, 0.5f, 0.5f, 1.0f), 0) << budget;
    }
    EXPECT_EQ(HUX_GetNumTouchFingers(1), 0);
    // The same finger comes down normally once memory is available, so the failures left nothing
    // behind that blocks it.
    EXPECT_EQ(HUX_SendTouch(1, 5, nullptr, HUX_TRUE, 0.5f, 0.5f, 1.0f), 1);
    TakeAll();
}

}  // namespace
