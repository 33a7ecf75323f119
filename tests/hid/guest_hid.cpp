// The hidraw layer on real kernel devices in the QEMU guest: uhid pads (on
// bus 5, as uhid nodes have no USB parent; a bus-3 pad stays unlisted) and
// QEMU's USB keyboard; the ignore hint; reports in and out; strings; and the
// change count under the udev monitor and the inotify watch.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "HUX_internal.h"
#include "hux_uhid.h"
#include "hux_wait_for.h"

namespace {

using hux_test::Bytes;
using hux_test::UhidDesc;
using hux_test::UhidDevice;

// Runs the HID calls against devices the guest kernel really has, and compares the results with
// sysfs and with what the uhid emulator received. A test creates a UhidDevice, waits for its
// hidraw node, then lists or opens it through the library. Nodes and notices turn up some time
// after the call that causes them, so the tests poll with WaitFor instead of checking once.
// GuestHid starts the layer before each test; GuestHidNotice leaves that to the test, because the
// environment variable that picks the watch method has to be set first.
bool WaitFor(const std::function<bool()> &done, int timeout_ms = hux_test::DEVICE_WAIT_MS)
{
    return hux_test::WaitFor(
        done, [] {}, timeout_ms);
}

// The first listed node with these ids, or NULL.
const HUX_hid_device_info *Find(const HUX_hid_device_info *list, uint16_t vendor, uint16_t product)
{
    // The result points into the list and lives no longer than it, so use it before
    // HUX_hid_free_enumeration. An empty (NULL) list gives NULL.
    for (; list; list = list->next) {
        if (list->vendor_id == vendor && list->product_id == product) return list;
    }
    return nullptr;
}

// Asks for the whole vendor (product 0) and picks out the product itself. Each call makes a new
// list, so it can serve as a WaitFor condition, and the answer is taken before the list is freed.
bool Listed(uint16_t vendor, uint16_t product)
{
    HUX_hid_device_info *list = HUX_hid_enumerate(vendor, 0);
    const bool found = Find(list, vendor, product) != nullptr;
    HUX_hid_free_enumeration(list);
    return found;
}

// Reads the first line without its newline, which sysfs adds to the value. A file that cannot be
// opened gives an empty string, the same as an empty attribute.
std::string ReadAttribute(const std::string &path)
{
    std::ifstream in(path);
    std::string value;
    std::getline(in, value);
    return value;
}

// Widens byte by byte without decoding, so it suits ASCII text only.
std::wstring Wide(const std::string &s)
{
    return std::wstring(s.begin(), s.end());
}

class GuestHid : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(HUX_hid_init(), 0) << HUX_GetError(); }
    void TearDown() override
    {
        HUX_hid_exit();
        HUX_Quit();
    }
    // A pad whose node exists.
    void Made(UhidDevice &pad)
    {
        ASSERT_TRUE(pad.ok()) << strerror(errno);
        // The node is looked up again on each poll, and the name stays empty until the kernel has
        // made it.
        ASSERT_TRUE(WaitFor([&] { return !pad.HidrawNode().empty(); })) << "no hidraw node";
    }
};

TEST_F(GuestHid, BluetoothPadsAreListedUsbPadsWithoutAUsbParentAreNot)
{
    UhidDevice bluetooth(UhidDesc{});
    UhidDesc usb_desc;
    // Only the bus and the product differ from the default pad. Both nodes are waited for below,
    // so the missing 0x4856 entry cannot be put down to a node that was late.
    usb_desc.bus = 0x03;
    usb_desc.product = 0x4856;
    UhidDevice usb(usb_desc);
    Made(bluetooth);
    Made(usb);

    HUX_hid_device_info *list = HUX_hid_enumerate(0x1209, 0);
    const HUX_hid_device_info *pad = Find(list, 0x1209, 0x4855);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->path, bluetooth.HidrawNode());
    EXPECT_STREQ(pad->serial_number, L"aa:bb:cc:dd:ee:ff");
    EXPECT_STREQ(pad->manufacturer_string, L"");
    EXPECT_STREQ(pad->product_string, L"HUX Guest HID Pad");
    EXPECT_EQ(pad->release_number, 0);
    EXPECT_EQ(pad->interface_number, -1);
    EXPECT_EQ(Find(list, 0x1209, 0x4856), nullptr) << "bus 3 without a usb_device parent";
    HUX_hid_free_enumeration(list);

    EXPECT_EQ(HUX_hid_enumerate(0x1209, 0x4856), nullptr);
    list = HUX_hid_enumerate(0, 0);
    EXPECT_NE(Find(list, 0x1209, 0x4855), nullptr) << "0 matches every vendor";
    HUX_hid_free_enumeration(list);
}

