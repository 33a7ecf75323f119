// Finding Linux joysticks: the first rescan and its order, the device hint,
// arrivals and departures through udev, inotify and rescans, and the choice
// between them.
#define HUX_FAKE_UDEV_FUNCTIONS /* defined here, once */
#include "hux_linux_joystick_test.h"

#include <fstream>

#include "core/linux/HUX_udev.h"
#include "hux_alloc_check.h"
#include "hux_memory_hooks.h"
#include "hux_test_clock.h"
#include "joystick/linux/HUX_sysjoystick_c.h"

namespace {

using hux_test::FakeNode;
using hux_test::TakeAll;
using PathList = std::vector<std::string>;

// Runs the Linux joystick driver against a fake kernel and a fake udev, and checks which device
// paths are listed, in what order and with which events. A test puts nodes into the fake kernel,
// starts the library with or without udev, then changes the nodes and posts a notice, which takes
// effect at the next HUX_JoystickUpdate. Changing a node and announcing it are separate steps, so
// a test can leave the notice out. TakeAll empties the event queue, so an event count covers only
// what came since the last call.
class Discovery : public hux_test::LinuxJoystickTest { };

TEST_F(Discovery, FirstRescanPutsJoydevNodesFirstInTheirOrder)
{
    kernel.AddGamepad("event1");
    kernel.AddGamepad("event3").joydev_link = "js1";
    kernel.AddGamepad("event0");
    kernel.AddGamepad("event5").joydev_link = "js0";
    kernel.Add("event2").name = "Power Button"; /* no joystick */
    kernel.Find("/dev/input/event2")->Key(KEY_POWER);
    kernel.Add("mouse0");

    StartWithoutUdev();
    // js0 belongs to event5 and js1 to event3, so these two lead in js order. The unlinked event0
    // and event1 follow by number, although event1 was added first.
    EXPECT_EQ(Paths(), (PathList{"/dev/input/event5", "/dev/input/event3", "/dev/input/event0", "/dev/input/event1"}));
    EXPECT_STREQ(HUX_JoystickNameForIndex(0), "Test Pad");
    uint16_t vendor, product, version;
    HUX_GetJoystickGUIDInfo(HUX_JoystickGetDeviceGUID(0), &vendor, &product, &version, NULL);
    EXPECT_EQ(vendor, 0x1234);
    EXPECT_EQ(product, 0x5678);
    EXPECT_EQ(version, 0x0111);
    EXPECT_EQ(HUX_LINUX_JoystickDriver.GetDevicePlayerIndex(0), -1);
    EXPECT_EQ(kernel.open_fds(), 1) << "classification closes what it opens; the inotify watch stays";
}

TEST_F(Discovery, DeviceHintComesFirst)
{
    kernel.AddGamepad("event0");
    kernel.AddGamepad("event8");
    kernel.AddGamepad("event9");
    // The list is split at colons. The empty item between the two colons and the missing /nowhere
    // are skipped, and event9 stays ahead of event8 as written. Both nodes are also found by the
    // scan but must not be listed twice.
    Start({{"HUX_JOYSTICK_DEVICE", "/dev/input/event9::/dev/input/event8:/nowhere"}});
    EXPECT_EQ(Paths(), (PathList{"/dev/input/event9", "/dev/input/event8", "/dev/input/event0"}));
}

TEST_F(Discovery, ClassicModeListsJoydevNodes)
{
    kernel.AddGamepad("event0");
    FakeNode &js = kernel.AddJoydev("js0", {ABS_X}, {BTN_A});
    js.properties = {{"ID_INPUT_JOYSTICK", "1"}, {"ID_VENDOR_ID", "054c"}, {"ID_MODEL_ID", "0268"}};
    /* udev runs already, as the HID layer starts it before this driver. */
    ASSERT_EQ(HUX_UDEV_Init(), 0);
    Start({{"HUX_LINUX_JOYSTICK_CLASSIC", "1"}});
    // event0 is a full gamepad too, but in this mode only the js node may appear.
    EXPECT_EQ(Paths(), (PathList{"/dev/input/js0"}));
    uint16_t vendor, product;
    HUX_GetJoystickGUIDInfo(HUX_JoystickGetDeviceGUID(0), &vendor, &product, NULL, NULL);
    EXPECT_EQ(vendor, 0x054C) << "a joydev node's ids come from udev";
    EXPECT_EQ(product, 0x0268);
    // Gives back the reference taken by this test's own Init, which is separate from the driver's.
    HUX_UDEV_Quit();
}

TEST_F(Discovery, UdevArrivalsAndDepartures)
{
    FakeNode &first = kernel.AddGamepad("event0");
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    // Read the id now: once this device is gone, index 0 belongs to another one.
    const HUX_JoystickID first_id = HUX_JoystickGetDeviceInstanceID(0);
    TakeAll();

    /* udev has classed it: no capability guess in this mode. */
    FakeNode &odd = kernel.Add("event1");
    // This node has no keys or axes, so only the udev property can make it a joystick.
    odd.id = input_id{BUS_USB, 0x1111, 0x2222, 1};
    odd.name = "Odd Stick";
    odd.properties["ID_INPUT_JOYSTICK"] = "1";
    /* A joystick-class node with another name than event<N>. */
    FakeNode &other = kernel.AddGamepad("pad7");
    /* js nodes are not for evdev mode; a known node comes once. */
    FakeNode &js = kernel.AddGamepad("js0");
    // Four notices but two additions: js0 is refused and event0 is already in the list.
    for (FakeNode *n : {&odd, &other, &js, &first}) udev.Notify("add", *n);
    HUX_JoystickUpdate();
    EXPECT_EQ(Paths(), (PathList{"/dev/input/event0", "/dev/input/event1", "/dev/input/pad7"}));
    EXPECT_EQ(Count(TakeAll(), HUX_JOYDEVICEADDED), 2);

    kernel.Unplug(first);
    udev.Notify("remove", first);
    HUX_JoystickUpdate();
    EXPECT_EQ(Paths(), (PathList{"/dev/input/event1", "/dev/input/pad7"}));
    const std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(Count(events, HUX_JOYDEVICEREMOVED), 1);
    // A removal event carries the instance id, not the device index.
    EXPECT_EQ(events[0].joydevice.which, first_id);
}

TEST_F(Discovery, InotifyArrivalsAndDepartures)
{
    StartWithoutUdev();
    EXPECT_EQ(kernel.Watches("/dev/input"), 1);
    FakeNode &pad = kernel.AddGamepad("event7");
    kernel.AddGamepad("js3");
    kernel.Inotify(IN_CREATE, "event7");
    kernel.Inotify(IN_CREATE, "js3");
    // A second notice for the same node, as when its permissions change after creation. It must
    // not add a second entry.
    kernel.Inotify(IN_ATTRIB, "event7");
    HUX_JoystickUpdate();
    EXPECT_EQ(Paths(), (PathList{"/dev/input/event7"}));

    kernel.Unplug(pad);
    kernel.Inotify(IN_DELETE, "event7");
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_NumJoysticks(), 0);
    EXPECT_EQ(Count(TakeAll(), HUX_JOYDEVICEREMOVED), 1);
}

