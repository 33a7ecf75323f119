// The sensor core: the dummy driver, and over a driver of two test sensors,
// opens, samples, their events, and closes during an update cycle.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../events/hux_events_test.h"
#include "../joystick/hux_handle_test.h"
#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "sensor/HUX_syssensor.h"

namespace {

using hux_test::TakeAll;

// Runs the sensor API first over the dummy driver and then over a fake driver with two sensors,
// swapped into the first slot of HUX_sensor_drivers. The fake's callbacks capture nothing and work
// on the static members of TestSensors, so its hook and counters are shared by the fixture tests
// and reset in SetUp. A test sets on_update to run code inside an update cycle, then compares
// driver opens and closes, error texts and queued events. The fake must be in its slot before the
// subsystem starts and stay there until HUX_Quit has run.
std::string Error()
{
    return HUX_GetError();
}

TEST(Sensor, TheDummyDriverOffersNoSensors)
{
    EXPECT_EQ(HUX_sensor_drivers[0], &HUX_DUMMY_SensorDriver);
    ASSERT_EQ(HUX_Init(HUX_INIT_SENSOR), 0) << Error();
    EXPECT_TRUE(HUX_WasInit(HUX_INIT_EVENTS)) << "sensors hold the event subsystem";
    EXPECT_EQ(HUX_NumSensors(), 0);
    // With 0 devices even index 0 is out of range, and the error text carries the count.
    EXPECT_EQ(HUX_SensorOpen(0), nullptr);
    EXPECT_EQ(Error(), "There are 0 sensors available");
    EXPECT_EQ(HUX_SensorGetDeviceType(0), HUX_SENSOR_INVALID);
    EXPECT_EQ(HUX_SensorGetDeviceNonPortableType(0), -1);
    EXPECT_EQ(HUX_SensorGetDeviceInstanceID(-1), -1);
    EXPECT_EQ(HUX_SensorGetDeviceName(0), nullptr);
    EXPECT_EQ(HUX_SensorFromInstanceID(0), nullptr);
    // No index gets past the public open while there are no sensors, so the driver's own Open is
    // called directly to see its refusal.
    EXPECT_EQ(HUX_DUMMY_SensorDriver.Open(nullptr, 0), -1);
    EXPECT_EQ(Error(), "That operation is not supported");
    HUX_SensorUpdate();
    // The sensors were the last holder of the event subsystem, so stopping them must take it down
    // as well.
    HUX_QuitSubSystem(HUX_INIT_SENSOR);
    EXPECT_FALSE(HUX_WasInit(HUX_INIT_EVENTS));
    HUX_Quit();
}

// Runs without starting the subsystem. Each getter answers with the failure value of its own
// return type: NULL, HUX_SENSOR_INVALID or -1.
TEST(Sensor, NullHandles)
{
    float data[3];
    EXPECT_EQ(HUX_SensorGetName(nullptr), nullptr);
    EXPECT_EQ(Error(), "Sensor hasn't been opened yet");
    EXPECT_EQ(HUX_SensorGetType(nullptr), HUX_SENSOR_INVALID);
    EXPECT_EQ(HUX_SensorGetNonPortableType(nullptr), -1);
    EXPECT_EQ(HUX_SensorGetInstanceID(nullptr), -1);
    EXPECT_EQ(HUX_SensorGetData(nullptr, data, 3), -1);
    EXPECT_EQ(HUX_SensorGetDataWithTimestamp(nullptr, nullptr, data, 3), -1);
    // The close returns nothing, so the error text is the only sign of its refusal. The calls
    // above may leave the same text behind, hence the clear.
    HUX_ClearError();
    HUX_SensorClose(nullptr);
    EXPECT_EQ(Error(), "Sensor hasn't been opened yet");
}

// Two sensors whose updates run a hook.
struct TestSensors {
    // Filled each time Init runs, so tests compare against these entries and not against fixed
    // numbers.
    static inline int ids[2];
    static inline int opens = 0;
    static inline int closes = 0;
    // May be empty, in which case an update does nothing. The Update callback tests for that
    // first, because calling an empty std::function throws.
    static inline std::function<void(HUX_Sensor *)> on_update;

