// The udev layer over libudev functions that the test program defines
// itself: its reference count, the classes it reports, hot-plug notices,
// product information and its failures.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "HUX_internal.h"
#include "core/linux/HUX_udev.h"
#include "hux_alloc_check.h"
#include "hux_memory_hooks.h"
#define HUX_FAKE_UDEV_FUNCTIONS /* defined here, once */
#include "hux_fake_udev.h"

namespace {

using hux_test::FakeKernel;
using hux_test::FakeNode;
using hux_test::FakeUdev;

using Notice = std::tuple<int, int, std::string>;
// Collects what the udev layer reports, so that tests can compare whole sequences of notices. The
// fixture joins a fake kernel, which holds the device nodes, to fake libudev functions that the
// layer calls in place of the real ones. A test adds nodes, starts the layer, subscribes Record
// and then scans or polls; Record appends to this list. The layer's state is global, so every test
// must end with it stopped, which TearDown enforces before it checks that the fake objects were
// released.
std::vector<Notice> notices;

// The callback takes no context pointer, so it writes to a global. The path is copied into a
// string, so a notice does not depend on the caller's buffer.
void Record(HUX_UDEV_deviceevent type, int devclass, const char *path)
{
    notices.emplace_back(type, devclass, path);
}

class UdevTest : public ::testing::Test {
protected:
    void SetUp() override { notices.clear(); }
    // A failed ASSERT can leave a test with references still held, so the loop quits until the
    // state is gone; otherwise the next test would start with a running layer.
    void TearDown() override
    {
        while (HUX_UDEV_GetState()) HUX_UDEV_Quit();
        // Hints outlive the layer, and one left set would change the classes in later tests.
        HUX_ClearHints();
        EXPECT_EQ(udev.devices, 0) << "devices not released";
        EXPECT_EQ(udev.enumerations, 0);
        EXPECT_EQ(udev.contexts, 0);
        EXPECT_EQ(udev.monitors, 0);
    }
    // Starts, subscribes and scans, as the holders do.
    std::vector<Notice> Scan()
    {
        EXPECT_EQ(HUX_UDEV_Init(), 0) << HUX_GetError();
        EXPECT_EQ(HUX_UDEV_AddCallback(Record), 1);
        // Drops anything reported while starting or subscribing, so that the result holds the
        // notices of the scan alone. The layer keeps running afterwards.
        notices.clear();
        HUX_UDEV_Scan();
        return notices;
    }
    // Returns the node itself, so a test can still change its path, subsystem or attributes before
    // the scan reads them.
    FakeNode &Node(const std::string &name, std::initializer_list<std::pair<const char *, const char *>> props)
    {
        FakeNode &n = kernel.Add(name);
        for (auto &p : props) n.properties[p.first] = p.second;
        return n;
    }

