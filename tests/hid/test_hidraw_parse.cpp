// What the hidraw layer reads out of texts and kernel answers: uevents,
// report descriptors, feature answers of Bluetooth devices, kernel versions,
// the stray byte of old kernels and inotify names.
#include <gtest/gtest.h>

#include <sys/inotify.h>

#include <string>
#include <vector>

#include "HUX_internal.h"
#include "hid/linux/HUX_hidraw_parse.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The parse succeeds when HID_ID, HID_NAME and HID_UNIQ are all there and the id has its three
// parts. A failed parse still hands over the fields it found, so the caller frees the struct
// either way.
TEST(HidrawParse, Uevent)
{
    struct Case {
        const char *text;
        bool ok;
        unsigned bus;
        uint16_t vendor, product;
        const char *name, *uniq;
    };
    // The id is hexadecimal: 0005:0000054C:00000CE6 gives bus 5, vendor 0x054C and product 0x0CE6.
    // An empty HID_UNIQ= counts as present and gives "", while a missing key gives a null pointer
    // and failure.
    const Case cases[] = {
        {"DRIVER=hid-generic\nHID_ID=0005:0000054C:00000CE6\nHID_NAME=Wireless Controller\n"
         "HID_PHYS=11:22\nHID_UNIQ=aa:bb:cc:dd:ee:ff\nMODALIAS=hid:b0005\n",
         true, 5, 0x054C, 0x0CE6, "Wireless Controller", "aa:bb:cc:dd:ee:ff"},
        {"HID_ID=0003:0000046D:0000C52B\nHID_NAME=Receiver\nHID_UNIQ=\n", true, 3, 0x046D, 0xC52B, "Receiver", ""},
        // A value holds everything after the first '='; a repeated key wins.
        {"HID_NAME=a=b\nHID_ID=3:1:2\nHID_UNIQ=x\nHID_NAME=Later", true, 3, 1, 2, "Later", "x"},
        {"HID_ID=0003:0000046D\nHID_NAME=Half\nHID_UNIQ=\n", false, 0, 0, 0, "Half", ""},
        {"HID_ID=0003:0000046D:0000C52B\nHID_UNIQ=u\n", false, 3, 0x046D, 0xC52B, nullptr, "u"},
        {"HID_ID=0003:0000046D:0000C52B\nHID_NAME=n\n", false, 3, 0x046D, 0xC52B, "n", nullptr},
        {"", false, 0, 0, 0, nullptr, nullptr},
        {"no equals sign\n\n=\n", false, 0, 0, 0, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Left uninitialised on purpose of the check: the parser has to set each field itself,
        // also when it fails.
        HUX_hidraw_uevent u;
        EXPECT_EQ(HUX_hidraw_ParseUevent(c.text, &u), c.ok);
        EXPECT_EQ(u.bus, c.bus);
        EXPECT_EQ(u.vendor_id, c.vendor);
        EXPECT_EQ(u.product_id, c.product);
        // EXPECT_STREQ takes null as equal to null alone, so an absent name and an empty one stay
        // distinct.
        EXPECT_STREQ(u.name, c.name);
        EXPECT_STREQ(u.unique_id, c.uniq);
        HUX_hidraw_FreeUevent(&u);
    }
    HUX_hidraw_uevent u;
    EXPECT_FALSE(HUX_hidraw_ParseUevent(nullptr, &u));
    // Freeing works after a null text too, so the parser must have cleared the struct before it
    // returned.
    HUX_hidraw_FreeUevent(&u);
}

TEST(HidrawParse, DescriptorScanFindsReportIdsOnItemBoundaries)
{
    struct Case {
        const char *what;
        Bytes descriptor;
        bool numbered;
    };
    // The low two bits of a short item's first byte give its data size: 0x27 has 4 data bytes and
    // 0x16 has 2, so a 0x85 among them is no item. A long item, 0xFE, is followed by a size byte,
    // a tag and the data: size 2 skips 3 + 2 bytes and lands on 0xC0. Items cut off by the end
    // stop the scan.
    const Case cases[] = {
        {"a gamepad with a report id",
         {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x85, 0x01, 0x05, 0x09, 0x19, 0x01, 0xC0},
         true},
        {"a gamepad without", {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x03, 0x81, 0x02, 0xC0}, false},
        {"0x85 inside a 4-byte item", {0x27, 0x85, 0x85, 0x85, 0x85, 0xC0}, false},
        {"0x85 inside a 2-byte item, then a real one", {0x16, 0x85, 0x85, 0x85, 0x02}, true},
        {"a long item skips its data", {0xFE, 0x02, 0x00, 0x85, 0x85, 0xC0}, false},
        {"a long item, then a report id", {0xFE, 0x01, 0x00, 0x33, 0x85, 0x07}, true},
        {"a long item whose size byte is the last", {0x09, 0x05, 0xFE, 0x85}, false},
        {"a long item at the very end", {0xC0, 0xFE}, false},
        {"empty", {}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HUX_hidraw_UsesNumberedReports(c.descriptor.data(), c.descriptor.size()), c.numbered) << c.what;
    }
}

TEST(HidrawParse, FeatureAnswerRepairHoldsTheIdOnceAndStaysInTheBuffer)
{
    struct Case {
        const char *what;
        Bytes buffer;  // the whole buffer, as the kernel left it
        int n;         // bytes the kernel gave
        Bytes after;
        int result;
    };
    const uint8_t id = 0x83;
    // With the id twice and n = 4, the rest moves down one, the freed fourth byte becomes 0 and
    // the result stays 4. Without the id the bytes move up one and n grows from 3 to 4, unless the
    // buffer is full. For n = 1 the 7 behind it is not looked at.
    const Case cases[] = {
        {"the id twice", {id, id, 1, 2, 9}, 4, {id, 1, 2, 0, 9}, 4},
        {"no id", {1, 2, 3, 9, 9}, 3, {id, 1, 2, 3, 9}, 4},
        {"no id, buffer full: the last byte goes", {1, 2, 3, 4}, 4, {id, 1, 2, 3}, 4},
        {"already right", {id, 1, 2, 3}, 4, {id, 1, 2, 3}, 4},
        {"the id alone", {id, 7}, 1, {id, 7}, 1},
        {"the id twice and nothing else", {id, id}, 2, {id, 0}, 2},
        {"nothing", {id, 5}, 0, {id, 5}, 0},
        {"a failure", {1, 2}, -1, {1, 2}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes buffer = c.buffer;
        EXPECT_EQ(HUX_hidraw_RepairFeatureAnswer(buffer.data(), buffer.size(), c.n, id), c.result);
        // Comparing the whole buffer also catches a write beyond the bytes that belong to the
        // answer.
        EXPECT_EQ(buffer, c.after);
    }
}

TEST(HidrawParse, KernelVersions)
{
    struct Case {
        const char *release;
        int version;
    };
    // One byte each for major, minor and patch: 2.6.33 is 0x020621, as 33 is 0x21. A missing patch
    // counts as 0, but a missing minor makes the version unknown, which is 0.
    const Case cases[] = {
        {"6.1.0-13-amd64", 0x060100},
        {"2.6.33", 0x020621},
        {"2.6.300", 0x0206FF},  // the patch level saturates
        {"5.10", 0x050A00},
        {"4.19-rc1", 0x041300},
        {"6", 0},
        {"", 0},
        {"linux", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HUX_hidraw_ParseKernelVersion(c.release), c.version) << c.release;
    }
}

TEST(HidrawParse, OldKernelsLoseTheStrayByteOfNumberedReports)
{
    struct Case {
        int kernel;
        bool numbered;
        int result;
    };
    // The byte goes on kernels below 2.6.34 when reports are numbered. Version 0 is numerically
    // below that too, yet it means unknown and must keep the report whole.
    const Case cases[] = {
        {0x020621, true, 9},   // 2.6.33
        {0x020622, true, 10},  // 2.6.34
        {0x020621, false, 10},
        {0, true, 10},  // unknown
    };
    for (const Case &c : cases) {
        Bytes report = {0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        EXPECT_EQ(HUX_hidraw_DropStrayByte(report.data(), 10, c.kernel, c.numbered), c.result);
        // After a drop the remaining nine bytes have moved down, so 1 stands first; otherwise 0xEE
        // is still there.
        EXPECT_EQ(report[0], c.result == 9 ? 1 : 0xEE);
    }
    Bytes none = {1};
    EXPECT_EQ(HUX_hidraw_DropStrayByte(none.data(), 0, 0x020621, HUX_TRUE), 0) << "no data stays no data";
}

// Builds one inotify record: the fixed header, then the name filled with zeros up to len. A name
// longer than len would be cut by the resize.
std::string Record(uint32_t mask, const std::string &name, size_t len)
{
    inotify_event e{};
    e.mask = mask;
    e.len = (uint32_t)len;
    std::string record((const char *)&e, sizeof(e));
    record += name;
    record.resize(sizeof(e) + len, '\0');
    return record;
}

TEST(HidrawParse, InotifyNames)
{
    struct Case {
        const char *name;
        bool counts;
    };
    const Case cases[] = {
        {"hidraw12", true}, {"hidraw0", true},   {"hidraw", false}, {"hidraw1a", false},
        {"input5", false},  {"xhidraw1", false}, {"", false},       {"hidraw-1", false},
    };
    std::string buffer;
    int expected = 0;
    for (const Case &c : cases) {
        EXPECT_EQ(HUX_hidraw_IsNodeName(c.name), c.counts) << c.name;
        // Rounds up to a multiple of 4 with room for at least one zero: 8 letters take 12 bytes, 7
        // take 8.
        buffer += Record(IN_CREATE, c.name, (strlen(c.name) + 4) & ~size_t(3));
        expected += c.counts;
    }
    EXPECT_EQ(HUX_hidraw_CountNodeEvents(buffer.data(), buffer.size()), expected);

    /* A name that fills its length without a zero still counts; a record cut
       short ends the walk. */
    const std::string unpadded = Record(IN_DELETE, "hidraw77", 8);
    EXPECT_EQ(HUX_hidraw_CountNodeEvents(unpadded.data(), unpadded.size()), 1);
    const std::string two = Record(IN_DELETE, "hidraw3", 8) + Record(IN_CREATE, "hidraw4", 16);
    // The records take 24 and 32 bytes. One byte short of 56 cuts the second, so the first alone
    // counts; 10 bytes do not even hold the 16-byte header.
    EXPECT_EQ(HUX_hidraw_CountNodeEvents(two.data(), two.size() - 1), 1);
    EXPECT_EQ(HUX_hidraw_CountNodeEvents(two.data(), 10), 0);
}

}  // namespace