    // Starts from a copy of the dummy's table, so an entry that is not replaced here keeps the
    // dummy's function. The lambdas capture nothing, which is what lets them convert to the plain
    // function pointers of the table.
    static HUX_SensorDriver Driver()
    {
        HUX_SensorDriver driver = HUX_DUMMY_SensorDriver;
        driver.Init = [] {
            ids[0] = HUX_GetNextSensorInstanceID();
            ids[1] = HUX_GetNextSensorInstanceID();
            return 0;
        };
        driver.GetCount = [] { return 2; };
        driver.GetDeviceName = [](int i) { return i == 0 ? "Accelerometer" : "Gyroscope"; };
        driver.GetDeviceType = [](int i) { return i == 0 ? HUX_SENSOR_ACCEL : HUX_SENSOR_GYRO; };
        driver.GetDeviceNonPortableType = [](int i) { return 100 + i; };
        driver.GetDeviceInstanceID = [](int i) { return ids[i]; };
        // Counts opens that reach the driver, not calls of HUX_SensorOpen: a second open of the
        // same sensor does not show here.
        driver.Open = [](HUX_Sensor *, int) {
            ++opens;
            return 0;
        };
        driver.Update = [](HUX_Sensor *sensor) {
            if (on_update) on_update(sensor);
        };
        driver.Close = [](HUX_Sensor *) { ++closes; };
        return driver;
    }
};

class SensorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The driver array keeps a pointer to driver_, which is why it is a fixture member and not
        // a local. The swap has to come before HUX_InitSubSystem, which runs Init from this table.
        driver_ = TestSensors::Driver();
        saved_ = HUX_sensor_drivers[0];
        HUX_sensor_drivers[0] = &driver_;
        // Static members outlive a single test, so counts and hook from the previous one are
        // dropped here.
        TestSensors::opens = TestSensors::closes = 0;
        TestSensors::on_update = nullptr;
        ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_SENSOR), 0) << Error();
    }
    void TearDown() override
    {
        // Quit comes before the old driver goes back, so that sensors a test left open are closed
        // through the driver that opened them.
        HUX_Quit();
        TestSensors::on_update = nullptr;
        HUX_sensor_drivers[0] = saved_;
    }

    HUX_SensorDriver driver_;
    HUX_SensorDriver *saved_ = nullptr;
};

TEST_F(SensorTest, DevicesAndOpens)
{
    EXPECT_EQ(HUX_NumSensors(), 2);
    EXPECT_STREQ(HUX_SensorGetDeviceName(1), "Gyroscope");
    EXPECT_EQ(HUX_SensorGetDeviceType(1), HUX_SENSOR_GYRO);
    EXPECT_EQ(HUX_SensorGetDeviceNonPortableType(1), 101);
    EXPECT_EQ(HUX_SensorGetDeviceInstanceID(1), TestSensors::ids[1]);
    // Index 2 is one past the last sensor.
    EXPECT_EQ(HUX_SensorGetDeviceInstanceID(2), -1);
    EXPECT_EQ(Error(), "There are 2 sensors available");

    int updates = 0;
    // Set before the open, because this test wants to see the read that the open itself makes.
    TestSensors::on_update = [&](HUX_Sensor *) { ++updates; };
    HUX_Sensor *sensor = HUX_SensorOpen(1);
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(updates, 1) << "read once at the open";
    // Opening the same index again returns the same handle and only raises its count, so the
    // driver's Open has still run once.
    EXPECT_EQ(HUX_SensorOpen(1), sensor);
    EXPECT_EQ(TestSensors::opens, 1);
    EXPECT_STREQ(HUX_SensorGetName(sensor), "Gyroscope");
    EXPECT_EQ(HUX_SensorGetType(sensor), HUX_SENSOR_GYRO);
    EXPECT_EQ(HUX_SensorGetNonPortableType(sensor), 101);
    EXPECT_EQ(HUX_SensorGetInstanceID(sensor), TestSensors::ids[1]);
    EXPECT_EQ(HUX_SensorFromInstanceID(TestSensors::ids[1]), sensor);

    // Two opens need two closes: the first takes the count from 2 to 1, and only the second
    // reaches the driver.
    HUX_SensorClose(sensor);
    EXPECT_EQ(TestSensors::closes, 0);
    HUX_SensorClose(sensor);
    EXPECT_EQ(TestSensors::closes, 1);
    EXPECT_EQ(HUX_SensorFromInstanceID(TestSensors::ids[1]), nullptr);
}

