// What the HIDAPI core offers to controller drivers: naming, serials,
// USB/Bluetooth pairs, string conversion, value remapping, the protocol
// guess, and the instance bookkeeping of combined devices.
#include "hux_hidapi_test.h"

#include <math.h>

#include "hux_test_clock.h"

namespace {

using hux_test::Count;
using hux_test::FakeHidDevice;
using hux_test::HidapiTest;
using hux_test::TakeAll;
using hux_test::TestClock;

class HidapiContract : public HidapiTest {
protected:
    // As a member the clock is still there when the base's TearDown calls HUX_Quit; it is
    // destroyed afterwards.
    TestClock clock;
};

// A record as the core makes it, outside the list.
struct Record {
    // The core's setters replace name, serial and joysticks with heap blocks, and the destructor
    // frees those three. It leaves children alone, so a test may point that at an array of its
    // own.
    HUX_HIDAPI_Device device{};
    Record()
    {
        device.name = HUX_strdup("Old Name");
        device.guid = HUX_CreateJoystickGUID(HUX_HARDWARE_BUS_USB, 0x1234, 0x5678, 0x0101, device.name,
                                             HUX_JOYSTICK_SIGNATURE_HIDAPI, 0);
    }
    ~Record()
    {
        HUX_free(device.name);
        HUX_free(device.serial);
        HUX_free(device.joysticks);
    }
};

TEST(HidapiNaming, NameProductAndSerial)
{
    Record r;
    const HUX_JoystickGUID before = r.device.guid;
    // Null, an empty text and the present name are no change, and the GUID must stay as it was as
    // well.
    for (const char *same : {(const char *)nullptr, "", "Old Name"}) {
        HIDAPI_SetDeviceName(&r.device, same);
        EXPECT_STREQ(r.device.name, "Old Name");
        EXPECT_EQ(0, memcmp(&r.device.guid, &before, sizeof(before)));
    }
    HIDAPI_SetDeviceName(&r.device, "New Name");
    EXPECT_STREQ(r.device.name, "New Name");
    const uint16_t crc = HUX_crc16(0, "New Name", 8);
    for (int i = 0; i < 16; ++i) {
        // The GUID holds a checksum of the name in bytes 2 and 3, low byte first. A rename
        // rewrites those two and must leave the other fourteen.
        const uint8_t want = i == 2 ? (uint8_t)crc : i == 3 ? (uint8_t)(crc >> 8) : before.data[i];
        EXPECT_EQ(r.device.guid.data[i], want) << "byte " << i;
    }

    HIDAPI_SetDeviceProduct(&r.device, 0xABCD);
    // Low byte first: 0xABCD becomes 0xCD in byte 8 and 0xAB in byte 9.
    EXPECT_EQ(r.device.guid.data[8], 0xCD);
    EXPECT_EQ(r.device.guid.data[9], 0xAB);
    EXPECT_EQ(r.device.product_id, 0) << "only the GUID changes";

    HIDAPI_SetDeviceSerial(&r.device, "");
    EXPECT_EQ(r.device.serial, nullptr);
    HIDAPI_SetDeviceSerial(&r.device, "first");
    EXPECT_STREQ(r.device.serial, "first");
    // Empty and null are ignored rather than taken as a request to clear, so a serial once known
    // is kept until another text replaces it.
    HIDAPI_SetDeviceSerial(&r.device, "");
    HIDAPI_SetDeviceSerial(&r.device, nullptr);
    EXPECT_STREQ(r.device.serial, "first");
    HIDAPI_SetDeviceSerial(&r.device, "second");
    EXPECT_STREQ(r.device.serial, "second");
}

TEST(HidapiValues, ConvertStringRemapAndClamp)
{
    // Wide text becomes UTF-8 that the caller frees: the two non-ASCII letters take 2 and 3 bytes.
    char *text = HIDAPI_ConvertString(L"Pad \u00e9\u20ac");
    EXPECT_STREQ(text, "Pad \xc3\xa9\xe2\x82\xac");
    HUX_free(text);
    EXPECT_EQ(HIDAPI_ConvertString(nullptr), nullptr);

    // Halfway through the range: -32768 + 0.5 * 65535 = -0.5.
    EXPECT_FLOAT_EQ(HIDAPI_RemapVal(0.5f, 0, 1, -32768, 32767), -0.5f);
    EXPECT_EQ(HIDAPI_RemapVal(12.0f, 12.0f, 300.0f, -32768, 32767), -32768.0f);
    EXPECT_EQ(HIDAPI_RemapVal(300.0f, 12.0f, 300.0f, -32768, 32767), 32767.0f);
    EXPECT_FLOAT_EQ(HIDAPI_RemapVal(400.0f, 0, 200.0f, 0, 1), 2.0f) << "no clamping";
    // Equal input bounds would divide by zero, so the value is ignored and the middle returned:
    // (-32768 + 32767) / 2 = -0.5.
    EXPECT_FLOAT_EQ(HIDAPI_RemapVal(7.0f, 5.0f, 5.0f, -32768, 32767), -0.5f) << "an empty range gives the middle";
    EXPECT_FLOAT_EQ(HIDAPI_RemapVal(7.0f, 5.0f, 5.0f, 0, 100), 50.0f);

    // The fraction is cut towards zero, so -1.9 gives -1, and values out of range stop at the
    // ends. NaN needs its own answer, 0, because it fails every ordered comparison and converting
    // it to an integer is undefined.
    const std::pair<float, int> clamps[] = {
        {0.0f, 0},       {1.9f, 1},         {-1.9f, -1},         {32767.4f, 32767}, {1e9f, 32767},
        {-1e9f, -32768}, {INFINITY, 32767}, {-INFINITY, -32768}, {NAN, 0},
    };
    for (const auto &[value, want] : clamps) EXPECT_EQ(HIDAPI_ClampToS16(value), want) << value;
}

TEST(HidapiProtocol, TheUsbInterfaceDecidesBeforeTheIds)
{
    struct Case {
        uint16_t vendor, product;
        int number, klass, subclass, protocol;
        HUX_GameControllerType type;
    };
    // For a vendor-specific interface, class 255, the vendor, subclass and protocol must fit
    // together: the first and third rows differ in their ids alone, and the second is the unknown
    // one. Number -1 stands for no known interface, and then the ids decide.
    const Case cases[] = {
        {0x0E6F, 0x1234, 0, 255, 93, 1, HUX_CONTROLLER_TYPE_XBOX360},
        {0x0E6F, 0x1234, 2, 255, 93, 129, HUX_CONTROLLER_TYPE_XBOX360},
        {0x1234, 0x5678, 0, 255, 93, 1, HUX_CONTROLLER_TYPE_UNKNOWN},  // not an Xbox 360 maker
        {0x2DC8, 0x1234, 0, 255, 71, 208, HUX_CONTROLLER_TYPE_XBOXONE},
        {0x2DC8, 0x1234, 1, 255, 71, 208, HUX_CONTROLLER_TYPE_UNKNOWN},  // only interface 0
        {0x054C, 0x09CC, -1, 0, 0, 0, HUX_CONTROLLER_TYPE_PS4},          // hidraw: by the ids
        {0x045E, 0x02FE, -1, 0, 0, 0, HUX_CONTROLLER_TYPE_XBOXONE},
        {0x057E, 0x2009, -1, 0, 0, 0, HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HUX_GetJoystickGameControllerProtocol("Pad", c.vendor, c.product, c.number, c.klass, c.subclass,
                                                        c.protocol),
                  c.type)
            << std::hex << c.vendor << ":" << c.product << " interface " << std::dec << c.number;
    }
}

TEST_F(HidapiContract, BluetoothTwinsOfAUsbDevice)
{
    FakeHidDevice &usb = AddPad(L"Wired");
    usb.serial = L"twin";
    FakeHidDevice &bluetooth = AddPad(L"Wireless");
    bluetooth.serial = L"twin";
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 2);
    // The device list is walked and changed directly below, so the lock is held until the last
    // call on it.
    HUX_LockJoysticks();
    // Set by hand on the second record; the list keeps the order in which the pads were added, so
    // the first is the wired one.
    HUX_HIDAPI_devices->next->is_bluetooth = HUX_TRUE;
    EXPECT_FALSE(HIDAPI_HasConnectedUSBDevice(nullptr));
    EXPECT_FALSE(HIDAPI_HasConnectedUSBDevice("other"));
    EXPECT_TRUE(HIDAPI_HasConnectedUSBDevice("twin"));
    const HUX_JoystickID wired = HUX_HIDAPI_devices->joysticks[0];
    // Both pads have the serial "twin", so the Bluetooth flag is what picks the one to go. The
    // null serial that follows must remove nothing.
    HIDAPI_DisconnectBluetoothDevice("twin");
    HIDAPI_DisconnectBluetoothDevice(nullptr);
    HUX_UnlockJoysticks();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    EXPECT_EQ(HUX_JoystickGetDeviceInstanceID(0), wired);
    EXPECT_EQ(Count(TakeAll(), HUX_JOYDEVICEREMOVED), 1);
}

