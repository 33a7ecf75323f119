// Joystick handles after their close and from elsewhere: every call that
// takes one answers as for NULL, and reads nothing through it; and reads of
// the state while another thread updates, closes and attaches.
#include <atomic>
#include <thread>

#include "hux_handle_test.h"
#include "hux_joystick_test.h"

namespace {

using hux_test::JoystickTest;
using hux_test::RecordingPad;

// The table's expressions use h and o, which are not declared here, so the expansion of
// HUX_HANDLE_CALL has to supply both. An expression that spells them otherwise does not compile.
#define CALL(call) HUX_HANDLE_CALL(HUX_Joystick, call)

// A function that takes a joystick handle is covered only if it has a row here. Calls that return
// nothing are written with the comma operator, as in (HUX_JoystickClose(h), 0), so that the row
// still yields a value to compare with the answer for NULL.
const std::vector<hux_test::HandleCall<HUX_Joystick>> JOYSTICK_CALLS = {
    CALL(HUX_JoystickName(h)),
    CALL(HUX_JoystickPath(h)),
    CALL(HUX_JoystickGetPlayerIndex(h)),
    CALL((HUX_JoystickSetPlayerIndex(h, 2), 0)),
    CALL(HUX_JoystickGetGUID(h)),
    CALL(HUX_JoystickGetVendor(h)),
    CALL(HUX_JoystickGetProduct(h)),
    CALL(HUX_JoystickGetProductVersion(h)),
    CALL(HUX_JoystickGetFirmwareVersion(h)),
    CALL(HUX_JoystickGetSerial(h)),
    CALL(HUX_JoystickGetType(h)),
    CALL(HUX_JoystickGetAttached(h)),
    CALL(HUX_JoystickInstanceID(h)),
    CALL(HUX_JoystickCurrentPowerLevel(h)),
    CALL(HUX_JoystickNumAxes(h)),
    CALL(HUX_JoystickNumHats(h)),
    CALL(HUX_JoystickNumBalls(h)),
    CALL(HUX_JoystickNumButtons(h)),
    CALL(HUX_JoystickGetAxis(h, 0)),
    CALL(HUX_JoystickGetAxisInitialState(h, 0, &o.s)),
    CALL(HUX_JoystickGetHat(h, 0)),
    CALL(HUX_JoystickGetBall(h, 0, &o.i1, &o.i2)),
    CALL(HUX_JoystickGetButton(h, 0)),
    CALL(HUX_JoystickRumble(h, 1, 2, 100)),
    CALL(HUX_JoystickRumbleTriggers(h, 1, 2, 100)),
    CALL(HUX_JoystickHasLED(h)),
    CALL(HUX_JoystickHasRumble(h)),
    CALL(HUX_JoystickHasRumbleTriggers(h)),
    CALL(HUX_JoystickSetLED(h, 1, 2, 3)),
    CALL(HUX_JoystickSendEffect(h, "x", 1)),
    CALL(HUX_JoystickSetVirtualAxis(h, 0, 100)),
    CALL(HUX_JoystickSetVirtualButton(h, 0, 1)),
    CALL(HUX_JoystickSetVirtualHat(h, 0, HUX_HAT_UP)),
    CALL(HUX_JoystickIsHaptic(h)),
    CALL(HUX_HapticOpenFromJoystick(h)),
    CALL((HUX_JoystickClose(h), 0)),
};

#undef CALL

// Runs the whole table on a closed handle and on a copy of an open one, while the open original
// serves as the witness: a call that got through to a device would show up in its recordings or
// its player index.
TEST_F(JoystickTest, ClosedAndForeignHandlesAnswerAsNull)
{
    RecordingPad closed_pad, live_pad;
    HUX_Joystick *closed = closed_pad.Open();
    HUX_Joystick *live = live_pad.Open();
    HUX_JoystickClose(closed);
    // The copy is made while the original is open, so its contents look like a usable joystick and
    // only its address tells it apart. It is plain memory, hence HUX_free below and not
    // HUX_JoystickClose.
    HUX_Joystick *foreign = hux_test::ForeignCopy(live);
    // Saved before the table runs, because one of its rows sets the player index to 2.
    const int player_index = HUX_JoystickGetPlayerIndex(live);

    hux_test::ExpectLikeNull(JOYSTICK_CALLS, closed, foreign);

    EXPECT_EQ(HUX_JoystickGetPlayerIndex(live), player_index) << "the live pad is untouched";
    // The table rumbles, sets an LED and sends an effect, so a pad reached through either bad
    // handle would have recorded something.
    EXPECT_TRUE(closed_pad.rumbles.empty() && live_pad.rumbles.empty());
    EXPECT_TRUE(live_pad.leds.empty() && live_pad.effects.empty());
    HUX_free(foreign);
    HUX_JoystickClose(live);
    // The refused calls above may have left an error behind. Clearing it makes the text checked
    // next come from the second close alone.
    HUX_ClearError();
    HUX_JoystickClose(live);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'joystick' is invalid") << "a second close is refused like NULL";
}

// Checks that the functions drivers call during their own open accept the handle before the open
// has finished, although a lookup by instance ID must not find it yet.
TEST_F(JoystickTest, AJoystickIsValidWhileItsDriverOpensIt)
{
    // A driver that adds a touchpad and a sensor at its open.
    static HUX_JoystickDriver driver;
    // Starts from a full copy of the virtual driver, so that only Open differs. The object is
    // static, which keeps the pointer handed to the scoped driver valid and lets the lambda below,
    // which captures nothing, become a plain function pointer.
    driver = HUX_VIRTUAL_JoystickDriver;
    driver.Open = [](HUX_Joystick *joystick, int index) {
        // The real open runs first, and the touchpad and sensor are added to the joystick it has
        // set up. Its result is passed on unchanged.
        const int result = HUX_VIRTUAL_JoystickDriver.Open(joystick, index);
        HUX_PrivateJoystickAddTouchpad(joystick, 2);
        HUX_PrivateJoystickAddSensor(joystick, HUX_SENSOR_ACCEL, 100.0f);
        EXPECT_EQ(HUX_JoystickFromInstanceID(joystick->instance_id), nullptr) << "found only once it is open";
        return result;
    };
    hux_test::ScopedJoystickDriver scoped(2, &driver);
    RecordingPad pad;
    HUX_Joystick *joystick = pad.Open(pad.Desc(HUX_JOYSTICK_TYPE_UNKNOWN, 3, 2, 0));
    ASSERT_NE(joystick, nullptr);
    // A count of 1 shows that the add was accepted during the open; a handle refused as invalid
    // would have left it at 0.
    EXPECT_EQ(joystick->ntouchpads, 1);
    EXPECT_EQ(joystick->nsensors, 1);
    // The same lookup that gave nullptr inside Open must succeed once HUX_JoystickOpen has
    // returned.
    EXPECT_EQ(HUX_JoystickFromInstanceID(HUX_JoystickInstanceID(joystick)), joystick);
    HUX_JoystickClose(joystick);
}

// Readers of a pad's state while another thread updates it, and opens,
// closes, attaches and detaches others. Bounded in time, for the thread and
// address checks.
TEST_F(JoystickTest, ReadersMeetUpdatesClosesAndAttaches)
{
    RecordingPad pad;
    HUX_Joystick *joystick = pad.Open();
    std::atomic<bool> done{false};
    // The atomic protects only the pointer's own hand-over. The joystick behind it may be closed
    // at any moment, and coping with that is up to the calls under test.
    std::atomic<HUX_Joystick *> other{nullptr};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        // Everything is captured by reference, which holds because the threads are joined before
        // these locals go away.
        readers.emplace_back([&] {
            while (!done) {
                const int16_t value = HUX_JoystickGetAxis(joystick, 0);
                // The writer stores only multiples of 7, and the initial 0 is one too. Any other
                // value would be a torn read or one from somewhere else.
                EXPECT_TRUE(value % 7 == 0) << value;
                HUX_JoystickGetButton(joystick, 3);
                HUX_JoystickGetHat(joystick, 0);
                // Another thread's joystick that may be closed at any time.
                HUX_Joystick *maybe = other.load();
                // The handle may be NULL, open or already closed here, so no answer can be
                // expected; the calls only have to be harmless.
                HUX_JoystickGetAxis(maybe, 1);
                HUX_JoystickNumButtons(maybe);
                HUX_JoystickName(maybe);
            }
        });
    }
    // Runs for two seconds of ticks, however many rounds that allows.
    const uint32_t end = HUX_GetTicks() + 2000;
    for (int i = 0; !HUX_TICKS_PASSED(HUX_GetTicks(), end); ++i) {
        // The largest value is 3999 * 7 = 27993, which fits int16_t, so the cast never wraps and
        // the readers' test for multiples of 7 stays true.
        HUX_JoystickSetVirtualAxis(joystick, 0, (int16_t)(i % 4000 * 7));
        HUX_JoystickSetVirtualButton(joystick, 3, (uint8_t)(i & 1));
        HUX_JoystickUpdate();
        hux_test::TakeAll();
        const int index = HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_WHEEL, 2, 2, 0);
        HUX_Joystick *opened = HUX_JoystickOpen(index);
        // Published while open and not reset after the close below, so readers go on using a
        // closed handle until the next round stores a new one.
        other = opened;
        HUX_JoystickUpdate();
        HUX_JoystickClose(opened);
        HUX_JoystickDetachVirtual(index);
    }
    // Must come before the joins, since the readers loop until they see it. The pad they share is
    // closed only after the last of them has ended.
    done = true;
    for (std::thread &reader : readers) reader.join();
    HUX_JoystickClose(joystick);
}

}  // namespace
