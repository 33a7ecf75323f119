// What drivers report: axis noise and first moves, the background rule,
// buttons, hats, battery, touchpads, sensors, arrivals, removals and the
// fix-up of queued device events.
#include "hux_joystick_test.h"

namespace {

using hux_test::AxisValues;
using hux_test::JoystickTest;
using hux_test::Locked;
using hux_test::RecordingPad;
using hux_test::TakeAll;
using hux_test::Types;

// Each test works on one open virtual pad with axes 0 to 2, buttons 0 to 3 and a single hat. The
// helpers call the core's report functions directly, the way a driver does, so a value counts at
// once without an update. They pass on the core's result, which the tests read as 1 for a posted
// event and 0 for none.
class ReportTest : public JoystickTest {
protected:
    void SetUp() override
    {
        JoystickTest::SetUp();
        // Three axes: not a two-axis device, whose axes rest at zero.
        joystick_ = pad_.Open(pad_.Desc(HUX_JOYSTICK_TYPE_UNKNOWN, 3, 4, 1));
        // A fatal failure in SetUp keeps the test body from running, so the tests and helpers use
        // joystick_ without checking it.
        ASSERT_NE(joystick_, nullptr);
    }
    void TearDown() override
    {
        // The joystick is closed before the base fixture is torn down, the reverse of the order in
        // SetUp.
        HUX_JoystickClose(joystick_);
        JoystickTest::TearDown();
    }

    // An axis as a device driver sees it: no virtual signature, nothing seen.
    void FreshDeviceAxes()
    {
        // Byte 14 of the GUID holds 'v' for a virtual joystick and exempts its axes from the noise
        // filter. With 0 there the filter applies, as for hardware.
        joystick_->guid.data[14] = 0;
        hux_test::ForgetAxes(joystick_);
    }

    // The value comes first so that the axis can default to 0; the core's function takes the axis
    // before the value.
    int Axis(int16_t value, uint8_t axis = 0)
    {
        return Locked([&] { return HUX_PrivateJoystickAxis(joystick_, axis, value); });
    }
    int Button(uint8_t state, uint8_t button = 0)
    {
        return Locked([&] { return HUX_PrivateJoystickButton(joystick_, button, state); });
    }
    // The hat index is fixed at 0, the only hat this pad has.
    int Hat(uint8_t value)
    {
        return Locked([&] { return HUX_PrivateJoystickHat(joystick_, 0, value); });
    }

    // The pad's callbacks write into this object, so it has to outlive the joystick. TearDown
    // closes the joystick before the members are destroyed.
    RecordingPad pad_;
    HUX_Joystick *joystick_ = nullptr;
};

// An axis stays silent until it moves more than 409 from its first reading. From 1000, the reading
// 1400 is 400 away and posts nothing, while 1500 is 500 away and posts the resting 1000 and then
// itself. A first reading at either extreme is doubtful, so one near the centre takes its place:
// -8190 still does, 8191 no longer does and counts as a move.
TEST_F(ReportTest, AxisNoiseAndFirstMoves)
{
    struct Case {
        const char *name;
        bool device;  // false: the virtual joystick, exempt from the noise filter
        std::vector<int> reports;
        // The axis values expected in the queue, in order. For a virtual axis the first report
        // gives a pair, the resting value and the report itself, which is why a single 0 posts 0
        // twice.
        std::vector<int> posted;
    } cases[] = {
        {"jitter within 409 of the first reading", true, {1000, 1200, 1400}, {}},
        {"the first real move posts the resting value first", true, {1000, 1200, 1400, 1500}, {1000, 1500}},
        {"a first reading at an extreme is replaced near the centre", true, {-32768, 120}, {}},
        {"after the replacement", true, {-32768, 120, -32768}, {120, -32768}},
        {"32767 counts as an extreme too", true, {32767, -8190, 32767}, {-8190, 32767}},
        {"a reading beyond the centre range keeps the extreme", true, {-32768, 8191}, {-32768, 8191}},
        {"unchanged values post nothing", true, {0, 5000, 5000, 5000}, {0, 5000}},
        {"a virtual axis posts its first report twice", false, {0}, {0, 0}},
        {"and then each change", false, {0, 0, 7, 7}, {0, 0, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets what the previous case left on the axis. It also clears the signature byte, so
        // it has to come before the line that sets 'v'.
        FreshDeviceAxes();
        if (!c.device) joystick_->guid.data[14] = 'v';
        // Empties the queue so that the comparison below sees this case's events alone.
        TakeAll();
        for (int value : c.reports) Axis((int16_t)value);
        EXPECT_EQ(AxisValues(), c.posted);
    }
}

TEST_F(ReportTest, AxisEventsNameTheJoystickAndAxis)
{
    // The open has already given this axis its resting value of 0, so the report posts one event
    // and not the pair of a first report.
    EXPECT_EQ(Axis(-300, 2), 1);
    const std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].joyaxis.which, HUX_JoystickInstanceID(joystick_));
    EXPECT_EQ(events[0].joyaxis.axis, 2);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick_, 2), -300);
    // The pad has three axes, so 3 is the first index past the end. The report is dropped with 0.
    EXPECT_EQ(Axis(1, 3), 0) << "no such axis";
}