    // Must be declared before udev, which is built from it: members are constructed in this order
    // and destroyed in reverse.
    FakeKernel kernel;
    FakeUdev udev{kernel};
};

TEST_F(UdevTest, ReferenceCountAndFunctionsFromTheProcess)
{
    ASSERT_EQ(HUX_UDEV_Init(), 0) << HUX_GetError();
    ASSERT_EQ(HUX_UDEV_Init(), 0);
    ASSERT_TRUE(HUX_UDEV_GetState());
    EXPECT_EQ(HUX_UDEV_GetState()->ref_count, 2);
    EXPECT_EQ(HUX_UDEV_GetState()->udev_handle, nullptr) << "the functions are in the process";
    // The second start only raised the count; it made no second context.
    EXPECT_EQ(udev.contexts, 1);

    HUX_UDEV_Quit();
    EXPECT_TRUE(HUX_UDEV_GetState());
    HUX_UDEV_Quit();
    EXPECT_FALSE(HUX_UDEV_GetState());
    EXPECT_EQ(udev.contexts, 0);
    HUX_UDEV_Quit(); /* harmless while stopped */
    // These calls must do nothing after the last quit, and above all must not start the layer
    // again, as the last check shows.
    HUX_UDEV_Scan();
    HUX_UDEV_Poll();
    HUX_UDEV_DelCallback(Record);
    EXPECT_FALSE(HUX_UDEV_GetState());
}

TEST_F(UdevTest, ClassesFromProperties)
{
    Node("event0", {{"ID_INPUT_KEY", "1"}, {"ID_INPUT_KEYBOARD", "1"}});
    // A property of "0" counts as absent, so event1 is a joystick only.
    Node("event1", {{"ID_INPUT_JOYSTICK", "1"}, {"ID_INPUT_MOUSE", "0"}});
    Node("event2", {{"ID_INPUT_MOUSE", "1"}, {"ID_INPUT_TOUCHSCREEN", "1"}});
    Node("event3", {{"ID_INPUT_ACCELEROMETER", "1"}});
    Node("event4", {{"ID_CLASS", "joystick"}});
    Node("event5", {{"ID_CLASS", "kbd"}});
    Node("event6", {{"ID_CLASS", "mouse"}});
    // An ID_CLASS that is not recognised gives no notice at all, so event7 is missing from the
    // expected list.
    Node("event7", {{"ID_CLASS", "speaker"}});
    FakeNode &sound = Node("controlC0", {});
    // This node has no properties: its class comes from the subsystem.
    sound.subsystem = "sound";
    sound.path = "/dev/snd/controlC0";

    const std::vector<Notice> expected = {
        {HUX_UDEV_DEVICEADDED, HUX_UDEV_DEVICE_KEYBOARD, "/dev/input/event0"},
        {HUX_UDEV_DEVICEADDED, HUX_UDEV_DEVICE_JOYSTICK, "/dev/input/event1"},
        {HUX_UDEV_DEVICEADDED, HUX_UDEV_DEVICE_MOUSE | HUX_UDEV_DEVICE_TOUCHSCREEN, "/dev/input/event2"},
        {HUX_UDEV_DEVICEADDED, HUX_UDEV_DEVICE_JOYSTICK, "/dev/input/event3"},
        {HUX_UDEV_DEVICEADDED, HUX_UDEV_DEVICE_JOYSTICK, "/dev/input/event4"},
        {HUX_UDEV_DEVICEADDED, HUX_UDEV_DEVICE_KEYBOARD, "/dev/input/event5"},
        {HUX_UDEV_DEVICEADDED, HUX_UDEV_DEVICE_MOUSE, "/dev/input/event6"},
        {HUX_UDEV_DEVICEADDED, HUX_UDEV_DEVICE_SOUND, "/dev/snd/controlC0"},
    };
    EXPECT_EQ(Scan(), expected);
}

TEST_F(UdevTest, ClassesFromCapabilitiesOfTheNearestInputParent)
{
    /* Touchscreen: BTN_TOUCH is bit 10 of key word 5, the sixth from the right. */
    FakeNode &parent = udev.AddParent("/sys/devices/virtual/input/input100");
    // The words are hexadecimal. ev b sets bits 0, 1 and 3 (EV_SYN, EV_KEY, EV_ABS), abs 3 sets
    // ABS_X and ABS_Y, and 400 is bit 10 of word 5, so 5 * 64 + 10 = 330, BTN_TOUCH.
    parent.sysattrs = {{"capabilities/ev", "b"},
                       {"capabilities/abs", "3"},
                       {"capabilities/key", "400 0 0 0 0 0"},
                       {"capabilities/rel", "0"}};
    // The node has no attributes of its own, so the guess must read those of the parent.
    Node("event0", {}).parent_syspath = parent.syspath;

    /* Keyboard: the usual event-type word, keys in word 0 of three. */
    FakeNode &keyboard = Node("event1", {});
    // The rightmost word is word 0: fffffffe sets bits 1 to 31, from KEY_ESC to KEY_S. Bit 0 is
    // KEY_RESERVED and stays clear.
    keyboard.sysattrs = {{"capabilities/ev", "120013"}, {"capabilities/key", "1 0 fffffffe"}};

    /* An accelerometer told not to be a joystick falls through to the guess. */
    FakeNode &accel = Node("event2", {{"ID_INPUT_ACCELEROMETER", "1"}});
    // ev 9 is EV_SYN and EV_ABS without EV_KEY, and abs 7 is X, Y and Z: three axes and no keys
    // make an accelerometer.
    accel.sysattrs = {{"capabilities/ev", "9"}, {"capabilities/abs", "7"}};

    /* Nothing known anywhere: reported with class 0. */
    Node("event3", {});

    // Must come before the scan; without it event2 would be reported as a joystick, as in
    // ClassesFromProperties.
    HUX_SetHint("HUX_ACCELEROMETER_AS_JOYSTICK", "0");
    const std::vector<Notice> expected = {
        {HUX_UDEV_DEVICEADDED, HUX_UDEV_DEVICE_TOUCHSCREEN, "/dev/input/event0"},
        {HUX_UDEV_DEVICEADDED, HUX_UDEV_DEVICE_KEYBOARD, "/dev/input/event1"},
        {HUX_UDEV_DEVICEADDED, HUX_UDEV_DEVICE_ACCELEROMETER, "/dev/input/event2"},
        {HUX_UDEV_DEVICEADDED, 0, "/dev/input/event3"},
    };
    EXPECT_EQ(Scan(), expected);
}

TEST_F(UdevTest, HotPlugNotices)
{
    FakeNode &pad = kernel.AddGamepad("event4");
    Scan();
    notices.clear();

    // One poll must drain all three events in order. "change" gives no notice, and the removal
    // still carries the joystick class.
    udev.Notify("change", pad);
    udev.Notify("remove", pad);
    udev.Notify("add", pad);
    HUX_UDEV_Poll();
    const std::vector<Notice> expected = {
        {HUX_UDEV_DEVICEREMOVED, HUX_UDEV_DEVICE_JOYSTICK, "/dev/input/event4"},
        {HUX_UDEV_DEVICEADDED, HUX_UDEV_DEVICE_JOYSTICK, "/dev/input/event4"},
    };
    EXPECT_EQ(notices, expected);
    notices.clear();
    // Events are consumed by the first poll, so a second one repeats nothing.
    HUX_UDEV_Poll();
    EXPECT_TRUE(notices.empty());
}

TEST_F(UdevTest, SubscribersInOrderAndRemovedByFunction)
{
    // Only a lambda without captures converts to a plain callback pointer, so the list it writes
    // to must be static. It is cleared because it survives a repeated run of the test.
    static std::vector<int> calls;
    calls.clear();
    auto first = [](HUX_UDEV_deviceevent, int, const char *) { calls.push_back(1); };
    auto second = [](HUX_UDEV_deviceevent, int, const char *) { calls.push_back(2); };
    kernel.AddGamepad("event0");
    ASSERT_EQ(HUX_UDEV_Init(), 0);
    ASSERT_EQ(HUX_UDEV_AddCallback(first), 1);
    ASSERT_EQ(HUX_UDEV_AddCallback(second), 1);
    // The same function may subscribe twice and is then called twice, each time at its own place.
    ASSERT_EQ(HUX_UDEV_AddCallback(first), 1);
    HUX_UDEV_Scan();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));

    calls.clear();
    // The list goes from 1, 2, 1 to 2, 1 and then to 2. The next subscriber must be linked behind
    // 2, which gives 2, 1.
    HUX_UDEV_DelCallback(first); /* only the first of the two */
    HUX_UDEV_DelCallback(first); /* now the last one: the tail moves back */
    ASSERT_EQ(HUX_UDEV_AddCallback(first), 1);
    HUX_UDEV_Scan();
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));
}