TEST_F(HidapiContract, AnIdSharedWithTheHalvesGoesFromAllThreeAtOnce)
{
    Start();
    Record left, right, combined;
    HUX_HIDAPI_Device *halves[] = {&left.device, &right.device};
    combined.device.children = halves;
    combined.device.num_children = 2;
    // The links run both ways: the core goes from the combined device to its halves through
    // children, and from a half to the whole through parent.
    left.device.parent = right.device.parent = &combined.device;

    HUX_LockJoysticks();
    HUX_JoystickID own;
    ASSERT_TRUE(HIDAPI_JoystickConnected(&left.device, &own));
    EXPECT_TRUE(HIDAPI_JoystickInstanceIsUnique(&left.device, own));
    HUX_JoystickID shared;
    // Connecting the combined device first takes away the left half's own instance, then gives one
    // shared id to all three records. Without the first step the left half would hold two ids.
    ASSERT_TRUE(HIDAPI_JoystickConnected(&combined.device, &shared));
    EXPECT_EQ(left.device.num_joysticks, 1) << "the half's own instance went first";
    for (HUX_HIDAPI_Device *d : {&combined.device, &left.device, &right.device}) {
        ASSERT_EQ(d->num_joysticks, 1);
        EXPECT_EQ(d->joysticks[0], shared);
    }
    EXPECT_FALSE(HIDAPI_JoystickInstanceIsUnique(&right.device, shared));
    // Drops the events so far, among them the removal of the left half's own instance, so the
    // count below is for the shared id.
    TakeAll();

    // Asked of one half, yet the id leaves the whole and the other half too, with a single removal
    // event. Otherwise two records would keep an id that names no joystick.
    HIDAPI_JoystickDisconnected(&right.device, shared);
    HUX_UnlockJoysticks();
    for (HUX_HIDAPI_Device *d : {&combined.device, &left.device, &right.device}) {
        EXPECT_EQ(d->num_joysticks, 0);
        EXPECT_EQ(d->joysticks, nullptr);
    }
    EXPECT_EQ(Count(TakeAll(), HUX_JOYDEVICEREMOVED), 1);
    EXPECT_EQ(HUX_NumJoysticks(), 0);
    // halves is an array on this test's stack, not a block that a record owns.
    combined.device.children = nullptr;

    /* The bookkeeping on its own. */
    Record r;
    EXPECT_FALSE(HIDAPI_DelJoystickInstanceFromDevice(&r.device, 5));
    // Duplicates are accepted. Deleting 5 from 5, 6, 5, 7 takes the first match and closes the
    // gap, leaving 6, 5, 7 in order.
    for (HUX_JoystickID id : {5, 6, 5, 7}) EXPECT_TRUE(HIDAPI_AddJoystickInstanceToDevice(&r.device, id));
    EXPECT_TRUE(HIDAPI_DelJoystickInstanceFromDevice(&r.device, 5));
    EXPECT_EQ(std::vector<HUX_JoystickID>(r.device.joysticks, r.device.joysticks + r.device.num_joysticks),
              (std::vector<HUX_JoystickID>{6, 5, 7}));
}

}  // namespace