TEST_F(ReportTest, AxisInitialState)
{
    FreshDeviceAxes();
    int16_t state = 99;
    // Before any reading there is no initial state to tell, and the call answers false.
    EXPECT_FALSE(HUX_JoystickGetAxisInitialState(joystick_, 0, &state));
    Axis(-32768);
    // The first reading was an extreme, so this one near the centre replaces it as the resting
    // value, and -200 is what the query below returns.
    Axis(-200);
    EXPECT_TRUE(HUX_JoystickGetAxisInitialState(joystick_, 0, &state));
    EXPECT_EQ(state, -200);
}

TEST_F(ReportTest, BackgroundInputOnlyComesBackToRest)
{
    // These three reports are made while no window exists, so they pass. They leave an axis, a
    // button and a hat away from rest for the background part.
    ASSERT_EQ(Axis(20000), 1);  // the virtual axis rests at 0 since the open
    ASSERT_EQ(Button(HUX_PRESSED, 1), 1);
    ASSERT_EQ(Hat(HUX_HAT_LEFT), 1);
    TakeAll();

    hux_test::TestVideoDevice background(1, false);  // a window without focus
    // The axis stands at 20000 and rests at 0. 10000 lies between the two and is stored; 15000 is
    // then farther out than 10000 and is dropped. -100 is nearer to 0 than 10000 but on the other
    // side, so it is dropped too, and 0 itself passes.
    EXPECT_EQ(Axis(10000), 1) << "toward the resting value";
    EXPECT_EQ(Axis(15000), 0) << "away from it";
    EXPECT_EQ(Axis(-100), 0) << "past it";
    EXPECT_EQ(Axis(0), 1);
    EXPECT_EQ(Axis(-5000), 0);
    EXPECT_EQ(Button(HUX_PRESSED, 0), 0);
    // Button 1 was pressed before the focus was lost. Its release has to pass, or the button would
    // stay down for the application.
    EXPECT_EQ(Button(HUX_RELEASED, 1), 1);
    EXPECT_EQ(Hat(HUX_HAT_UP), 0);
    EXPECT_EQ(Hat(HUX_HAT_CENTERED), 1);
    EXPECT_EQ(HUX_JoystickGetButton(joystick_, 0), 0) << "a dropped press is not stored";
    // The 20000 from the foreground was taken out of the queue earlier, so just the two accepted
    // background values remain.
    EXPECT_EQ(AxisValues(), (std::vector<int>{10000, 0}));

    HUX_SetHint("HUX_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
    EXPECT_EQ(Button(HUX_PRESSED, 0), 1) << "the hint lets everything through";
    // Takes back the value set above, so that it holds for that one check only.
    HUX_SetHint("HUX_JOYSTICK_ALLOW_BACKGROUND_EVENTS", NULL);
}

TEST_F(ReportTest, AnApplicationWithoutWindowsIsNeverInTheBackground)
{
    // There is no window at this point. A program without any has no focus to lose, so its input
    // is not ignored; the same call answers true once a window without focus exists.
    EXPECT_FALSE(HUX_PrivateJoystickShouldIgnoreEvent());
    hux_test::TestVideoDevice background(1, false);  // a window without focus
    EXPECT_TRUE(HUX_PrivateJoystickShouldIgnoreEvent());
}

TEST_F(ReportTest, ButtonsTakeOnlyTheirTwoStates)
{
    // A marker text: if the refused state 2 set an error, the text would change. The report is
    // dropped silently.
    HUX_SetError("untouched");
    EXPECT_EQ(Button(2), 0);
    EXPECT_STREQ(HUX_GetError(), "untouched");
    EXPECT_EQ(Button(HUX_PRESSED, 4), 0) << "no such button";
    EXPECT_EQ(Button(HUX_PRESSED), 1);
    // A repeated state is no change and returns 0, so the queue ends up with one press and one
    // release.
    EXPECT_EQ(Button(HUX_PRESSED), 0);
    EXPECT_EQ(Button(HUX_RELEASED), 1);
    EXPECT_EQ(Types(TakeAll()), (std::vector<uint32_t>{HUX_JOYBUTTONDOWN, HUX_JOYBUTTONUP}));
}

TEST_F(ReportTest, ADisabledTypeStoresTheStateButPostsNothing)
{
    HUX_EventState(HUX_JOYHATMOTION, HUX_DISABLE);
    // The 0 means that no event was posted, not that the report was refused: the hat's new
    // position can be read right after.
    EXPECT_EQ(Hat(HUX_HAT_RIGHTDOWN), 0);
    EXPECT_EQ(HUX_JoystickGetHat(joystick_, 0), HUX_HAT_RIGHTDOWN);
    EXPECT_TRUE(TakeAll().empty());
    // Switches the type back on, so that the change does not last beyond this test.
    HUX_EventState(HUX_JOYHATMOTION, HUX_ENABLE);
}

TEST_F(ReportTest, BatteryLevelsPostOnChange)
{
    HUX_LockJoysticks();
    // UNKNOWN is no change for a joystick whose level was never reported, and the second FULL
    // repeats the first. Of the three calls just the middle one posts.
    HUX_PrivateJoystickBatteryLevel(joystick_, HUX_JOYSTICK_POWER_UNKNOWN);
    HUX_PrivateJoystickBatteryLevel(joystick_, HUX_JOYSTICK_POWER_FULL);
    HUX_PrivateJoystickBatteryLevel(joystick_, HUX_JOYSTICK_POWER_FULL);
    HUX_UnlockJoysticks();
    const std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(Types(events), (std::vector<uint32_t>{HUX_JOYBATTERYUPDATED}));
    EXPECT_EQ(events[0].joybattery.level, HUX_JOYSTICK_POWER_FULL);
    EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick_), HUX_JOYSTICK_POWER_FULL);
}