TEST_F(GuestHid, TheQemuKeyboardIsListedWithItsUsbStrings)
{
    HUX_hid_device_info *list = HUX_hid_enumerate(0x0627, 0x0001);
    ASSERT_NE(list, nullptr) << "QEMU's usb-kbd has no hidraw node";
    const std::string node = list->path;
    ASSERT_EQ(node.rfind("/dev/hidraw", 0), 0u) << node;

    /* The USB device is two levels above the hid device of the node. */
    char resolved[PATH_MAX];
    // substr(5) drops "/dev/", so "/dev/hidraw0" gives "hidraw0". realpath follows the device link
    // before it climbs the two "..", which therefore count from the real hid device and not from
    // the class directory.
    const std::string sys = "/sys/class/hidraw/" + node.substr(5) + "/device/../..";
    ASSERT_NE(realpath(sys.c_str(), resolved), nullptr);
    const std::string usb = resolved;
    EXPECT_STREQ(list->manufacturer_string, Wide(ReadAttribute(usb + "/manufacturer")).c_str());
    EXPECT_STREQ(list->product_string, Wide(ReadAttribute(usb + "/product")).c_str());
    // Without this, a wrong sysfs path would read as empty and could match an empty product
    // string.
    EXPECT_NE(ReadAttribute(usb + "/product"), "");
    // bcdDevice is hexadecimal text without a prefix, hence base 16: "0100" is 256.
    EXPECT_EQ(list->release_number, std::stoi(ReadAttribute(usb + "/bcdDevice"), nullptr, 16));
    EXPECT_EQ(list->interface_number, 0);

    HUX_hid_device *dev = HUX_hid_open_path(list->path, 0);
    ASSERT_NE(dev, nullptr);
    wchar_t text[64];
    EXPECT_EQ(HUX_hid_get_manufacturer_string(dev, text, 64), 0);
    EXPECT_STREQ(text, list->manufacturer_string);
    // The length counts wide characters including the ending zero, so 4 leaves room for three.
    // Cutting the text still counts as success.
    EXPECT_EQ(HUX_hid_get_product_string(dev, text, 4), 0);
    EXPECT_EQ(std::wstring(text), std::wstring(list->product_string).substr(0, 3)) << "cut to fit, with its zero";
    HUX_hid_close(dev);
    HUX_hid_free_enumeration(list);
}

TEST_F(GuestHid, TheIgnoreHintHidesVendorsAndProductsWithoutRegardToCase)
{
    UhidDevice pad(UhidDesc{});
    Made(pad);
    struct Case {
        const char *hint;
        bool listed;
    };
    // Product 0x0000 stands for the vendor's whole range, and entries are separated by commas. A
    // different product or a vendor without a product hides nothing. The hint changes while the
    // layer is running, so it has to be taken up by the next enumeration.
    const Case cases[] = {
        {nullptr, true},          {"0x1209/0x0000", false},
        {"0X1209/0X0000", false}, {"0x057e/0x2009,0x1209/0x4855", false},
        {"0x1209/0x4856", true},  {"0x1209", true},
    };
    for (const Case &c : cases) {
        HUX_SetHint("HUX_HIDAPI_IGNORE_DEVICES", c.hint);
        EXPECT_EQ(Listed(0x1209, 0x4855), c.listed) << (c.hint ? c.hint : "(none)");
    }
    HUX_SetHint("HUX_HIDAPI_IGNORE_DEVICES", nullptr);
}

