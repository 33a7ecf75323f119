// Event records: the fixed layout, copies by value, and user type codes.
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include <gtest/gtest-spi.h>

#include "hux_events_test.h"
// After the library headers; once for the whole test program.
#include "hux_alloc_check.h"

namespace {

using hux_test::EventsTest;

// Checks at compile time, so a moved field stops the build. The message is built from the
// arguments, for example "HUX_Keysym.mod".
#define EXPECT_AT(record, field, offset) static_assert(offsetof(record, field) == (offset), #record "." #field)

// The size is a multiple of the alignment, 7 times 8, so events in an array follow each other
// without gaps.
static_assert(sizeof(HUX_Event) == 56 && alignof(HUX_Event) == 8);
static_assert(sizeof(HUX_Keysym) == 16);
EXPECT_AT(HUX_Keysym, keycode, 4);
EXPECT_AT(HUX_Keysym, mod, 8);
EXPECT_AT(HUX_Keysym, unused, 12);

EXPECT_AT(HUX_CommonEvent, timestamp, 4);
EXPECT_AT(HUX_DisplayEvent, display, 8);
EXPECT_AT(HUX_DisplayEvent, event, 12);
EXPECT_AT(HUX_DisplayEvent, data1, 16);
EXPECT_AT(HUX_WindowEvent, windowid, 8);
EXPECT_AT(HUX_WindowEvent, event, 12);
EXPECT_AT(HUX_WindowEvent, data1, 16);
EXPECT_AT(HUX_WindowEvent, data2, 20);
EXPECT_AT(HUX_SysWMEvent, msg, 8);
EXPECT_AT(HUX_KeyboardEvent, windowid, 8);
EXPECT_AT(HUX_KeyboardEvent, state, 12);
EXPECT_AT(HUX_KeyboardEvent, repeat, 13);
EXPECT_AT(HUX_KeyboardEvent, keysym, 16);
// The text lies inside the record: from 12 to the start field at 44 there are 32 bytes. The
// extended record below leaves only 8 bytes, from 16 to 24, for its text.
EXPECT_AT(HUX_TextEditingEvent, text, 12);
EXPECT_AT(HUX_TextEditingEvent, start, 44);
EXPECT_AT(HUX_TextEditingEvent, length, 48);
EXPECT_AT(HUX_TextEditingExtEvent, text, 16);
EXPECT_AT(HUX_TextEditingExtEvent, start, 24);
EXPECT_AT(HUX_TextEditingExtEvent, length, 28);
EXPECT_AT(HUX_TextInputEvent, text, 12);
EXPECT_AT(HUX_MouseMotionEvent, which, 12);
EXPECT_AT(HUX_MouseMotionEvent, state, 16);
EXPECT_AT(HUX_MouseMotionEvent, yrel, 32);
// Button and state take one byte each, at 16 and 17, and clicks follows at 18; x then begins at
// 20, the next multiple of 4.
EXPECT_AT(HUX_MouseButtonEvent, button, 16);
EXPECT_AT(HUX_MouseButtonEvent, state, 17);
EXPECT_AT(HUX_MouseButtonEvent, clicks, 18);
EXPECT_AT(HUX_MouseButtonEvent, x, 20);
EXPECT_AT(HUX_MouseButtonEvent, y, 24);
EXPECT_AT(HUX_MouseWheelEvent, direction, 24);
EXPECT_AT(HUX_MouseWheelEvent, preciseX, 28);
EXPECT_AT(HUX_MouseWheelEvent, mouseY, 40);
EXPECT_AT(HUX_JoyAxisEvent, axis, 12);
EXPECT_AT(HUX_JoyAxisEvent, value, 16);
EXPECT_AT(HUX_JoyBallEvent, xrel, 16);
EXPECT_AT(HUX_JoyBallEvent, yrel, 18);
EXPECT_AT(HUX_JoyHatEvent, hat, 12);
EXPECT_AT(HUX_JoyHatEvent, value, 13);
EXPECT_AT(HUX_JoyButtonEvent, button, 12);
EXPECT_AT(HUX_JoyButtonEvent, state, 13);
EXPECT_AT(HUX_JoyDeviceEvent, which, 8);
EXPECT_AT(HUX_JoyBatteryEvent, level, 12);
EXPECT_AT(HUX_ControllerTouchpadEvent, finger, 16);
EXPECT_AT(HUX_ControllerTouchpadEvent, pressure, 28);
EXPECT_AT(HUX_ControllerSensorEvent, sensor, 12);
EXPECT_AT(HUX_ControllerSensorEvent, data, 16);
EXPECT_AT(HUX_ControllerSensorEvent, timestamp_us, 32);
EXPECT_AT(HUX_AudioDeviceEvent, which, 8);
EXPECT_AT(HUX_AudioDeviceEvent, iscapture, 12);
EXPECT_AT(HUX_SensorEvent, data, 12);
EXPECT_AT(HUX_SensorEvent, timestamp_us, 40);
EXPECT_AT(HUX_TouchFingerEvent, touchid, 8);
EXPECT_AT(HUX_TouchFingerEvent, fingerid, 16);
EXPECT_AT(HUX_TouchFingerEvent, x, 24);
EXPECT_AT(HUX_TouchFingerEvent, pressure, 40);
EXPECT_AT(HUX_TouchFingerEvent, windowid, 44);
EXPECT_AT(HUX_MultiGestureEvent, dtheta, 16);
EXPECT_AT(HUX_MultiGestureEvent, numfingers, 32);
EXPECT_AT(HUX_DollarGestureEvent, gestureid, 16);
EXPECT_AT(HUX_DollarGestureEvent, numfingers, 24);
EXPECT_AT(HUX_DollarGestureEvent, y, 36);
EXPECT_AT(HUX_DropEvent, file, 8);
EXPECT_AT(HUX_DropEvent, windowid, 16);
EXPECT_AT(HUX_UserEvent, windowid, 8);
EXPECT_AT(HUX_UserEvent, code, 12);
// The 8 bytes between data1 and data2 match pointers of a 64-bit target.
EXPECT_AT(HUX_UserEvent, data1, 16);
EXPECT_AT(HUX_UserEvent, data2, 24);

// True when a record is no larger than HUX_Event and keeps type and timestamp at 0 and 4. Code may
// then read both through the common record, whichever kind of event is stored.
template <typename Record>
constexpr bool FitsAndStartsWithTypeAndTime()
{
    return sizeof(Record) <= sizeof(HUX_Event) && offsetof(Record, type) == 0 && offsetof(Record, timestamp) == 4;
}
// One failing record makes the whole condition false, and the message does not say which; test the
// records singly to find it.
static_assert(
    FitsAndStartsWithTypeAndTime<HUX_CommonEvent>() && FitsAndStartsWithTypeAndTime<HUX_DisplayEvent>() &&
    FitsAndStartsWithTypeAndTime<HUX_WindowEvent>() && FitsAndStartsWithTypeAndTime<HUX_KeyboardEvent>() &&
    FitsAndStartsWithTypeAndTime<HUX_TextEditingEvent>() && FitsAndStartsWithTypeAndTime<HUX_TextEditingExtEvent>() &&
    FitsAndStartsWithTypeAndTime<HUX_TextInputEvent>() && FitsAndStartsWithTypeAndTime<HUX_MouseMotionEvent>() &&
    FitsAndStartsWithTypeAndTime<HUX_MouseButtonEvent>() && FitsAndStartsWithTypeAndTime<HUX_MouseWheelEvent>() &&
    FitsAndStartsWithTypeAndTime<HUX_JoyAxisEvent>() && FitsAndStartsWithTypeAndTime<HUX_JoyBallEvent>() &&
    FitsAndStartsWithTypeAndTime<HUX_JoyHatEvent>() && FitsAndStartsWithTypeAndTime<HUX_JoyButtonEvent>() &&
    FitsAndStartsWithTypeAndTime<HUX_JoyDeviceEvent>() && FitsAndStartsWithTypeAndTime<HUX_JoyBatteryEvent>() &&
    FitsAndStartsWithTypeAndTime<HUX_ControllerTouchpadEvent>() &&
    FitsAndStartsWithTypeAndTime<HUX_ControllerSensorEvent>() && FitsAndStartsWithTypeAndTime<HUX_AudioDeviceEvent>() &&
    FitsAndStartsWithTypeAndTime<HUX_SensorEvent>() && FitsAndStartsWithTypeAndTime<HUX_UserEvent>() &&
    FitsAndStartsWithTypeAndTime<HUX_SysWMEvent>() && FitsAndStartsWithTypeAndTime<HUX_TouchFingerEvent>() &&
    FitsAndStartsWithTypeAndTime<HUX_MultiGestureEvent>() && FitsAndStartsWithTypeAndTime<HUX_DollarGestureEvent>() &&
    FitsAndStartsWithTypeAndTime<HUX_DropEvent>());

TEST_F(EventsTest, RecordsComeBackByteForByteExceptTheTimestamp)
{
    // The list mixes record kinds with different layouts. HUX_SYSWMEVENT would not fit in, because
    // the queue copies the message its msg points to, and the byte pattern below would make that a
    // wild pointer.
    const uint32_t types[] = {HUX_QUIT,         HUX_DISPLAYEVENT,  HUX_WINDOWEVENT,   HUX_KEYDOWN,
                              HUX_TEXTINPUT,    HUX_MOUSEWHEEL,    HUX_JOYAXISMOTION, HUX_CONTROLLERSENSORUPDATE,
                              HUX_FINGERMOTION, HUX_DOLLARGESTURE, HUX_SENSORUPDATE,  HUX_USEREVENT + 7};
    for (uint32_t type : types) {
        HUX_Event sent;
        // Neighbouring bytes differ by 7, so a shifted or shortened copy would not compare equal.
        // The pattern covers the whole record, which is why type and timestamp are set after it.
        for (size_t i = 0; i < sizeof(sent.raw); ++i) sent.raw[i] = (uint8_t)(i * 7 + type);
        sent.type = type;
        // A marker the push has to overwrite; the check after the push looks for its absence.
        sent.common.timestamp = 0xDEADBEEF;
        ASSERT_EQ(HUX_PushEvent(&sent), 1) << std::hex << type;
        EXPECT_NE(sent.common.timestamp, 0xDEADBEEFu) << "the push stamps the caller's record";

        HUX_Event got;
        ASSERT_EQ(HUX_PeepEvents(&got, 1, HUX_GETEVENT, type, type), 1);
        // The whole record can be compared, timestamp included, because the push wrote its stamp
        // into sent as well as into the queued copy.
        EXPECT_EQ(0, memcmp(&got, &sent, sizeof(got))) << std::hex << type;
    }
}

TEST_F(EventsTest, AddedEventsKeepTheirTimestamp)
{
    HUX_Event e = hux_test::UserEvent(HUX_USEREVENT);
    e.common.timestamp = 1234;
    // An add stores the record as it is, while HUX_PushEvent would replace the 1234. The type
    // range plays no part in an add, hence the zeros.
    ASSERT_EQ(HUX_PeepEvents(&e, 1, HUX_ADDEVENT, 0, 0), 1);
    HUX_Event got;
    ASSERT_EQ(HUX_PeepEvents(&got, 1, HUX_GETEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT), 1);
    EXPECT_EQ(got.common.timestamp, 1234u);
}

// The counter of user types lives for the process: each case counts in a
// fresh one (the death-test style that starts the program again), which
// shows its failures on its error output.
template <typename F>
void InFreshProcess(F body)
{
    // Must be set before EXPECT_EXIT. The default style may fork the running process, and the
    // child would inherit a counter that earlier cases have moved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failures inside the child do not reach the parent's results by themselves. They are
    // collected in an array, printed, and turned into exit code 1, which the parent sees as a
    // mismatch with 0. The inner braces end the interception before the array is read.
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray failures;
            {
                ::testing::ScopedFakeTestPartResultReporter catcher(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
                body();
            }
            for (int i = 0; i < failures.size(); i++) {
                const ::testing::TestPartResult &f = failures.GetTestPartResult(i);
                fprintf(stderr, "%s:%d: %s\n", f.file_name(), f.line_number(), f.message());
            }
            std::exit(failures.size() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RegisterEvents, HandsOutBlocksOfTheUserRange)
{
    InFreshProcess([] {
        // Zero and negative counts give the error value and use up nothing, for the first real
        // request still gets 0x8000.
        EXPECT_EQ(HUX_RegisterEvents(0), 0xFFFFFFFFu);
        EXPECT_EQ(HUX_RegisterEvents(-3), 0xFFFFFFFFu);
        EXPECT_EQ(HUX_RegisterEvents(1), 0x8000u);
        EXPECT_EQ(HUX_RegisterEvents(1), 0x8001u);
        // The sum is 0x10001, past the end. The refusal leaves the counter at 0x8002, where the
        // next, smaller request starts.
        EXPECT_EQ(HUX_RegisterEvents(0x7FFF), 0xFFFFFFFFu) << "0x8002 + 0x7FFF passes 0xFFFF";
        // 0x8002 + 0x7FFD is 0xFFFF, so the last type handed out is 0xFFFE and the range is used
        // up.
        EXPECT_EQ(HUX_RegisterEvents(0x7FFD), 0x8002u) << "the block may end at 0xFFFE";
        EXPECT_EQ(HUX_RegisterEvents(1), 0xFFFFFFFFu) << "0xFFFF is never handed out";
    });
}

TEST(RegisterEvents, TheWholeRangeAtOnce)
{
    InFreshProcess([] {
        // 0x8000 + 0x7FFF is 0xFFFF: this is the largest block that fits, and it needs an
        // untouched counter. After it even a single type is refused.
        EXPECT_EQ(HUX_RegisterEvents(0x7FFF), 0x8000u);
        EXPECT_EQ(HUX_RegisterEvents(1), 0xFFFFFFFFu);
    });
}

TEST_F(EventsTest, RegisteredTypesTravelLikeAnyOther)
{
    InFreshProcess([] {
        const uint32_t first = HUX_RegisterEvents(3);
        ASSERT_NE(first, 0xFFFFFFFFu);
        // Pushed in the order 2, 1, 0, so the event of the first type is the last in the queue and
        // the get below has to find it by type, not by position.
        for (int i = 2; i >= 0; --i) {
            HUX_Event e = hux_test::UserEvent(first + (uint32_t)i, i);
            ASSERT_EQ(HUX_PushEvent(&e), 1);
        }
        EXPECT_EQ(HUX_PeepEvents(nullptr, 0, HUX_PEEKEVENT, first + 1, first + 2), 2);
        HUX_Event got;
        ASSERT_EQ(HUX_PeepEvents(&got, 1, HUX_GETEVENT, first, first), 1);
        EXPECT_EQ(got.user.code, 0);
        // Disabling works for registered types too and flushes the queued event of first + 1. With
        // first already taken, only first + 2 is left.
        EXPECT_EQ(HUX_EventState(first + 1, HUX_DISABLE), HUX_ENABLE);
        EXPECT_EQ(hux_test::Types(hux_test::TakeAll()), std::vector<uint32_t>{first + 2});
    });
}

}  // namespace
