// The HIDAPI joystick core over FakeHID with the test driver: matching and
// set-up, instances and device indices, input, rumble, the hint that turns
// the drivers off and on, failed set-ups and opens, removal and deletion,
// and the races of the unlocked open and of a close inside an update.
#include "hux_hidapi_test.h"

#include <thread>

#include "hux_alloc_check.h"
#include "hux_report_tap.h"
#include "hux_test_clock.h"

namespace {

using hux_test::Count;
using hux_test::FakeHidDevice;
using hux_test::HidapiTest;
using hux_test::HidCall;
using hux_test::RecordOf;
using hux_test::Report;
using hux_test::ReportTap;
using hux_test::TakeAll;
using hux_test::TestClock;
using hux_test::TestDriver;
using hux_test::WaitUntil;

using Calls = std::vector<std::string>;

// On the test clock: the set-up's pause and the core's waits take no time.
class HidapiCore : public HidapiTest {
protected:
    TestClock clock;
};

// On the real clock, for the races with the rumble writer.
class HidapiRealTime : public HidapiTest { };

TEST_F(HidapiCore, AServedPadIsAJoystickWithInputAndRumble)
{
    FakeHidDevice &pad = AddPad();
    pad.serial = L"PAD-1";
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    EXPECT_EQ(Count(start_events, HUX_JOYDEVICEADDED), 1);
    EXPECT_STREQ(HUX_JoystickNameForIndex(0), "HUX Test Pad");
    EXPECT_STREQ(HUX_JoystickPathForIndex(0), pad.path.c_str());
    const std::string id = std::to_string(HUX_JoystickGetDeviceInstanceID(0));
    // The whole list is compared, so an extra call or another order fails too. Both player calls
    // carry the instance id, and the slot given to this first pad is 0.
    EXPECT_EQ(driver.calls, (Calls{"InitDevice", "GetDevicePlayerIndex " + id, "SetDevicePlayerIndex " + id + " 0"}))
        << "the player slot is asked for inside the announcement";

    uint8_t expected[16] = {0x03, 0x00};
    // The checksum covers the 12 letters of the announced name, with its HUX prefix, not the "Test
    // Pad" that the device itself reports.
    const uint16_t crc = HUX_crc16(0, "HUX Test Pad", 12);
    expected[2] = (uint8_t)crc, expected[3] = (uint8_t)(crc >> 8);
    // The fields are stored low byte first: 0x09, 0x12 for vendor 0x1209 and 0x55, 0x48 for
    // product 0x4855. The 'h' marks a joystick of this driver table, and the bytes not set here
    // must be zero.
    expected[4] = 0x09, expected[5] = 0x12, expected[8] = 0x55, expected[9] = 0x48, expected[14] = 'h';
    const HUX_JoystickGUID guid = HUX_JoystickGetDeviceGUID(0);
    EXPECT_EQ(0, memcmp(guid.data, expected, 16));
    EXPECT_EQ(HUX_JoystickGetDeviceType(0), HUX_JOYSTICK_TYPE_GAMECONTROLLER);

    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(HUX_JoystickNumAxes(joystick), 2);
    EXPECT_EQ(HUX_JoystickNumButtons(joystick), 8);
    EXPECT_STREQ(HUX_JoystickGetSerial(joystick), "PAD-1") << "the device's serial, as the driver set none";
    EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick), HUX_JOYSTICK_POWER_WIRED);
    EXPECT_EQ(pad.opens, 1) << "opened once, at set-up";

    ReportTap tap;
    // 0x05 has bits 0 and 2 set, which press buttons 0 and 2. The axis byte 0xFF arrives as 32767
    // and 0x80 as 128, both equal to value * 257 - 32768.
    pad.Input(driver.InputReport(0x05, 0xFF, 0x80));
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 0), 1);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 2), 1);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), 32767);
    const std::vector<HUX_Event> events = TakeAll();
    EXPECT_EQ(Count(events, HUX_JOYBUTTONDOWN), 2);
    EXPECT_EQ(Count(events, HUX_JOYAXISMOTION), 2) << "the initial value, then the move";
    EXPECT_EQ(tap.Values(HUX_JOYSTICK_REPORT_AXIS, 1), std::vector<int>{128}) << "the core drops it, the tap sees it";

    EXPECT_TRUE(HUX_JoystickHasRumble(joystick));
    EXPECT_EQ(HUX_JoystickRumble(joystick, 0xFFFF, 0x8000, 100), 0);
    // The report is written by another thread, so the test has to wait for it before it looks at
    // the first entry. Each strength is sent as its high byte: 0xFFFF as 0xFF and 0x8000 as 0x80.
    EXPECT_TRUE(WaitUntil([&] { return !pad.Logged(HidCall::Write).empty(); }));
    EXPECT_EQ(pad.Logged(HidCall::Write)[0], (Report{TestDriver::kRumbleReportId, 0xFF, 0x80}));
    EXPECT_NE(pad.Log()[0].thread, HUX_ThreadID()) << "written by the rumble thread";

    HUX_JoystickClose(joystick);
}