TEST_F(UdevTest, FailedEnumerationLeavesTheLayerRunning)
{
    kernel.AddGamepad("event0");
    ASSERT_EQ(HUX_UDEV_Init(), 0);
    ASSERT_EQ(HUX_UDEV_AddCallback(Record), 1);
    // Set after the start, so that only the enumeration fails and not HUX_UDEV_Init.
    udev.fail_enumerate = true;
    HUX_UDEV_Scan();
    EXPECT_TRUE(notices.empty());
    EXPECT_STREQ(HUX_GetError(), "udev_enumerate_new() failed");
    uint16_t vendor = 0, product = 0, version = 0;
    EXPECT_FALSE(HUX_UDEV_GetProductInfo("/dev/input/event0", &vendor, &product, &version));
    ASSERT_TRUE(HUX_UDEV_GetState());
    EXPECT_EQ(HUX_UDEV_GetState()->ref_count, 1);

    udev.fail_enumerate = false;
    HUX_UDEV_Scan();
    // The subscription survived the failed scan: Record was not added again.
    EXPECT_EQ(notices.size(), 1u);
    HUX_UDEV_Quit();
    EXPECT_FALSE(HUX_UDEV_GetState());
}

TEST_F(UdevTest, StartFailuresUndoTheStart)
{
    struct Failure {
        // A pointer to member lets one loop switch each failure flag of the fake on and off.
        bool FakeUdev::*flag;
        const char *text;
    };
    for (const Failure &f : {Failure{&FakeUdev::fail_new, "udev_new() failed"},
                             Failure{&FakeUdev::fail_monitor, "udev_monitor_new_from_netlink() failed"}}) {
        udev.*f.flag = true;
        EXPECT_LT(HUX_UDEV_Init(), 0);
        EXPECT_STREQ(HUX_GetError(), f.text);
        EXPECT_FALSE(HUX_UDEV_GetState());
        // Asking for the symbols tries to start the layer as well, fails the same way and replaces
        // the specific error with a general one. The specific text must therefore be checked
        // first.
        EXPECT_EQ(HUX_UDEV_GetUdevSyms(), nullptr);
        EXPECT_STREQ(HUX_GetError(), "Could not initialize UDEV");
        // In the second case udev_new() had succeeded before the monitor failed, so its context
        // must have been given back.
        EXPECT_EQ(udev.contexts, 0);
        udev.*f.flag = false;
    }
    EXPECT_LT(HUX_UDEV_AddCallback(Record), 0) << "needs a started layer";
}