TEST_F(ReportTest, TouchpadFingers)
{
    // The touchpad gets fingers 0 and 1, so finger 2 and touchpad 1 below are the first ones that
    // do not exist.
    HUX_PrivateJoystickAddTouchpad(joystick_, 2);
    ASSERT_EQ(joystick_->ntouchpads, 1);
    auto touch = [&](int finger, uint8_t state, float x, float y, float pressure) {
        return Locked([&] { return HUX_PrivateJoystickTouchpad(joystick_, 0, finger, state, x, y, pressure); });
    };
    EXPECT_EQ(touch(0, 1, 0.25f, 0.5f, 0.75f), 1);
    EXPECT_EQ(touch(0, 1, 0.25f, 0.5f, 0.75f), 0) << "unchanged";
    // Positions are held to the range 0 to 1: 1.7 becomes 1 and -2 becomes 0.
    EXPECT_EQ(touch(0, 1, 1.7f, -2.0f, 0.75f), 1);
    // The lift event repeats the stored position 1, 0 and not the 0, 0 passed in. Its pressure is
    // 0 although 0.9 was reported.
    EXPECT_EQ(touch(0, 0, 0.0f, 0.0f, 0.9f), 1) << "a lift at 0, 0 keeps the last position";
    EXPECT_EQ(touch(0, 0, 0.0f, 0.0f, 0.0f), 0) << "a lifted finger lifts once";
    EXPECT_EQ(touch(2, 1, 0.5f, 0.5f, 1.0f), 0) << "no such finger";
    EXPECT_EQ(Locked([&] { return HUX_PrivateJoystickTouchpad(joystick_, 1, 0, 1, 0.5f, 0.5f, 1.0f); }), 0);

    const std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(
        Types(events),
        (std::vector<uint32_t>{HUX_CONTROLLERTOUCHPADDOWN, HUX_CONTROLLERTOUCHPADMOTION, HUX_CONTROLLERTOUCHPADUP}));
    EXPECT_EQ(events[1].controllertouchpad.x, 1.0f) << "clamped";
    EXPECT_EQ(events[1].controllertouchpad.y, 0.0f);
    EXPECT_EQ(events[2].controllertouchpad.x, 1.0f);
    EXPECT_EQ(events[2].controllertouchpad.pressure, 0.0f);

    hux_test::TestVideoDevice background(1, false);  // a window without focus
    // Finger 1 exists and has not touched before, so the missing focus is the one reason for the
    // 0.
    EXPECT_EQ(touch(1, 1, 0.5f, 0.5f, 1.0f), 0) << "no touch in the background";
}