TEST_F(HidapiCore, NumberedReportsAndAReportFromEveryQueuedInput)
{
    driver.numbered_reports = true;
    FakeHidDevice &pad = AddPad();
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    pad.Input(driver.InputReport(0x01));
    // Its bytes are all 0xFF, so taking it for input would press button 7; that button is checked
    // below.
    pad.Input({0x02, 0xFF, 0xFF, 0xFF});  // another report id: ignored
    pad.Input(driver.InputReport(0x03));
    HUX_JoystickUpdate();
    // One update has to empty the queue: the context counted both matching reports, and button 1
    // comes from the second of them.
    EXPECT_EQ(((hux_test::TestDriverContext *)((HIDAPI_JoystickData *)joystick->hwdata)->device->context)->reports, 2);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 1), 1);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 7), 0);
    HUX_JoystickClose(joystick);
}

TEST_F(HidapiCore, TheMasterHintReleasesEveryDeviceAndMatchesThemAgain)
{
    FakeHidDevice &pad = AddPad();
    Start();
    const HUX_JoystickID first = HUX_JoystickGetDeviceInstanceID(0);

    HUX_SetHint("HUX_JOYSTICK_HIDAPI", "0");
    // Noted before the update that acts on the hint, so that an enumeration made in that pass
    // would show.
    const int enumerations = fake.enumerations;
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_NumJoysticks(), 0);
    std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(Count(events, HUX_JOYDEVICEREMOVED), 1);
    EXPECT_EQ(events[0].joydevice.which, first);
    EXPECT_EQ(fake.enumerations, enumerations) << "no driver: no enumeration";
    EXPECT_EQ(driver.Calls("FreeDevice dev=open"), 1);
    EXPECT_EQ(pad.open_handles, 0);

    // Even a reported change on the bus causes no enumeration while no driver is enabled.
    fake.Changed();
    HUX_JoystickUpdate();
    EXPECT_EQ(fake.enumerations, enumerations);

    HUX_SetHint("HUX_JOYSTICK_HIDAPI", "1");
    HUX_JoystickUpdate();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    // Instance ids are not used again, so an application that kept the old id cannot mistake the
    // returned pad for it.
    EXPECT_GT(HUX_JoystickGetDeviceInstanceID(0), first) << "a new instance";
    EXPECT_EQ(Count(TakeAll(), HUX_JOYDEVICEADDED), 1);
    EXPECT_EQ(driver.Calls("InitDevice"), 2);
    EXPECT_EQ(pad.open_handles, 1);

    /* The driver's own hint counts too. */
    HUX_SetHint(TestDriver::kHint, "0");
    // The master hint is still "1" here; the driver's own hint alone is enough to release the pad.
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_NumJoysticks(), 0);
}

TEST_F(HidapiCore, AFailedInitDeviceStillFreesWithTheDeviceOpen)
{
    driver.init_fails = true;
    FakeHidDevice &pad = AddPad();
    Start();
    EXPECT_EQ(HUX_NumJoysticks(), 0);
    ASSERT_EQ(Count(start_events, HUX_JOYDEVICEREMOVED), 1);
    EXPECT_EQ(Count(start_events, HUX_JOYDEVICEADDED), 0) << "the queued arrival is withdrawn";
    // No joystick is left to ask for its id, so it is taken from the removal event.
    const std::string id = std::to_string(start_events[0].joydevice.which);
    // The player calls show that the instance was already announced when InitDevice failed. The
    // core therefore has to withdraw it and still call FreeDevice, with the device open, before it
    // closes the handle.
    EXPECT_EQ(driver.calls,
              (Calls{"InitDevice", "GetDevicePlayerIndex " + id, "SetDevicePlayerIndex " + id + " 0",
                     "FreeDevice dev=open"}));
    EXPECT_EQ(pad.open_handles, 0);

    /* It is not tried again while it stays listed. */
    fake.Changed();
    // The device is still listed, so its record stays too, and that is what keeps this new pass
    // from setting it up again.
    HUX_JoystickUpdate();
    EXPECT_EQ(driver.Calls("InitDevice"), 1);
    EXPECT_EQ(pad.opens, 1);
}