TEST_F(Discovery, RescansEveryThreeSecondsWhenTheDirectoryChanged)
{
    hux_test::TestClock clock;
    // With neither udev nor inotify, rescans are the only way left to find a new node.
    kernel.inotify_fails = true;
    StartWithoutUdev();
    kernel.AddGamepad("event2");
    HUX_JoystickUpdate();
    clock.Advance(2999);
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_NumJoysticks(), 0) << "at most one rescan per 3000 ms";

    // 2999 + 1 = 3000 ms, so this update is the first one allowed to rescan.
    clock.Advance(1);
    HUX_JoystickUpdate();
    EXPECT_EQ(Paths(), (PathList{"/dev/input/event2"}));

    /* A node made within the same second is found only when the time moves. */
    const time_t mtime = kernel.input_dir_mtime;
    kernel.AddGamepad("event3");
    // Undoes any change that adding the node made to the directory time, so the next rescan has
    // nothing to notice.
    kernel.input_dir_mtime = mtime;
    clock.Advance(3000);
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_NumJoysticks(), 1);
    kernel.input_dir_mtime = mtime + 1;
    clock.Advance(3000);
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_NumJoysticks(), 2);
}

TEST_F(Discovery, InASandboxTheFolderIsWatchedInstead)
{
    // The file must exist before Start, because the driver chooses between udev and the folder
    // watch there.
    std::ofstream(root.File(".flatpak-info")) << "[Application]\n";
    Start();
    EXPECT_EQ(kernel.Watches("/dev/input"), 1);
    /* udev may serve the HID layer's listing; the driver does not subscribe. */
    EXPECT_TRUE(!HUX_UDEV_GetState() || !HUX_UDEV_GetState()->first);
    kernel.AddGamepad("event3");
    kernel.Inotify(IN_CREATE, "event3");
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_NumJoysticks(), 1);
}