TEST_F(ReportTest, SensorSamplesOfEnabledSensors)
{
    // Sensors are numbered in the order they are added: the gyro is 0 and the accelerometer is 1,
    // the index used below.
    HUX_PrivateJoystickAddSensor(joystick_, HUX_SENSOR_GYRO, 200.0f);
    HUX_PrivateJoystickAddSensor(joystick_, HUX_SENSOR_ACCEL, 100.0f);
    ASSERT_EQ(joystick_->nsensors, 2);
    EXPECT_EQ(joystick_->sensors[1].rate, 100.0f);
    EXPECT_FALSE(joystick_->sensors[1].enabled);

    const float data[6] = {1, 2, 3, 4, 5, 6};
    auto sample = [&](HUX_SensorType type, int count) {
        return Locked([&] { return HUX_PrivateJoystickSensor(joystick_, type, 777, data, count); });
    };
    EXPECT_EQ(sample(HUX_SENSOR_ACCEL, 6), 0) << "not enabled";
    EXPECT_EQ(sample(HUX_SENSOR_GYRO_L, 6), 0) << "no such sensor";

    // Set in the structure itself because the virtual driver refuses to enable sensors.
    joystick_->sensors[1].enabled = HUX_TRUE;
    EXPECT_EQ(sample(HUX_SENSOR_ACCEL, 6), 1);
    // One value after a sample of six: the event carries 1, 0, 0, while the stored data gets just
    // its first value rewritten and still reads 1, 2, 3.
    EXPECT_EQ(sample(HUX_SENSOR_ACCEL, 1), 1);
    const std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].controllersensor.sensor, HUX_SENSOR_ACCEL);
    EXPECT_EQ(std::vector<float>(events[0].controllersensor.data, events[0].controllersensor.data + 3),
              (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(events[0].controllersensor.timestamp_us, 777u);
    EXPECT_EQ(std::vector<float>(events[1].controllersensor.data, events[1].controllersensor.data + 3),
              (std::vector<float>{1, 0, 0}))
        << "missing values post as 0";
    EXPECT_EQ(std::vector<float>(joystick_->sensors[1].data, joystick_->sensors[1].data + 3),
              (std::vector<float>{1, 2, 3}))
        << "values past the count keep their old contents";
}

TEST_F(ReportTest, TheJoystickEventSwitch)
{
    EXPECT_EQ(HUX_JoystickEventState(HUX_QUERY), HUX_ENABLE);
    EXPECT_EQ(HUX_JoystickEventState(HUX_DISABLE), HUX_DISABLE);
    EXPECT_EQ(HUX_JoystickEventState(HUX_QUERY), HUX_DISABLE);
    // The loop relies on the joystick event types being consecutive numbers from the first to the
    // last one named here.
    for (uint32_t type = HUX_JOYAXISMOTION; type <= HUX_JOYBATTERYUPDATED; ++type) {
        EXPECT_EQ(HUX_EventState(type, HUX_QUERY), HUX_DISABLE);
    }
    // One enabled type is enough for the query to answer HUX_ENABLE.
    HUX_EventState(HUX_JOYBATTERYUPDATED, HUX_ENABLE);
    EXPECT_EQ(HUX_JoystickEventState(HUX_QUERY), HUX_ENABLE);
    EXPECT_EQ(HUX_JoystickEventState(HUX_ENABLE), HUX_ENABLE);
}

TEST_F(JoystickTest, ArrivalsPostTheirDeviceIndex)
{
    EXPECT_EQ(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_WHEEL, 1, 1, 0), 0);
    EXPECT_EQ(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_WHEEL, 1, 1, 0), 1);
    const std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(Types(events), (std::vector<uint32_t>{HUX_JOYDEVICEADDED, HUX_JOYDEVICEADDED}));
    // An arrival names a device index, since the device has no open joystick yet. A removal
    // carries the instance ID instead.
    EXPECT_EQ(events[0].joydevice.which, 0);
    EXPECT_EQ(events[1].joydevice.which, 1);
}