TEST_F(HidapiCore, AFailedOpenRemovesTheInstance)
{
    driver.open_fails = true;
    AddPad();
    Start();
    // An older error is put in place first, so the check below shows that the driver's own text
    // replaced it.
    HUX_SetError("earlier");
    EXPECT_EQ(HUX_JoystickOpen(0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "The test pad refuses");
    // A pad that cannot be opened does not stay in the list: its instance is removed and announced
    // as gone.
    EXPECT_EQ(HUX_NumJoysticks(), 0);
    EXPECT_EQ(Count(TakeAll(), HUX_JOYDEVICEREMOVED), 1);
}

TEST_F(HidapiCore, ATwoInstanceDeviceCoversTwoIndices)
{
    driver.instances = 2;
    FakeHidDevice &receiver = AddPad(L"Receiver");
    Start();
    // The count matters when a device is set up: the receiver keeps its two instances, and the
    // device added next gets one.
    driver.instances = 1;
    fake.Add(TestDriver::kVendor, TestDriver::kProduct, L"Single");
    HUX_JoystickUpdate();
    // Indices run through the devices in list order and through the instances of each: 0 and 1 are
    // the receiver's, 2 is the single pad.
    ASSERT_EQ(HUX_NumJoysticks(), 3);
    EXPECT_STREQ(HUX_JoystickPathForIndex(0), receiver.path.c_str());
    EXPECT_STREQ(HUX_JoystickPathForIndex(1), receiver.path.c_str());
    EXPECT_STREQ(HUX_JoystickNameForIndex(2), "HUX Single");
    const HUX_JoystickID ids[] = {HUX_JoystickGetDeviceInstanceID(0), HUX_JoystickGetDeviceInstanceID(1),
                                  HUX_JoystickGetDeviceInstanceID(2)};
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);

    /* The driver table's own view past the end. */
    HUX_LockJoysticks();
    EXPECT_EQ(HUX_HIDAPI_JoystickDriver.GetCount(), 3);
    EXPECT_EQ(HUX_HIDAPI_JoystickDriver.GetDeviceInstanceID(3), -1);
    EXPECT_EQ(HUX_HIDAPI_JoystickDriver.GetDeviceInstanceID(-1), -1);
    const HUX_JoystickGUID none = HUX_HIDAPI_JoystickDriver.GetDeviceGUID(3);
    // OR-ing bytes that a real GUID has set, the bus, the vendor and the signature, gives 0 only
    // if all three are 0.
    EXPECT_EQ(none.data[0] | none.data[4] | none.data[14], 0);
    EXPECT_EQ(HUX_HIDAPI_JoystickDriver.GetDeviceName(3), nullptr);
    HUX_Joystick probe{};
    HUX_SetError("earlier");
    EXPECT_EQ(HUX_HIDAPI_JoystickDriver.Open(&probe, 3), -1);
    EXPECT_STREQ(HUX_GetError(), "Couldn't find HIDAPI device at index 3\n");
    HUX_UnlockJoysticks();

    /* Removing the receiver's pads moves the single pad down. */
    fake.Unplug(receiver);
    HUX_JoystickUpdate();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    // The index fell from 2 to 0, but the instance id is the same. An index is good until the next
    // change; the id stays with the pad.
    EXPECT_EQ(HUX_JoystickGetDeviceInstanceID(0), ids[2]);
}