#define CALL(call) HUX_HANDLE_CALL(HUX_Sensor, call)

// Each entry is one call on the handle h, with its outputs in o. HUX_SensorClose returns nothing,
// so a comma expression gives its entry the value 0.
const std::vector<hux_test::HandleCall<HUX_Sensor>> SENSOR_CALLS = {
    CALL(HUX_SensorGetName(h)),
    CALL(HUX_SensorGetType(h)),
    CALL(HUX_SensorGetNonPortableType(h)),
    CALL(HUX_SensorGetInstanceID(h)),
    CALL(HUX_SensorGetData(h, o.f, 3)),
    CALL(HUX_SensorGetDataWithTimestamp(h, &o.t, o.f, 3)),
    CALL((HUX_SensorClose(h), 0)),
};

#undef CALL

// One sensor is fully closed and the other stays open, so the list of calls can be tried on a
// stale handle and on a foreign one while a real sensor is live.
TEST_F(SensorTest, ClosedAndForeignHandlesAnswerAsNull)
{
    HUX_Sensor *closed = HUX_SensorOpen(0);
    HUX_Sensor *live = HUX_SensorOpen(1);
    ASSERT_TRUE(closed && live) << Error();
    HUX_SensorClose(closed);
    HUX_Sensor *foreign = hux_test::ForeignCopy(live);

    hux_test::ExpectLikeNull(SENSOR_CALLS, closed, foreign);

    // The list of calls includes HUX_SensorClose. A count still at 1 shows that neither bad handle
    // reached the driver and that the live sensor was not closed through its copy.
    EXPECT_EQ(TestSensors::closes, 1) << "only the closed one";
    HUX_free(foreign);
    HUX_SensorClose(live);
    HUX_ClearError();
    HUX_SensorClose(live);
    EXPECT_EQ(Error(), "Sensor hasn't been opened yet") << "a second close is refused like NULL";
    EXPECT_EQ(TestSensors::closes, 2);
}

TEST_F(SensorTest, ASensorClosedDuringTheCycleIsClosedAtOnce)
{
    HUX_Sensor *sensor = HUX_SensorOpen(0);
    // Set after the open, since an open reads the sensor once and would already run this hook. The
    // hook closes the sensor it was called for, while the cycle is still walking the list.
    TestSensors::on_update = [&](HUX_Sensor *s) {
        HUX_SensorClose(s);
        EXPECT_EQ(HUX_SensorGetInstanceID(s), -1) << "still listed, but no longer open";
        EXPECT_EQ(HUX_SensorFromInstanceID(TestSensors::ids[0]), nullptr);
        HUX_ClearError();
        HUX_SensorClose(s);
        EXPECT_EQ(Error(), "Sensor hasn't been opened yet") << "a second close does not count down again";
    };
    HUX_SensorUpdate();
    // Two closes were tried inside the hook, but the driver sees one.
    EXPECT_EQ(TestSensors::closes, 1);
    TestSensors::on_update = nullptr;
    EXPECT_EQ(HUX_SensorGetInstanceID(sensor), -1);
}