TEST_F(JoystickTest, ARemovalRecentresTheOpenJoystick)
{
    RecordingPad pad;
    HUX_Joystick *joystick = pad.Open(pad.Desc(HUX_JOYSTICK_TYPE_UNKNOWN, 3, 2, 1));
    HUX_JoystickSetVirtualAxis(joystick, 1, 12000);
    HUX_JoystickSetVirtualButton(joystick, 1, HUX_PRESSED);
    HUX_JoystickSetVirtualHat(joystick, 0, HUX_HAT_DOWN);
    HUX_JoystickUpdate();
    // Clears the events of the update, so that what follows comes from the detach alone.
    TakeAll();

    // The detach sends each control that is off its rest back to it, and the removal comes last.
    // Axis 1 goes from 12000 to 0; axes 0 and 2 were at rest and post nothing.
    ASSERT_EQ(HUX_JoystickDetachVirtual(0), 0);
    EXPECT_FALSE(HUX_JoystickGetAttached(joystick));
    const std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(Types(events),
              (std::vector<uint32_t>{HUX_JOYAXISMOTION, HUX_JOYBUTTONUP, HUX_JOYHATMOTION, HUX_JOYDEVICEREMOVED}));
    EXPECT_EQ(events[0].joyaxis.axis, 1);
    EXPECT_EQ(events[0].joyaxis.value, 0);
    EXPECT_EQ(events[2].joyhat.value, HUX_HAT_CENTERED);
    EXPECT_EQ(events[3].joydevice.which, HUX_JoystickInstanceID(joystick));

    HUX_JoystickUpdate();
    EXPECT_TRUE(TakeAll().empty()) << "a detached joystick reports nothing";
    HUX_JoystickClose(joystick);
}

TEST_F(JoystickTest, QueuedArrivalsFollowARemoval)
{
    // Two or three queued arrivals: the fix-up's buffer on the stack and on
    // the heap.
    for (int devices : {2, 3, 4}) {
        SCOPED_TRACE(devices);
        for (int i = 0; i < devices; ++i) {
            ASSERT_EQ(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_WHEEL, 1, 1, 0), i);
        }
        HUX_Event controller;
        HUX_zero(controller);
        controller.type = HUX_CONTROLLERDEVICEADDED;
        // One past the last joystick index, so this arrival also has to move down by one when a
        // device before it goes.
        controller.joydevice.which = devices;
        HUX_PushEvent(&controller);
        // Read before the detach, since afterwards index 1 belongs to the next device or to none.
        const HUX_JoystickID removed = HUX_JoystickGetDeviceInstanceID(1);

        ASSERT_EQ(HUX_JoystickDetachVirtual(1), 0);
        std::vector<std::pair<uint32_t, int>> queue;
        for (const HUX_Event &e : TakeAll()) queue.push_back({e.type, e.joydevice.which});

        // With four devices the queue held arrivals 0, 1, 2, 3 and a controller arrival 4.
        // Removing index 1 drops its arrival and lowers the later ones, which leaves the removal,
        // then 0, 1, 2 and the controller at 3.
        std::vector<std::pair<uint32_t, int>> expected = {{HUX_JOYDEVICEREMOVED, removed}};
        for (int i = 0; i < devices - 1; ++i) expected.push_back({HUX_JOYDEVICEADDED, i});
        expected.push_back({HUX_CONTROLLERDEVICEADDED, devices - 1});
        EXPECT_EQ(queue, expected);

        while (HUX_NumJoysticks() > 0) HUX_JoystickDetachVirtual(0);
        // The detaches just made queue removals of their own, which must not reach the next round.
        TakeAll();
    }
}

TEST_F(JoystickTest, ArrivalsAlreadyTakenLeaveTheQueueAlone)
{
    ASSERT_EQ(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_WHEEL, 1, 1, 0), 0);
    // Takes the first arrival out as an application would, so just the second device's arrival is
    // still queued when the first device goes.
    TakeAll();
    ASSERT_EQ(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_WHEEL, 1, 1, 0), 1);
    ASSERT_EQ(HUX_JoystickDetachVirtual(0), 0);
    std::vector<std::pair<uint32_t, int>> queue;
    for (const HUX_Event &e : TakeAll()) queue.push_back({e.type, e.joydevice.which});
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].first, (uint32_t)HUX_JOYDEVICEREMOVED);
    EXPECT_EQ(queue[1], (std::pair<uint32_t, int>{HUX_JOYDEVICEADDED, 0})) << "the second device is now first";
    // The corrected index can be opened; the old index 1 no longer names a device.
    EXPECT_NE(HUX_JoystickOpen(0), nullptr);
}

}  // namespace