TEST_F(HidapiCore, AnUnpluggedPadIsRemovedAtOnceAndDeletedAtTheNextPass)
{
    FakeHidDevice &pad = AddPad();
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    const HUX_JoystickID id = HUX_JoystickInstanceID(joystick);

    fake.Unplug(pad);
    // Unplug counted a change, which would make the update enumerate first. Taking it back leaves
    // the failing read as the way the core learns of the loss.
    fake.change_count--;  // the layer has not noticed yet
    HUX_JoystickUpdate();
    std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(Count(events, HUX_JOYDEVICEREMOVED), 1);
    EXPECT_FALSE(HUX_JoystickGetAttached(joystick));
    EXPECT_EQ(driver.Calls("CloseJoystick"), 1) << "closed on the driver's side";
    EXPECT_EQ(driver.Calls("FreeDevice dev=open"), 1) << "the disconnect forced a pass, which deleted it";
    EXPECT_EQ(pad.open_handles, 0);
    // The driver's side is gone, but the application still holds the pointer, so the joystick must
    // stay valid until HUX_JoystickClose.
    EXPECT_EQ(HUX_JoystickFromInstanceID(id), joystick) << "the application's record stays";

    /* Requests on it fail with the core's texts. */
    EXPECT_EQ(HUX_JoystickRumble(joystick, 1, 1, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "Rumble failed, device disconnected");
    EXPECT_EQ(HUX_JoystickRumbleTriggers(joystick, 1, 1, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "Rumble failed, device disconnected");
    EXPECT_EQ(HUX_JoystickSetLED(joystick, 1, 2, 3), -1);
    EXPECT_STREQ(HUX_GetError(), "SetLED failed, device disconnected");
    EXPECT_EQ(HUX_JoystickSendEffect(joystick, "x", 1), -1);
    EXPECT_STREQ(HUX_GetError(), "SendEffect failed, device disconnected");
    // Called through the driver table, as the disconnected check under test is the one in this
    // driver's function.
    EXPECT_EQ(HUX_HIDAPI_JoystickDriver.SetSensorsEnabled(joystick, HUX_TRUE), -1);
    EXPECT_STREQ(HUX_GetError(), "SetSensorsEnabled failed, device disconnected");
    EXPECT_FALSE(HUX_JoystickHasRumble(joystick));
    HUX_JoystickClose(joystick);
    EXPECT_EQ(driver.Calls("CloseJoystick"), 1) << "nothing more to close";
}

TEST_F(HidapiCore, AnOpenFailsWhenItsFirstUpdateDisconnectsThePad)
{
    struct Case {
        const char *name;
        bool receiver;  // the Xbox 360 wireless receiver, else the test pad
    };
    const Case cases[] = {
        {"the receiver reports its pad off as the game opens it", true},
        {"the read fails at unplug", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The receiver is a device without a joystick until it reports a pad, while the test pad
        // has one from set-up on. That is why one case needs an extra input and update before both
        // stand at one joystick.
        FakeHidDevice &pad = c.receiver ? fake.Add(0x045E, 0x0719, L"Receiver") : AddPad();
        Start();
        if (c.receiver) {
            pad.Input({0x08, 0x80});
            HUX_JoystickUpdate();
        }
        ASSERT_EQ(HUX_NumJoysticks(), 1);
        TakeAll();

        if (c.receiver) {
            // Queued but not yet read: no update runs in between, so the first to meet the report
            // is the update inside the open. The unplugged test pad is found out in the same
            // place, by a failing read.
            pad.Input({0x08, 0x00});
        } else {
            fake.Unplug(pad);
        }
        HUX_Joystick *joystick = HUX_JoystickOpen(0);
        EXPECT_EQ(joystick, nullptr);
        EXPECT_STREQ(HUX_GetError(), "HIDAPI device at index 0 was disconnected");
        EXPECT_EQ(HUX_NumJoysticks(), 0);
        EXPECT_EQ(Count(TakeAll(), HUX_JOYDEVICEREMOVED), 1);

        /* The pass that deletes the device leaves no joystick pointing at it. */
        if (c.receiver) {
            // The receiver itself is still plugged in after its pad went off, so it has to be
            // unplugged before a pass can delete its record.
            fake.Unplug(pad);
        }
        HUX_JoystickUpdate();
        EXPECT_EQ(RecordOf(pad), nullptr);
        // Reached when the open handed out a joystick after all: using it now, with its device
        // deleted, lets a stale pointer show itself under a memory checker.
        if (joystick) {
            HUX_JoystickRumble(joystick, 0xFFFF, 0xFFFF, 100);
            HUX_JoystickClose(joystick);
        }
        // Stops the subsystem so that the next case starts from nothing; both pads are unplugged
        // by now.
        HUX_Quit();
    }
}

TEST_F(HidapiCore, SensorRequestsComeWithoutTheLockAndRunWithIt)
{
    AddPad();
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    ASSERT_FALSE(HUX_JoysticksLocked());
    EXPECT_EQ(HUX_HIDAPI_JoystickDriver.SetSensorsEnabled(joystick, HUX_TRUE), 0);
    // The driver noted whether the lock was held when it was called. The caller above did not hold
    // it, so the core must have taken it on the way.
    EXPECT_EQ(driver.calls.back(), "SetSensorsEnabled 1 locked");
    HUX_JoystickClose(joystick);
}

TEST_F(HidapiCore, StoppingRemovesEveryInstanceWithoutEvents)
{
    driver.instances = 2;
    AddPad();
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 2);
    HUX_InitSubSystem(HUX_INIT_EVENTS);  // the queue outlives the joysticks
    HUX_QuitSubSystem(HUX_INIT_JOYSTICK);
    // Two instances existed and neither gives a removal event, because the whole subsystem is
    // going. The device behind them is still freed, once.
    EXPECT_EQ(Count(TakeAll(), HUX_JOYDEVICEREMOVED), 0);
    EXPECT_EQ(driver.Calls("FreeDevice dev=open"), 1);
    EXPECT_EQ(fake.stops, 1);
}

TEST_F(HidapiCore, ADeviceDeletedDuringTheUnlockedOpenIsLeftAlone)
{
    // Started with no pad present, so the set-up, with its unlocked open, happens in the update
    // below and not in here.
    Start();
    FakeHidDevice &pad = AddPad();
    bool deleted_meanwhile = false;
    pad.on_open = [&] {
        /* Another thread runs a pass while this one waits in the open; the
           node has gone from its list. */
        EXPECT_FALSE(HUX_JoysticksLocked()) << "every level of the lock is released";
        // The other thread's pass no longer finds the pad in the enumeration and deletes its
        // record while this thread is still inside the open.
        pad.listed = false;
        // The pass needs the joystick lock. If this thread still held one level of it, the join
        // would wait for ever.
        std::thread([&] {
            HIDAPI_UpdateDeviceList();
            deleted_meanwhile = HUX_HIDAPI_devices == nullptr;
        }).join();
    };
    // The update adds its own level on top of this one, so the core has to release more than one
    // before the open and take the same number again after it.
    HUX_LockJoysticks();  // a caller that holds the lock twice
    HUX_JoystickUpdate();
    HUX_UnlockJoysticks();
    EXPECT_TRUE(deleted_meanwhile);
    EXPECT_EQ(pad.opens, 1);
    // The open itself succeeded, but no record is left to own the handle. The core has to see that
    // after locking again, close it and not call the driver.
    EXPECT_EQ(pad.open_handles, 0) << "the handle of the gone record is closed";
    EXPECT_EQ(driver.Calls("InitDevice"), 0);
    EXPECT_EQ(HUX_NumJoysticks(), 0);
}

TEST_F(HidapiCore, PresenceFollowsTheServedDevicesAndTheirEquivalents)
{
    struct Case {
        uint16_t served_vendor, served_product;
        uint16_t vendor, product;
        bool present;
    };
    // Presence is wider than equal ids. 045E:02A1 is found when the receiver 0719 is served, but
    // not for the wired 028E. 045E:02FE is found for both the Xbox 360 and the Xbox One kind,
    // 045E:02FF for the One kind alone.
    const Case cases[] = {
        {TestDriver::kVendor, TestDriver::kProduct, TestDriver::kVendor, TestDriver::kProduct, true},
        {TestDriver::kVendor, TestDriver::kProduct, TestDriver::kVendor, 0x0001, false},
        {0x045E, 0x0719, 0x045E, 0x02A1, true},  // a pad behind the receiver
        {0x045E, 0x028E, 0x045E, 0x02A1, false},
        {0x045E, 0x028E, 0x045E, 0x02FE, true},  // Xbox 360 kind
        {0x045E, 0x0B12, 0x045E, 0x02FE, true},  // Xbox One kind
        {0x045E, 0x0B12, 0x045E, 0x02FF, true},
        {0x045E, 0x028E, 0x045E, 0x02FF, false},
        {0x0955, 0x7214, 0x0955, 0xB400, true},  // SHIELD
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.served_vendor << ":" << c.served_product << " asked "
                                          << c.vendor << ":" << c.product);
        // The test driver matches on these ids, so they are set before the device is added and the
        // subsystem starts.
        driver.vendor_id = c.served_vendor;
        driver.product_id = c.served_product;
        FakeHidDevice &served = fake.Add(c.served_vendor, c.served_product);
        Start();
        EXPECT_EQ(HUX_NumJoysticks(), 1);
        EXPECT_EQ(HIDAPI_IsDevicePresent(c.vendor, c.product, 0, "Pad"), c.present);
        // The type read back from the GUID must agree with the guess made from the ids; -1 says
        // that no USB interface is known.
        EXPECT_EQ(
            HIDAPI_GetGameControllerTypeFromGUID(HUX_JoystickGetDeviceGUID(0)),
            HUX_GetJoystickGameControllerProtocol("HUX Test Pad", c.served_vendor, c.served_product, -1, 0, 0, 0));
        // Quit and unplug together give each case a list with just its own device; a leftover one
        // would make later rows present for the wrong reason.
        HUX_Quit();
        fake.Unplug(served);
    }
}

TEST_F(HidapiRealTime, CloseInsideAnUpdateLetsTheWriterDrain)
{
    FakeHidDevice &pad = AddPad();
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    bool once = false;
    // Runs inside the core's update, so the disconnect closes the joystick while the update is
    // still working on its device. The flag limits this to one run, because joysticks[0] is gone
    // after the first.
    driver.on_update = [&](HUX_HIDAPI_Device *device) {
        if (once) return;
        once = true;
        const uint8_t report[] = {0x20, 1};
        // The report is only queued here; the 2 is its length, not proof of a write. The
        // disconnect that follows has to wait for the writer thread, and the log below shows that
        // the report did go out.
        ASSERT_EQ(HUX_HIDAPI_SendRumble(device, report, sizeof(report)), 2);
        HIDAPI_JoystickDisconnected(device, device->joysticks[0]);
    };
    HUX_JoystickUpdate();
    EXPECT_EQ(driver.Calls("CloseJoystick"), 1) << "closed after its report had left";
    EXPECT_EQ(pad.Logged(HidCall::Write), std::vector<Report>{Report({0x20, 1})});
    EXPECT_FALSE(HUX_JoystickGetAttached(joystick));
    HUX_JoystickClose(joystick);
}

TEST_F(HidapiCore, AQueuedCallbackOutlivesItsDevicesRelease)
{
    driver.rumble_callback = true;
    FakeHidDevice &slow = AddPad(L"Slow");
    // Keeps the writer thread busy with this pad, so a report queued for the other one has to wait
    // behind it.
    slow.write_delay_ms = 100;
    FakeHidDevice &pad = AddPad(L"Fast");
    Start();
    HUX_Joystick *blocker = Open(0);
    HUX_Joystick *joystick = Open(1);
    ASSERT_TRUE(blocker && joystick);

    /* The writer is held in the slow device's write while the other device
       goes: its report is dropped, and its callback writes the context. */
    ASSERT_EQ(HUX_JoystickRumble(blocker, 0x100, 0, 0), 0);
    // The log entry shows that the writer has reached the slow pad. Queuing the second rumble
    // earlier would leave open which pad the writer was busy with.
    ASSERT_TRUE(WaitUntil([&] { return !slow.Log().empty(); }));
    ASSERT_EQ(HUX_JoystickRumble(joystick, 0x200, 0, 0), 0);
    fake.Unplug(pad);
    // This pass frees the fast pad while its report is still in the queue. The callback of that
    // report writes to the driver context, so the context memory has to live until the callback
    // has run, even though FreeDevice was already called.
    HUX_JoystickUpdate();
    EXPECT_EQ(driver.Calls("FreeDevice dev=open"), 1);
    EXPECT_TRUE(pad.Logged(HidCall::Write).empty()) << "dropped: the device was closed first";
    HUX_JoystickClose(joystick);
    HUX_JoystickClose(blocker);
}

}  // namespace
