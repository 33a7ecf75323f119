// The exported HID calls over a scripted platform layer: the counted start,
// device lists copied into the library's memory, handles and their checks,
// and the error texts.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "hux_fakehid.h"
#include "hux_alloc_check.h"
#include "hux_memory_hooks.h"

namespace {

using hux_test::CountingAllocator;
using hux_test::FakeHID;
using hux_test::FakeHidDevice;
using hux_test::HidCall;
using hux_test::Report;

// Drives the exported HID calls against FakeHID, a scripted platform layer that counts starts,
// stops, opens and live lists and logs the reports sent to its devices. Tests add fake devices,
// call the library as a program would, and then compare results, error texts and those counts.
// Some calls start the layer by themselves, so TearDown exits until stops match starts before it
// checks that one more exit is harmless and that no platform list is left.
class HidFront : public ::testing::Test {
protected:
    void TearDown() override
    {
        while (fake.starts > fake.stops) HUX_hid_exit();
        EXPECT_EQ(HUX_hid_exit(), 0) << "an extra exit changes nothing";
        EXPECT_EQ(fake.live_lists, 0);
        HUX_Quit();
    }
    FakeHID fake;
};

TEST_F(HidFront, StartsAreCounted)
{
    // The second init only raises the count, so the platform starts once and stops at the second
    // exit. The third exit finds nothing held and still returns 0.
    EXPECT_EQ(HUX_hid_init(), 0);
    EXPECT_EQ(HUX_hid_init(), 0);
    EXPECT_EQ(fake.starts, 1);
    EXPECT_EQ(HUX_hid_exit(), 0);
    EXPECT_EQ(fake.stops, 0) << "one start is still held";
    EXPECT_EQ(HUX_hid_exit(), 0);
    EXPECT_EQ(fake.stops, 1);
    EXPECT_EQ(HUX_hid_exit(), 0);
    EXPECT_EQ(fake.stops, 1);

    // The count is back at zero, so each call below has to try a start of its own and fails with
    // it. A failed start is not counted in starts, which the loop in TearDown relies on.
    fake.start_fails = true;
    EXPECT_EQ(HUX_hid_init(), -1);
    EXPECT_EQ(HUX_hid_device_change_count(), 0u) << "0 only when the layer cannot start";
    EXPECT_EQ(HUX_hid_enumerate(0, 0), nullptr);
    EXPECT_EQ(HUX_hid_open_path("/dev/hidraw0", 0), nullptr);
    EXPECT_EQ(fake.starts, 1);
}

TEST_F(HidFront, TheChangeCountStartsTheLayerAndIsNeverZero)
{
    // No init comes first: asking for the count starts the layer. As 0 is kept for a failed start,
    // a platform count of 0 is reported as 1.
    fake.change_count = 7;
    EXPECT_EQ(HUX_hid_device_change_count(), 7u);
    EXPECT_EQ(fake.starts, 1);
    fake.change_count = 0;
    EXPECT_EQ(HUX_hid_device_change_count(), 1u);
}

TEST_F(HidFront, ListsAreCopiedWithEveryField)
{
    // pad is read again after two more devices are added, so FakeHID must keep its devices where
    // they do not move.
    FakeHidDevice &pad = fake.Add(0x054C, 0x0CE6, L"Wireless Controller");
    pad.serial = L"aa:bb:cc";
    pad.release = 0x0100;
    pad.interface_number = 3;
    pad.usage_page = 1;
    pad.usage = 5;
    FakeHidDevice &bare = fake.Add(0x045E, 0x028E);
    // Missing strings must arrive as NULL in the copy, not as empty strings.
    bare.null_strings = true;
    fake.Add(0x045E, 0x0B13);

    HUX_hid_device_info *list = HUX_hid_enumerate(0, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(fake.live_lists, 0) << "the platform's list is freed at once";
    EXPECT_STREQ(list->path, pad.path.c_str());
    EXPECT_EQ(list->vendor_id, 0x054C);
    EXPECT_EQ(list->product_id, 0x0CE6);
    EXPECT_STREQ(list->serial_number, L"aa:bb:cc");
    EXPECT_EQ(list->release_number, 0x0100);
    EXPECT_STREQ(list->manufacturer_string, L"HUX");
    EXPECT_STREQ(list->product_string, L"Wireless Controller");
    EXPECT_EQ(list->interface_number, 3);
    EXPECT_EQ(list->usage_page, 1);
    EXPECT_EQ(list->usage, 5);
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->serial_number, nullptr);
    EXPECT_EQ(list->next->product_string, nullptr);
    ASSERT_NE(list->next->next, nullptr);
    EXPECT_EQ(list->next->next->next, nullptr);
    HUX_hid_free_enumeration(list);

    /* Lists outlive the layer. */
    list = HUX_hid_enumerate(0x045E, 0);
    // This gives up the single start made by the first enumeration, so the layer is down while the
    // list is still read and freed.
    HUX_hid_exit();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->product_id, 0x028E);
    EXPECT_EQ(list->next->product_id, 0x0B13);
    HUX_hid_free_enumeration(list);
}