TEST_F(Discovery, WatchFailureFallsBackToRescans)
{
    // Here inotify itself starts and only adding the watch fails, so there is a descriptor that
    // must not leak.
    kernel.watch_fails = true;
    StartWithoutUdev();
    EXPECT_EQ(kernel.open_fds(), 0) << "the inotify descriptor is closed again";
}

TEST_F(Discovery, FailedReadWithNodeGoneRemovesTheEntryWhileOpen)
{
    FakeNode &pad = kernel.AddGamepad("event0");
    StartWithoutUdev();
    HUX_Joystick *joystick = HUX_JoystickOpen(0);
    ASSERT_TRUE(joystick) << HUX_GetError();
    TakeAll();

    kernel.Unplug(pad); /* and no notice comes */
    // The update reads the open joystick; the read fails and the node is gone, which is enough to
    // drop the entry.
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_NumJoysticks(), 0);
    EXPECT_EQ(Count(TakeAll(), HUX_JOYDEVICEREMOVED), 1);
    EXPECT_FALSE(HUX_JoystickGetAttached(joystick));
    EXPECT_EQ(HUX_JoystickNumButtons(joystick), 11) << "the joystick stays until it is closed";
    // Another update must cope with an open joystick that no longer has a list entry.
    HUX_JoystickUpdate();
    HUX_JoystickClose(joystick);
    EXPECT_EQ(pad.open_fds, 0);
}

TEST_F(Discovery, RemovalByUdevWhileOpen)
{
    FakeNode &pad = kernel.AddGamepad("event0");
    Start();
    HUX_Joystick *joystick = HUX_JoystickOpen(0);
    ASSERT_TRUE(joystick);
    auto *hw = (LINUX_JoystickHWData *)joystick->hwdata;
    ASSERT_TRUE(hw->entry);

    // The node stays in the fake kernel, so it is the notice, not a failed read, that removes the
    // entry.
    udev.Notify("remove", pad);
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_NumJoysticks(), 0);
    EXPECT_EQ(hw->entry, nullptr) << "the record loses its entry";
    HUX_JoystickClose(joystick);
}

TEST_F(Discovery, SteamControllerHooks)
{
    Start();
    const HUX_JoystickGUID guid = HUX_JoystickGetGUIDFromString("03000000de2800000112000001000000");
    HUX_JoystickID id = -1;
    // The callback changes the joystick list, so the test holds the joystick lock around this
    // direct call, and again for the disconnect.
    HUX_LockJoysticks();
    ASSERT_TRUE(LINUX_SteamControllerConnectedCallback("Steam Controller", guid, &id));
    HUX_UnlockJoysticks();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    EXPECT_EQ(HUX_JoystickGetDeviceInstanceID(0), id);
    EXPECT_STREQ(HUX_JoystickPathForIndex(0), "");
    HUX_Joystick *joystick = HUX_JoystickOpen(0);
    ASSERT_TRUE(joystick) << HUX_GetError();
    // No device node stands behind this entry, hence the empty path and nothing to report.
    // Opening, updating and closing must still work.
    EXPECT_EQ(HUX_JoystickNumAxes(joystick) + HUX_JoystickNumButtons(joystick) + HUX_JoystickNumHats(joystick), 0);
    HUX_JoystickUpdate();
    HUX_JoystickClose(joystick);

    HUX_LockJoysticks();
    LINUX_SteamControllerDisconnectedCallback(id);
    HUX_UnlockJoysticks();
    EXPECT_EQ(HUX_NumJoysticks(), 0);
}

TEST_F(Discovery, UdevSubscriptionFailureKeepsOtherHoldersReference)
{
    /* Another holder keeps udev running; the joystick driver's own start
       fails when its subscription finds no memory. */
    ASSERT_EQ(HUX_UDEV_Init(), 0);
    {
        // With a budget of 0 the first allocation fails. The inner scope ends the failure before
        // the checks that follow.
        hux_test::CountingAllocator failing(0);
        HUX_LockJoysticks();
        EXPECT_LT(HUX_LINUX_JoystickDriver.Init(), 0);
        EXPECT_STREQ(HUX_GetError(), "Could not set up joystick <-> udev callback");
        // Quit after a failed Init must not give back a reference the driver does not hold. One
        // release too many would take the count to 0 and clear the state checked below.
        HUX_LINUX_JoystickDriver.Quit();
        HUX_UnlockJoysticks();
    }
    ASSERT_TRUE(HUX_UDEV_GetState()) << "the other holder's reference stays";
    HUX_UDEV_Quit();
    EXPECT_FALSE(HUX_UDEV_GetState());
}

}  // namespace
