// Linux joysticks on real kernel devices (uinput pads in the QEMU guest): in
// the event and the joydev mode, found through udev, inotify and rescans;
// their numbering, axes, hats and buttons, the state at open and after lost
// records, removal while open, automatic mappings, and rumble as the device
// sees it.
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "../events/hux_events_test.h"
#include "HUX_internal.h"
#include "core/linux/HUX_syscalls.h"
#include "joystick/HUX_sysjoystick.h"
#include "hux_guest_udev.h"
#include "hux_uinput.h"

namespace {

using hux_test::TakeAll;
using hux_test::UinputDesc;
using hux_test::UinputDevice;
using hux_test::WaitFor;

enum class Method { Udev, Inotify, Rescan };

struct Mode {
    Method method;
    bool classic;
};

std::string Name(const Mode &m)
{
    const char *methods[] = {"Udev", "Inotify", "Rescan"};
    return std::string(methods[(int)m.method]) + (m.classic ? "Joydev" : "Event");
}

int NoInotify(int)
{
    errno = EMFILE;
    return -1;
}

void Pump()
{
    HUX_JoystickUpdate();
}

// A rescan reads the folder only when its change time, in whole seconds,
// moved: waits until a node made now changes it.
bool WaitPastTheFolderSecond()
{
    return WaitFor(
        [] {
            struct stat sb;
            return stat("/dev/input", &sb) == 0 && time(nullptr) > sb.st_mtime;
        },
        [] {});
}

// The device index of the joystick at this node, or -1.
int IndexOf(const std::string &path)
{
    for (int i = 0; i < HUX_NumJoysticks(); ++i) {
        if (path == HUX_JoystickPathForIndex(i)) return i;
    }
    return -1;
}

// Waits until udev has told every listener of the pads that earlier tests
// removed: a late notice for a node name that a new pad took would remove
// the new one.
void WaitUdevSettled()
{
    ASSERT_TRUE(WaitFor(
        hux_test::UdevSettled, [] {}, hux_test::DEVICE_WAIT_MS));
}

class GuestJoystick : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        WaitUdevSettled();
        const Mode &m = GetParam();
        HUX_SetHint("HUX_LINUX_JOYSTICK_CLASSIC", m.classic ? "1" : "0");
        HUX_SetHint("HUX_JOYSTICK_DISABLE_UDEV", m.method == Method::Udev ? "0" : "1");
        if (m.method == Method::Rescan) HUX_syscalls.inotify_init1 = NoInotify;
        ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0) << HUX_GetError();
        if (m.method == Method::Rescan) ASSERT_TRUE(WaitPastTheFolderSecond());
    }
    void TearDown() override
    {
        HUX_Quit();
        HUX_syscalls = HUX_default_syscalls;
    }
    std::string NodeOf(const UinputDevice &pad) { return GetParam().classic ? pad.JsNode() : pad.EventNode(); }
    // Waits until the pad's node is listed; its device index.
    int WaitListed(const UinputDevice &pad)
    {
        int index = -1;
        WaitFor(
            [&] {
                const std::string node = NodeOf(pad);
                index = node.empty() ? -1 : IndexOf(node);
                return index >= 0;
            },
            Pump);
        return index;
    }
};