TEST_F(HidFront, AnEmptyListLeavesTheErrorText)
{
    fake.Add(0x054C, 0x0CE6);
    // Finding nothing is not an error, so the old text must survive. NULL alone does not tell an
    // empty result from a failed one; a caller who needs to know clears the error first and looks
    // at the text.
    HUX_SetError("earlier");
    EXPECT_EQ(HUX_hid_enumerate(0x1234, 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "earlier");
}

TEST_F(HidFront, ACopyThatRunsOutOfMemoryLeaksNothing)
{
    fake.Add(0x054C, 0x0CE6).serial = L"s1";
    fake.Add(0x054C, 0x09CC).serial = L"s2";
    // Starting the layer beforehand keeps the allocations of the start out of the budget.
    ASSERT_EQ(HUX_hid_init(), 0);
    int budget = 0;
    // Each round allows one more allocation than the last, so each allocation of the copy gets its
    // turn to fail. With budget 9 the tenth, and last, is refused, and the nine blocks already
    // made must be freed; budget 10 is the first to give a list.
    for (;; ++budget) {
        HUX_ClearError();
        CountingAllocator allocator(budget);
        ASSERT_TRUE(allocator.installed());
        HUX_hid_device_info *list = HUX_hid_enumerate(0, 0);
        if (list) {
            EXPECT_NE(list->next, nullptr) << "a list is whole or none";
            HUX_hid_free_enumeration(list);
            EXPECT_EQ(allocator.live_blocks(), 0);
            break;
        }
        EXPECT_STREQ(HUX_GetError(), "Out of memory") << "budget " << budget;
        EXPECT_EQ(allocator.live_blocks(), 0) << "budget " << budget;
    }
    EXPECT_EQ(budget, 10) << "two nodes of a path, three strings and the node each";
}

TEST_F(HidFront, HandlesAreCheckedAndForwarded)
{
    FakeHidDevice &pad = fake.Add(0x1234, 0x5678, L"Pad");
    pad.serial = L"SN1";
    // Keyed by report id: the 0x12 in the first byte of the caller's buffer picks this answer, and
    // the result 3 counts the id and two data bytes.
    pad.feature_answers[0x12] = {0x12, 0xAB, 0xCD};

    HUX_hid_device *dev = HUX_hid_open(0x1234, 0x5678, L"SN1");
    ASSERT_NE(dev, nullptr);
    const unsigned char out[] = {0x01, 0x02};
    EXPECT_EQ(HUX_hid_write(dev, out, sizeof(out)), 2);
    EXPECT_EQ(HUX_hid_send_feature_report(dev, out, sizeof(out)), 2);
    unsigned char feature[8] = {0x12};
    EXPECT_EQ(HUX_hid_get_feature_report(dev, feature, sizeof(feature)), 3);
    EXPECT_EQ(feature[1], 0xAB);
    // The feature report carried the same bytes but is logged under another call, so a single
    // write is expected here.
    EXPECT_EQ(pad.Logged(HidCall::Write), std::vector<Report>{Report(out, out + 2)});

    pad.Input({9, 8, 7});
    unsigned char in[8];
    EXPECT_EQ(HUX_hid_read_timeout(dev, in, sizeof(in), 0), 3);
    EXPECT_EQ(HUX_hid_read(dev, in, sizeof(in)), 0) << "no report";
    EXPECT_EQ(HUX_hid_set_nonblocking(dev, 1), 0);

    wchar_t text[4];
    // "Pad" and its ending zero fill the four places exactly. With room for three, "SN1" is cut to
    // "SN" and the call still succeeds.
    EXPECT_EQ(HUX_hid_get_product_string(dev, text, 4), 0);
    EXPECT_STREQ(text, L"Pad");
    EXPECT_EQ(HUX_hid_get_serial_number_string(dev, text, 3), 0);
    EXPECT_STREQ(text, L"SN");

    // The old text must be replaced here, as this failure comes from the platform and brings its
    // own message.
    HUX_SetError("earlier");
    EXPECT_EQ(HUX_hid_get_indexed_string(dev, 1, text, 4), -1);
    EXPECT_STREQ(HUX_GetError(), "fake device failure") << "the platform's own text";

    HUX_hid_close(dev);
    EXPECT_EQ(pad.open_handles, 0);
    // The device exists, but a serial number that does not match rules it out. The next call gives
    // no serial number and fails on the product id.
    EXPECT_EQ(HUX_hid_open(0x1234, 0x5678, L"SN2"), nullptr);
    EXPECT_EQ(HUX_hid_open(0x1234, 0x5679, nullptr), nullptr);
}

// Every call that takes a device, by name.
using DeviceCall = std::function<int(HUX_hid_device *)>;
const std::vector<std::pair<const char *, DeviceCall>> &DeviceCalls()
{
    // Static storage lets the lambdas use these without capturing them, and keeps them alive after
    // the function returns. A new call that takes a device belongs in the table below, so that the
    // invalid-handle test covers it. close has no result of its own, so its entry returns 0.
    static unsigned char byte;
    static wchar_t text[2];
    static const std::vector<std::pair<const char *, DeviceCall>> calls = {
        {"write", [](HUX_hid_device *d) { return HUX_hid_write(d, &byte, 1); }},
        {"read_timeout", [](HUX_hid_device *d) { return HUX_hid_read_timeout(d, &byte, 1, 0); }},
        {"read", [](HUX_hid_device *d) { return HUX_hid_read(d, &byte, 1); }},
        {"set_nonblocking", [](HUX_hid_device *d) { return HUX_hid_set_nonblocking(d, 1); }},
        {"send_feature_report", [](HUX_hid_device *d) { return HUX_hid_send_feature_report(d, &byte, 1); }},
        {"get_feature_report", [](HUX_hid_device *d) { return HUX_hid_get_feature_report(d, &byte, 1); }},
        {"get_manufacturer_string", [](HUX_hid_device *d) { return HUX_hid_get_manufacturer_string(d, text, 2); }},
        {"get_product_string", [](HUX_hid_device *d) { return HUX_hid_get_product_string(d, text, 2); }},
        {"get_serial_number_string", [](HUX_hid_device *d) { return HUX_hid_get_serial_number_string(d, text, 2); }},
        {"get_indexed_string", [](HUX_hid_device *d) { return HUX_hid_get_indexed_string(d, 0, text, 2); }},
        {"close", [](HUX_hid_device *d) { return HUX_hid_close(d), 0; }},
    };
    return calls;
}

// NULL, a closed handle and a pointer the front never made are the same
// invalid device: -1 with its text, nothing read through them, and the
// platform never reached.
TEST_F(HidFront, NullClosedAndForeignHandlesAreInvalidDevices)
{
    FakeHidDevice &pad = fake.Add(0x1234, 0x5678);
    // Opened first, so that the closed handle's memory is not the live one's.
    HUX_hid_device *live = HUX_hid_open_path(pad.path.c_str(), 0);
    ASSERT_NE(live, nullptr);
    HUX_hid_device *closed = HUX_hid_open_path(pad.path.c_str(), 0);
    ASSERT_NE(closed, nullptr);
    HUX_hid_close(closed);
    ASSERT_EQ(pad.open_handles, 1);
    // Aligned, readable memory that could pass for a handle by its address, yet was never handed
    // out by an open.
    alignas(16) unsigned char foreign[64];
    memset(foreign, 0xA5, sizeof(foreign));

    const std::vector<std::pair<const char *, HUX_hid_device *>> handles = {
        {"NULL", nullptr}, {"closed", closed}, {"foreign", (HUX_hid_device *)foreign}};
    for (const auto &[kind, handle] : handles) {
        for (const auto &[call, run] : DeviceCalls()) {
            // Cleared for each call, so that the text must come from that call. For close it is
            // the only sign of a refusal, since its entry returns 0 whatever happens.
            HUX_ClearError();
            const int result = run(handle);
            if (std::string(call) != "close") EXPECT_EQ(result, -1) << call << " with a " << kind << " handle";
            EXPECT_STREQ(HUX_GetError(), "Invalid device") << call << " with a " << kind << " handle";
        }
    }
    EXPECT_TRUE(pad.Log().empty()) << "no invalid handle reached the platform";
    EXPECT_EQ(pad.open_handles, 1);
    EXPECT_EQ(HUX_hid_set_nonblocking(live, 1), 0) << "the live handle still works";
    HUX_hid_close(live);
    EXPECT_EQ(pad.open_handles, 0);
    HUX_hid_ble_scan(HUX_TRUE);
    HUX_hid_ble_scan(HUX_FALSE);
}

// A handle closed while another thread's call runs on it: the call ends
// with its own result, later calls are refused, and the platform's device
// closes once the call is over.
TEST_F(HidFront, ACloseDuringACallWaitsForItsEnd)
{
    FakeHidDevice &pad = fake.Add(0x1234, 0x5678);
    HUX_hid_device *dev = HUX_hid_open_path(pad.path.c_str(), 0);
    ASSERT_NE(dev, nullptr);
    // entered tells the test that the write is inside the platform; resume lets the write finish.
    // A promise can be set once, so the hook allows for a single write.
    std::promise<void> entered, resume;
    std::shared_future<void> resumed = resume.get_future().share();
    pad.on_write = [&] {
        entered.set_value();
        resumed.wait();
    };
    const unsigned char out[] = {0x01, 0x02};
    // The async policy forces a separate thread. A deferred call would not run before
    // written.get(), and the wait for entered would never end.
    std::future<int> written = std::async(std::launch::async, [&] { return HUX_hid_write(dev, out, sizeof(out)); });
    entered.get_future().wait();

    HUX_hid_close(dev);
    EXPECT_EQ(pad.open_handles, 1) << "closed under the running write";
    // The handle is refused as soon as it is closed, although the platform's device is still open.
    // Closing it again must not close the device a second time.
    EXPECT_EQ(HUX_hid_read_timeout(dev, nullptr, 0, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "Invalid device");
    HUX_hid_close(dev);
    // Has to come before written.get(), which waits for the write that is itself waiting for this.
    resume.set_value();
    EXPECT_EQ(written.get(), 2);
    // The device is already closed when the write returns, so the last running call does the
    // closing that HUX_hid_close put off.
    EXPECT_EQ(pad.open_handles, 0);
}

TEST_F(HidFront, AnOpenWithoutAPathIsRefused)
{
    fake.Add(0x1234, 0x5678);
    HUX_ClearError();
    // The path is checked before the layer is started, whereas an open with a path would start it.
    EXPECT_EQ(HUX_hid_open_path(nullptr, 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'path' is invalid");
    EXPECT_EQ(fake.starts, 0) << "the layer is not started for it";
}

TEST_F(HidFront, AFailedOpenAndAHandleWithoutMemory)
{
    FakeHidDevice &pad = fake.Add(0x1234, 0x5678);
    pad.can_open = false;
    HUX_SetError("earlier");
    EXPECT_EQ(HUX_hid_open_path(pad.path.c_str(), 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "earlier") << "no text of its own";

    pad.can_open = true;
    // Started in advance so that the budgets below count only the allocations of the open itself.
    ASSERT_EQ(HUX_hid_init(), 0);
    // With budget 0 the handle cannot be made. With budget 1 the handle exists but the table
    // cannot take it, so the handle must be freed again, as live_blocks shows.
    for (int budget : {0, 1}) {  // the handle, then the table of open handles
        CountingAllocator allocator(budget);
        EXPECT_EQ(HUX_hid_open_path(pad.path.c_str(), 0), nullptr) << "budget " << budget;
        EXPECT_STREQ(HUX_GetError(), "Out of memory");
        EXPECT_EQ(allocator.live_blocks(), 0) << "budget " << budget;
    }
    // One platform open for each budget: the device is opened before memory runs out, so both
    // failures have to close it. The open refused by can_open is not counted.
    EXPECT_EQ(pad.opens, 2);
    EXPECT_EQ(pad.open_handles, 0) << "the platform's device is closed again";
}

}  // namespace