TEST_F(UdevTest, ProductInfo)
{
    // The values are read as hexadecimal in either letter case: "028E" gives 0x028E.
    Node("event0", {{"ID_VENDOR_ID", "045e"}, {"ID_MODEL_ID", "028E"}, {"ID_REVISION", "0114"}});
    Node("js0", {{"ID_VENDOR_ID", "054c"}});
    uint16_t vendor = 1, product = 2, version = 3;
    EXPECT_FALSE(HUX_UDEV_GetProductInfo("/dev/input/event0", &vendor, &product, &version)) << "stopped";

    ASSERT_EQ(HUX_UDEV_Init(), 0);
    EXPECT_TRUE(HUX_UDEV_GetProductInfo("/dev/input/event0", &vendor, &product, &version));
    EXPECT_EQ(vendor, 0x045E);
    EXPECT_EQ(product, 0x028E);
    EXPECT_EQ(version, 0x0114);

    // The 7s show which outputs are written. One known property, here the vendor, is enough for
    // success.
    vendor = product = version = 7;
    EXPECT_TRUE(HUX_UDEV_GetProductInfo("/dev/input/js0", &vendor, &product, &version));
    EXPECT_EQ(vendor, 0x054C);
    EXPECT_EQ(product, 7) << "a missing property leaves its output";
    EXPECT_EQ(version, 7);
    EXPECT_FALSE(HUX_UDEV_GetProductInfo("/dev/input/event9", &vendor, &product, &version));
}

TEST_F(UdevTest, SymbolsForTheHidLayer)
{
    // No HUX_UDEV_Init comes first: the request starts the layer and holds a reference, and
    // releasing it stops the layer again.
    const HUX_UDEV_Symbols *syms = HUX_UDEV_GetUdevSyms();
    ASSERT_TRUE(syms) << HUX_GetError();
    // Equal addresses prove that the table points to the test program's own functions.
    EXPECT_EQ(syms->udev_new, &udev_new);
    EXPECT_EQ(syms->udev_device_get_devnum, &udev_device_get_devnum);
    HUX_UDEV_ReleaseUdevSyms();
    EXPECT_FALSE(HUX_UDEV_GetState());
}

TEST_F(UdevTest, OutOfMemory)
{
    // Must be in place before the start, whose allocation is to fail; no state may remain
    // afterwards.
    hux_test::CountingAllocator failing(0);
    EXPECT_LT(HUX_UDEV_Init(), 0);
    EXPECT_STREQ(HUX_GetError(), "Out of memory");
    EXPECT_FALSE(HUX_UDEV_GetState());
}

}  // namespace