TEST_P(GuestJoystick, ArrivalStateAndRemovalWhileOpen)
{
    UinputDevice first(UinputDesc::Gamepad());
    ASSERT_TRUE(first.ok()) << strerror(errno);
    const int index = WaitListed(first);
    ASSERT_GE(index, 0) << "not found";
    EXPECT_STREQ(HUX_JoystickNameForIndex(index), "HUX Guest Pad");
    if (!GetParam().classic) {
        uint16_t vendor, product;
        HUX_GetJoystickGUIDInfo(HUX_JoystickGetDeviceGUID(index), &vendor, &product, NULL, NULL);
        EXPECT_EQ(vendor, 0x1234);
        EXPECT_EQ(product, 0x5678);
    }

    /* A second pad comes after the first. */
    if (GetParam().method == Method::Rescan) ASSERT_TRUE(WaitPastTheFolderSecond());
    UinputDesc desc = UinputDesc::Gamepad();
    desc.name = "HUX Second Pad";
    UinputDevice second(desc);
    ASSERT_TRUE(second.ok());
    const int second_index = WaitListed(second);
    ASSERT_EQ(second_index, index + 1);
    EXPECT_GT(HUX_JoystickGetDeviceInstanceID(second_index), HUX_JoystickGetDeviceInstanceID(index));

    HUX_Joystick *joystick = HUX_JoystickOpen(index);
    ASSERT_TRUE(joystick) << HUX_GetError();
    EXPECT_EQ(HUX_JoystickNumAxes(joystick), 6);
    EXPECT_EQ(HUX_JoystickNumHats(joystick), 1);
    EXPECT_EQ(HUX_JoystickNumButtons(joystick), 9);
    TakeAll();

    first.Emit(EV_ABS, ABS_X, 32767);
    first.Emit(EV_ABS, ABS_HAT0X, 1);
    first.Emit(EV_ABS, ABS_HAT0Y, 1);
    first.Emit(EV_KEY, BTN_EAST, 1);
    first.Sync();
    EXPECT_TRUE(WaitFor([&] { return HUX_JoystickGetButton(joystick, 1) == 1; }, Pump, hux_test::DEVICE_WAIT_MS));
    EXPECT_GT(HUX_JoystickGetAxis(joystick, 0), 32000);
    EXPECT_EQ(HUX_JoystickGetHat(joystick, 0), HUX_HAT_RIGHTDOWN);

    /* The open joystick outlives its device. */
    const HUX_JoystickID id = HUX_JoystickInstanceID(joystick);
    first.Destroy();
    bool removed = false;
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const HUX_Event &e : TakeAll())
                removed = removed || (e.type == HUX_JOYDEVICEREMOVED && e.joydevice.which == id);
            return removed;
        },
        Pump));
    EXPECT_FALSE(HUX_JoystickGetAttached(joystick));
    EXPECT_EQ(IndexOf(NodeOf(second)), index) << "the later pad moves down";
    HUX_JoystickClose(joystick);
}

INSTANTIATE_TEST_SUITE_P(Modes, GuestJoystick,
                         ::testing::Values(Mode{Method::Udev, false}, Mode{Method::Inotify, false},
                                           Mode{Method::Rescan, false}, Mode{Method::Udev, true},
                                           Mode{Method::Inotify, true}, Mode{Method::Rescan, true}),
                         [](const ::testing::TestParamInfo<Mode> &mode) { return Name(mode.param); });

// The state at open and after lost events is the device's own: a pad whose
// X axis rests off its centre, with a button held and the d-pad pushed.
// Two axes make the core take them as resting at 0, so a resting value read
// at open must not be taken for jitter around 0.
struct RestCase {
    bool classic;
    int x_at_open, y_at_open;  // 128 and 0 raw, after the driver's or joydev's scaling
};

class GuestJoystickRest : public ::testing::TestWithParam<RestCase> { };