TEST_F(GuestHid, ReportsReachTheEmulatorAndComeBack)
{
    UhidDesc plain_desc;
    // Gives this pad its own product id, so that opening 0x1209/0x4855 below can only mean the
    // numbered pad.
    plain_desc.product = 0x4857;
    UhidDevice plain(plain_desc);
    UhidDesc numbered_desc;
    numbered_desc.numbered = true;
    UhidDevice numbered(numbered_desc);
    Made(plain);
    Made(numbered);

    HUX_hid_device *a = HUX_hid_open_path(plain.HidrawNode().c_str(), 0);
    HUX_hid_device *b = HUX_hid_open(0x1209, 0x4855, L"aa:bb:cc:dd:ee:ff");
    ASSERT_TRUE(a && b);

    /* Input with and without a report id. */
    unsigned char buffer[64];
    EXPECT_EQ(HUX_hid_read_timeout(a, buffer, sizeof(buffer), 0), 0) << "nothing yet";
    // This pad has no report ids, so 0x05 is plain data and three bytes come back. For the
    // numbered pad the leading 0x01 is the id, and it stays in front of the data.
    ASSERT_TRUE(plain.Input({0x05, 0x10, 0x20}));
    ASSERT_EQ(HUX_hid_read_timeout(a, buffer, sizeof(buffer), 2000), 3);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{0x05, 0x10, 0x20}));
    ASSERT_TRUE(numbered.Input({0x01, 0x06, 0x30, 0x40}));
    ASSERT_EQ(HUX_hid_read_timeout(b, buffer, sizeof(buffer), 2000), 4);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x01, 0x06, 0x30, 0x40}));

    /* Output and feature reports reach the emulator. */
    const unsigned char output[] = {0x10, 0xAA, 0xBB};
    EXPECT_EQ(HUX_hid_write(b, output, sizeof(output)), 3);
    const unsigned char feature[] = {0x20, 1, 2, 3, 4};
    EXPECT_EQ(HUX_hid_send_feature_report(b, feature, sizeof(feature)), 5);
    // Waits until both reports have been noted before copying them; they are then compared in the
    // order they were sent.
    ASSERT_TRUE(WaitFor([&] { return numbered.Received().size() == 2; }));
    const std::vector<hux_test::UhidReceived> received = numbered.Received();
    EXPECT_EQ(received[0].type, UHID_OUTPUT);
    EXPECT_EQ(received[0].data, Bytes(output, output + 3));
    EXPECT_EQ(received[1].type, UHID_SET_REPORT);
    EXPECT_EQ(received[1].data, Bytes(feature, feature + 5));

    // The answer is set before it is asked for. The first byte of the caller's buffer names the
    // wanted report, and the result 5 counts that id and four data bytes. Report 0x21 was given no
    // answer, so asking for it fails.
    numbered.Answer(0x20, {0x20, 9, 8, 7, 6});
    unsigned char answer[16] = {0x20};
    EXPECT_EQ(HUX_hid_get_feature_report(b, answer, sizeof(answer)), 5);
    EXPECT_EQ(Bytes(answer, answer + 5), (Bytes{0x20, 9, 8, 7, 6}));
    unsigned char refused[16] = {0x21};
    EXPECT_EQ(HUX_hid_get_feature_report(b, refused, sizeof(refused)), -1);

    /* Strings of a Bluetooth device come from its uevent. */
    wchar_t text[32];
    EXPECT_EQ(HUX_hid_get_serial_number_string(b, text, 32), 0);
    // The open handle gives the serial number without colons, while the device list shows the same
    // address with them.
    EXPECT_STREQ(text, L"aabbccddeeff");
    EXPECT_EQ(HUX_hid_get_manufacturer_string(b, text, 32), 0);
    EXPECT_STREQ(text, L"");
    EXPECT_EQ(HUX_hid_get_product_string(b, text, 32), 0);
    EXPECT_STREQ(text, L"HUX Guest HID Pad");
    EXPECT_EQ(HUX_hid_get_indexed_string(b, 1, text, 32), -1);

    /* A destroyed device reads -1. */
    numbered.Destroy();
    // The handle outlives the device: reads on it fail, but it still has to be closed.
    EXPECT_EQ(HUX_hid_read_timeout(b, buffer, sizeof(buffer), 1000), -1);
    HUX_hid_close(a);
    HUX_hid_close(b);
}

// The parameter is true for inotify and false for udev. There is no SetUp, since HUX_hid_init must
// come after the variable is set. TearDown unsets it after the exit, so that the next test starts
// without it.
class GuestHidNotice : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override
    {
        HUX_hid_exit();
        unsetenv("HUX_HIDAPI_JOYSTICK_DISABLE_UDEV");
        HUX_Quit();
    }
};

TEST_P(GuestHidNotice, TheChangeCountMovesOnCreateAndDestroy)
{
    if (GetParam()) setenv("HUX_HIDAPI_JOYSTICK_DISABLE_UDEV", "0", 1);  // any value selects inotify
    ASSERT_EQ(HUX_hid_init(), 0);
    const uint32_t start = HUX_hid_device_change_count();
    EXPECT_GE(start, 1u);

    UhidDevice pad(UhidDesc{});
    ASSERT_TRUE(pad.ok());
    ASSERT_TRUE(WaitFor([&] { return HUX_hid_device_change_count() != start; }, 2500)) << "not seen arriving";
    // A notice can come before the pad can be enumerated, so the moved count alone does not prove
    // the arrival.
    ASSERT_TRUE(WaitFor([&] { return Listed(0x1209, 0x4855); }));
    // The arrival's later notices (the nodes udev adds after the hidraw
    // node, the node's permissions) are counted before the leaving is: the
    // count is taken once it has rested for a quiet window of 300 ms.
    uint32_t arrived = HUX_hid_device_change_count();
    auto quiet_since = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] {
        const uint32_t count = HUX_hid_device_change_count();
        // Any new count restarts the window: a change seen after 250 ms puts the earliest end at
        // 550 ms.
        if (count != arrived) {
            arrived = count;
            quiet_since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - quiet_since >= std::chrono::milliseconds(300);
    }));
    // The count has rested by now, so a value other than arrived is taken as the leaving.
    pad.Destroy();
    EXPECT_TRUE(WaitFor([&] { return HUX_hid_device_change_count() != arrived; }, 2500)) << "not seen leaving";
}

INSTANTIATE_TEST_SUITE_P(Methods, GuestHidNotice, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Inotify" : "Udev"; });

}  // namespace