TEST_F(SensorTest, SamplesAreStoredAndPosted)
{
    HUX_Sensor *sensor = HUX_SensorOpen(0);
    ASSERT_NE(sensor, nullptr);
    // Empties the queue, so the single event expected further down can only come from the sample.
    TakeAll();
    const float sample[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Returns the number of events posted: 1 here, and 0 further down once the event type is
    // disabled.
    EXPECT_EQ(HUX_PrivateSensorUpdate(sensor, 1234, sample, 9), 1);

    // 20 slots are more than the 16 values a sensor can hand out, and the -1 fill shows which ones
    // were written: 0 to 8 get the sample, 9 to 15 get zeros, 16 to 19 stay at -1.
    float data[20];
    std::fill(data, data + 20, -1.0f);
    uint64_t timestamp = 0;
    EXPECT_EQ(HUX_SensorGetDataWithTimestamp(sensor, &timestamp, data, 20), 0);
    EXPECT_EQ(timestamp, 1234u);
    EXPECT_EQ(std::vector<float>(data, data + 10), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    EXPECT_EQ(data[16], -1.0f) << "at most 16 values are copied";
    std::fill(data, data + 20, -1.0f);
    EXPECT_EQ(HUX_SensorGetData(sensor, data, 3), 0);
    EXPECT_EQ(data[3], -1.0f);
    // A negative count copies nothing and still succeeds, and NULL is accepted when the count is
    // 0. NULL with a positive count is an error.
    EXPECT_EQ(HUX_SensorGetData(sensor, data, -4), 0);
    EXPECT_EQ(HUX_SensorGetData(sensor, nullptr, 0), 0);
    EXPECT_EQ(HUX_SensorGetDataWithTimestamp(sensor, &timestamp, nullptr, 3), -1);
    EXPECT_EQ(Error(), "Parameter 'data' is invalid");

    const std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, (uint32_t)HUX_SENSORUPDATE);
    EXPECT_EQ(events[0].sensor.which, TestSensors::ids[0]);
    // An event has room for six values, so the nine of the sample are cut to the first six.
    EXPECT_EQ(std::vector<float>(events[0].sensor.data, events[0].sensor.data + 6),
              (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(events[0].sensor.timestamp_us, 1234u);

    // One value, the 9 at the end of the sample. The event pads the other five with zeros, while
    // the sensor's own store changes only in its first slot and now begins 9, 2, 3.
    EXPECT_EQ(HUX_PrivateSensorUpdate(sensor, 1, sample + 8, 1), 1);
    const std::vector<HUX_Event> short_sample = TakeAll();
    ASSERT_EQ(short_sample.size(), 1u);
    EXPECT_EQ(std::vector<float>(short_sample[0].sensor.data, short_sample[0].sensor.data + 6),
              (std::vector<float>{9, 0, 0, 0, 0, 0}));
    HUX_SensorGetData(sensor, data, 2);
    EXPECT_EQ(data[1], 2.0f) << "values past the count keep their old contents";

    // Disabling the event type stops the posting but not the storing, so the new timestamp 5 must
    // still be readable.
    HUX_EventState(HUX_SENSORUPDATE, HUX_DISABLE);
    EXPECT_EQ(HUX_PrivateSensorUpdate(sensor, 5, sample, 1), 0);
    HUX_SensorGetDataWithTimestamp(sensor, &timestamp, data, 1);
    EXPECT_EQ(timestamp, 5u) << "stored though not posted";
    HUX_SensorClose(sensor);
}

TEST_F(SensorTest, TheEventPumpReadsSensors)
{
    HUX_Sensor *sensor = HUX_SensorOpen(0);
    const float g[3] = {0, 0, HUX_STANDARD_GRAVITY};
    // Stands in for a driver that delivers one sample per update. It is set after the open, so the
    // read made by the open posts nothing.
    TestSensors::on_update = [&](HUX_Sensor *s) { HUX_PrivateSensorUpdate(s, 0, g, 3); };
    TakeAll();
    // One pump runs one cycle over the one open sensor, which gives exactly one event.
    HUX_PumpEvents();
    EXPECT_EQ(TakeAll().size(), 1u);
    HUX_SensorClose(sensor);
}

TEST_F(SensorTest, AFinalCloseDuringTheCycleWaitsForItsEnd)
{
    HUX_Sensor *accel = HUX_SensorOpen(0);
    HUX_Sensor *gyro = HUX_SensorOpen(1);
    std::vector<HUX_Sensor *> updated;
    // Both opens are done before the hook is set, so updated lists only what the cycle itself
    // visits. The gyroscope was opened last and is visited first, and its close must not stop the
    // walk from reaching the accelerometer.
    TestSensors::on_update = [&](HUX_Sensor *sensor) {
        updated.push_back(sensor);
        if (sensor == gyro) {
            HUX_SensorClose(gyro);
            EXPECT_EQ(TestSensors::closes, 0) << "still listed while the cycle runs";
        }
    };
    HUX_SensorUpdate();
    EXPECT_EQ(updated, (std::vector<HUX_Sensor *>{gyro, accel})) << "newest first, the closed one included";
    // The driver's Close has run by the time HUX_SensorUpdate returns.
    EXPECT_EQ(TestSensors::closes, 1);
    EXPECT_EQ(HUX_SensorFromInstanceID(TestSensors::ids[1]), nullptr);
    HUX_SensorClose(accel);
}

TEST_F(SensorTest, ACycleIsNotEnteredTwice)
{
    HUX_Sensor *sensor = HUX_SensorOpen(0);
    // Atomic because the hook runs on the other thread while this one reads and writes them.
    std::atomic<bool> inside{false}, release{false};
    std::atomic<int> updates{0};
    TestSensors::on_update = [&](HUX_Sensor *) {
        ++updates;
        // Announces that the cycle is running, then the hook spins until release, which holds the
        // cycle open for as long as the test needs.
        inside = true;
        while (!release) std::this_thread::yield();
    };
    std::thread first([] { HUX_SensorUpdate(); });
    while (!inside) std::this_thread::yield();
    HUX_SensorUpdate();  // returns at once
    // Still 1, so the second call read no sensor. Had it waited for the first cycle, the test
    // would hang, because release is set only after it returns.
    EXPECT_EQ(updates, 1);
    // Must come before the join, since the first thread cannot leave the hook without it.
    release = true;
    first.join();
    TestSensors::on_update = nullptr;
    HUX_SensorClose(sensor);
}

TEST_F(SensorTest, ShutDownClosesHeldSensors)
{
    // Three opens on two sensors: the first is held twice. Shutdown does not wait for matching
    // closes and closes each sensor once, hence 2.
    HUX_SensorOpen(0);
    HUX_SensorOpen(0);
    HUX_SensorOpen(1);
    HUX_QuitSubSystem(HUX_INIT_SENSOR);
    EXPECT_EQ(TestSensors::closes, 2);
    HUX_QuitSubSystem(HUX_INIT_SENSOR);  // a repeated stop is harmless
    EXPECT_FALSE(HUX_WasInit(HUX_INIT_EVENTS));
}

TEST(SensorStart, AFailedStartReleasesTheEventSubsystem)
{
    HUX_SensorDriver failing = HUX_DUMMY_SensorDriver;
    // HUX_SetError returns -1, so this one expression both sets the text and makes Init fail.
    failing.Init = [] { return HUX_SetError("no sensors here"); };
    HUX_SensorDriver *saved = HUX_sensor_drivers[0];
    HUX_sensor_drivers[0] = &failing;
    EXPECT_EQ(HUX_InitSubSystem(HUX_INIT_SENSOR), -1);
    // The cleanup after the failure must not overwrite the driver's own error text.
    EXPECT_EQ(Error(), "no sensors here");
    EXPECT_FALSE(HUX_WasInit(HUX_INIT_SENSOR));
    EXPECT_FALSE(HUX_WasInit(HUX_INIT_EVENTS));
    // failing is a local, so the array must stop pointing at it before the test returns.
    HUX_sensor_drivers[0] = saved;
    HUX_Quit();
}

}  // namespace