TEST_P(GuestJoystickRest, StateAtOpenAndAfterLostEvents)
{
    WaitUdevSettled();
    const RestCase &c = GetParam();
    HUX_SetHint("HUX_JOYSTICK_HIDAPI", "0");
    HUX_SetHint("HUX_LINUX_JOYSTICK_CLASSIC", c.classic ? "1" : "0");
    UinputDesc desc;
    desc.name = "HUX Resting Pad";
    desc.keys = {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE, BTN_THUMBL};
    desc.axes = {{.code = ABS_X, .minimum = 0, .maximum = 255, .value = 128},
                 {.code = ABS_Y, .minimum = -512, .maximum = 511},
                 {.code = ABS_HAT0X, .minimum = -1, .maximum = 1},
                 {.code = ABS_HAT0Y, .minimum = -1, .maximum = 1}};
    UinputDevice pad(desc);
    ASSERT_TRUE(pad.ok()) << strerror(errno);
    pad.Emit(EV_KEY, BTN_EAST, 1);
    pad.Emit(EV_ABS, ABS_HAT0X, 1);
    pad.Sync();
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0) << HUX_GetError();
    const auto node = [&] { return c.classic ? pad.JsNode() : pad.EventNode(); };
    int index = -1;
    ASSERT_TRUE(WaitFor([&] { return !node().empty() && (index = IndexOf(node())) >= 0; }, Pump));

    HUX_Joystick *joystick = HUX_JoystickOpen(index);
    ASSERT_TRUE(joystick) << HUX_GetError();
    ASSERT_EQ(HUX_JoystickNumAxes(joystick), 2);
    ASSERT_EQ(HUX_JoystickNumHats(joystick), 1);
    ASSERT_EQ(HUX_JoystickNumButtons(joystick), 10);
    /* The open read them: no update is needed. */
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), c.x_at_open);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 1), c.y_at_open);
    int16_t initial = 0;
    EXPECT_TRUE(HUX_JoystickGetAxisInitialState(joystick, 0, &initial));
    EXPECT_EQ(initial, c.x_at_open) << "the resting value";
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 1), 1);
    EXPECT_EQ(HUX_JoystickGetHat(joystick, 0), HUX_HAT_RIGHT);
    for (int i = 0; i < 100; ++i) Pump();
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), c.x_at_open) << "and it stays";
    TakeAll();

    /* Changes, then far more records than the kernel keeps for a reader:
       the changes are lost with the records and come back by the resync. */
    pad.Emit(EV_ABS, ABS_X, 255);
    pad.Emit(EV_ABS, ABS_HAT0X, 0);
    pad.Emit(EV_KEY, BTN_EAST, 0);
    pad.Sync();
    const int presses = 500;
    for (int i = 0; i < presses; ++i) {
        pad.Emit(EV_KEY, BTN_SOUTH, 1);
        pad.Sync();
        pad.Emit(EV_KEY, BTN_SOUTH, 0);
        pad.Sync();
    }
    int seen = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const HUX_Event &e : TakeAll()) seen += e.type == HUX_JOYBUTTONDOWN && e.joybutton.button == 0;
            return HUX_JoystickGetAxis(joystick, 0) == 32767;
        },
        Pump, hux_test::DEVICE_WAIT_MS));
    EXPECT_LT(seen, presses) << "records were lost";
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 1), 0);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 0), 0);
    EXPECT_EQ(HUX_JoystickGetHat(joystick, 0), HUX_HAT_CENTERED);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 1), c.y_at_open);
    HUX_JoystickClose(joystick);
    HUX_Quit();
}

/* joydev scales 0..255 itself: 128 is 258 there. */
INSTANTIATE_TEST_SUITE_P(Modes, GuestJoystickRest, ::testing::Values(RestCase{false, 128, 32}, RestCase{true, 258, 0}),
                         [](const ::testing::TestParamInfo<RestCase> &rest) {
                             return std::string(rest.param.classic ? "Joydev" : "Event");
                         });

TEST(GuestJoystickScan, FirstScanFollowsTheJoydevNumbering)
{
    WaitUdevSettled();
    UinputDesc a = UinputDesc::Gamepad(), b = UinputDesc::Gamepad();
    a.name = "HUX Pad A";
    b.name = "HUX Pad B";
    UinputDevice pad_a(a), pad_b(b);
    ASSERT_TRUE(pad_a.ok() && pad_b.ok());
    ASSERT_TRUE(WaitFor([&] { return !pad_a.JsNode().empty() && !pad_b.JsNode().empty(); }, [] {}));
    /* The first scan reads udev's view of the nodes. */
    ASSERT_TRUE(WaitFor(
        [&] {
            return hux_test::UdevListsJoystick(pad_a.EventNode()) && hux_test::UdevListsJoystick(pad_b.EventNode());
        },
        [] {}, hux_test::DEVICE_WAIT_MS));
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0);
    const int ia = IndexOf(pad_a.EventNode()), ib = IndexOf(pad_b.EventNode());
    ASSERT_GE(ia, 0);
    ASSERT_GE(ib, 0);
    EXPECT_EQ(ia < ib, pad_a.JsNode() < pad_b.JsNode());
    HUX_Quit();
}

TEST(GuestJoystickMapping, FromTheCodesOfRealPads)
{
    WaitUdevSettled();
    UinputDesc plain = UinputDesc::Gamepad(), sony = UinputDesc::Gamepad();
    plain.name = "HUX Plain Pad";
    sony.name = "HUX Sony Pad";
    sony.vendor = 0x054C;
    sony.product = 0x0FFF;
    UinputDevice plain_pad(plain), sony_pad(sony);
    ASSERT_TRUE(plain_pad.ok() && sony_pad.ok());
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0);
    int ip = -1, is = -1;
    ASSERT_TRUE(WaitFor(
        [&] { return (ip = IndexOf(plain_pad.EventNode())) >= 0 && (is = IndexOf(sony_pad.EventNode())) >= 0; }, Pump));

    /* Buttons in code order: south 0, east 1, north 2, west 3, ... */
    HUX_GamepadMapping p, s;
    HUX_zero(p);
    HUX_zero(s);
    ASSERT_TRUE(HUX_PrivateJoystickGetAutoGamepadMapping(ip, &p));
    ASSERT_TRUE(HUX_PrivateJoystickGetAutoGamepadMapping(is, &s));
    EXPECT_EQ(p.x.target, 2);
    EXPECT_EQ(p.y.target, 3);
    EXPECT_EQ(s.x.target, 3) << "west and north the other way round";
    EXPECT_EQ(s.y.target, 2);
    for (const HUX_GamepadMapping *m : {&p, &s}) {
        EXPECT_EQ(m->a.kind, EMappingKind_Button);
        EXPECT_EQ(m->dpup.kind, EMappingKind_Hat);
        EXPECT_EQ(m->dpup.target, 0x01);
        EXPECT_EQ(m->lefttrigger.kind, EMappingKind_Axis);
        EXPECT_EQ(m->lefttrigger.target, 2);
        EXPECT_EQ(m->rightx.target, 3);
    }
    HUX_Quit();
}

TEST(GuestJoystickRumble, AsTheDeviceSeesIt)
{
    WaitUdevSettled();
    UinputDesc desc = UinputDesc::Gamepad();
    desc.ff = {FF_RUMBLE};
    UinputDevice pad(desc);
    ASSERT_TRUE(pad.ok());
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0);
    int index = -1;
    ASSERT_TRUE(WaitFor([&] { return (index = IndexOf(pad.EventNode())) >= 0; }, Pump));
    HUX_Joystick *joystick = HUX_JoystickOpen(index);
    ASSERT_TRUE(joystick);
    EXPECT_TRUE(HUX_JoystickHasRumble(joystick));

    ASSERT_EQ(HUX_JoystickRumble(joystick, 0x4000, 0x8000, 300), 0) << HUX_GetError();
    ASSERT_TRUE(pad.WaitFF([](const hux_test::UinputFF &ff) { return !ff.played.empty(); }));
    hux_test::UinputFF ff = pad.FF();
    ASSERT_EQ(ff.uploads.size(), 1u);
    const ff_effect e = ff.uploads[0];
    EXPECT_EQ(e.type, FF_RUMBLE);
    EXPECT_EQ(e.u.rumble.strong_magnitude, 0x4000);
    EXPECT_EQ(e.u.rumble.weak_magnitude, 0x8000);
    EXPECT_EQ(e.replay.length, 0xFFFF);
    EXPECT_EQ(ff.played[0], std::make_pair((int)e.id, 1));

    /* When the duration runs out, the core sends the motors at rest. */
    EXPECT_TRUE(WaitFor([&] { return pad.FF().uploads.size() >= 2; }, Pump, hux_test::DEVICE_WAIT_MS));
    ff = pad.FF();
    EXPECT_EQ(ff.uploads[1].id, e.id);
    EXPECT_EQ(ff.uploads[1].u.rumble.strong_magnitude, 0);

    HUX_JoystickClose(joystick);
    EXPECT_TRUE(pad.WaitFF([&](const hux_test::UinputFF &f) { return !f.erased.empty(); }));
    EXPECT_EQ(pad.FF().erased[0], e.id);
    HUX_Quit();
}

}  // namespace
