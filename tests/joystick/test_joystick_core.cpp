// The joystick core: the driver table and start-up, the lock, device indices
// and instance ids, open joysticks and their reference counts, player slots,
// rumble, lights and the update cycle.
#include <limits.h>

#include <atomic>
#include <thread>

#include "hux_joystick_test.h"
#include "hux_alloc_check.h"
#include "hux_memory_hooks.h"
#include "timer/HUX_timer_c.h"

namespace {

using hux_test::JoystickTest;
using hux_test::RecordingPad;
using hux_test::ScopedJoystickDriver;
using hux_test::TakeAll;
using hux_test::Types;

// Returns a std::string so that EXPECT_EQ compares the characters and not two pointers.
std::string Error()
{
    return HUX_GetError();
}

TEST(JoystickStart, DriversStandInFixedOrder)
{
    EXPECT_EQ(HUX_joystick_drivers[0], &HUX_HIDAPI_JoystickDriver);
    EXPECT_EQ(HUX_joystick_drivers[1], &HUX_LINUX_JoystickDriver);
    EXPECT_EQ(HUX_joystick_drivers[2], &HUX_VIRTUAL_JoystickDriver);

    ASSERT_EQ(HUX_Init(HUX_INIT_JOYSTICK), 0) << Error();
    EXPECT_TRUE(HUX_WasInit(HUX_INIT_EVENTS)) << "joysticks hold the event subsystem";
    EXPECT_EQ(HUX_NumJoysticks(), 0);
    HUX_QuitSubSystem(HUX_INIT_JOYSTICK);
    EXPECT_FALSE(HUX_WasInit(HUX_INIT_EVENTS));
    HUX_Quit();
}

// A driver whose start fails and that records its stop.
std::vector<int> quit_order;
// N is a template parameter because the table holds plain function pointers: a lambda that
// captured a number could not be converted to one. Entries not replaced here stay those of the
// virtual driver.
template <int N>
HUX_JoystickDriver RecordingDriver(bool fails)
{
    HUX_JoystickDriver driver = HUX_VIRTUAL_JoystickDriver;
    // The two lambdas have different types; the conditional works because both convert to the same
    // function pointer type, so both must return int.
    driver.Init = fails ? [] { return HUX_SetError("driver %d failed", N); } : [] { return 0; };
    driver.GetCount = [] { return 0; };
    // The list is shared by all the recording drivers, so a test clears it before it starts the
    // subsystem.
    driver.Quit = [] { quit_order.push_back(N); };
    return driver;
}

TEST(JoystickStart, FailsWhenEveryDriverFailsAndLeavesNothing)
{
    HUX_JoystickDriver d0 = RecordingDriver<0>(true), d1 = RecordingDriver<1>(true), d2 = RecordingDriver<2>(true);
    // Declared after the driver records, so the table gets its old entries back before the records
    // go out of scope.
    ScopedJoystickDriver s0(0, &d0), s1(1, &d1), s2(2, &d2);
    quit_order.clear();

    EXPECT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), -1);
    // The last driver's text is the one left, which shows that the first failure did not end the
    // loop over the table.
    EXPECT_EQ(Error(), "driver 2 failed") << "every driver is started";
    // Drivers whose Init failed are stopped too, so a driver's Quit has to cope with a start that
    // did not succeed.
    EXPECT_EQ(quit_order, (std::vector<int>{2, 1, 0}));
    EXPECT_FALSE(HUX_WasInit(HUX_INIT_JOYSTICK));
    EXPECT_FALSE(HUX_WasInit(HUX_INIT_EVENTS));
    EXPECT_FALSE(HUX_JoysticksInitialized());

    // The hint is set only after the failed start. A callback left registered would turn the flag
    // on here.
    HUX_SetHint("HUX_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
    EXPECT_FALSE(HUX_JoystickAllowsBackgroundEvents()) << "the hint callback is gone";
    HUX_Quit();
}

TEST(JoystickStart, OneWorkingDriverIsEnough)
{
    // Slot 2 keeps the real virtual driver, which does not write to quit_order, so only 1 and 0
    // are expected in the list.
    HUX_JoystickDriver d0 = RecordingDriver<0>(true), d1 = RecordingDriver<1>(false);
    ScopedJoystickDriver s0(0, &d0), s1(1, &d1);
    quit_order.clear();

    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0);
    HUX_Quit();
    EXPECT_EQ(quit_order, (std::vector<int>{1, 0})) << "stopped in reverse order";
}

TEST(JoystickStart, ShutDownClosesHeldJoysticksWhateverTheirCount)
{
    ASSERT_EQ(HUX_Init(HUX_INIT_JOYSTICK), 0);
    RecordingPad pad;
    HUX_Joystick *joystick = pad.Open();
    // Raises the count to two, and no close follows. A shut-down that merely dropped one reference
    // would leave the joystick open.
    ASSERT_NE(HUX_JoystickOpen(0), nullptr);
    // A duration of 0 sets no deadline, so the motors are still on at the shut-down and only the
    // close can stop them.
    ASSERT_EQ(HUX_JoystickRumble(joystick, 1, 2, 0), 0);
    const HUX_JoystickID id = HUX_JoystickInstanceID(joystick);

    // The pad is declared before this call and must outlive it, because the close still calls into
    // its Rumble callback.
    HUX_Quit();
    EXPECT_EQ(pad.rumbles.back(), (std::pair<int, int>{0, 0})) << "the motors stop at the close";

    ASSERT_EQ(HUX_Init(HUX_INIT_JOYSTICK), 0);
    EXPECT_EQ(HUX_JoystickFromInstanceID(id), nullptr);
    EXPECT_EQ(HUX_NumJoysticks(), 0) << "virtual devices go with the shut-down";
    HUX_Quit();
}

TEST(JoystickStart, HintFollowsWhileRunning)
{
    ASSERT_EQ(HUX_Init(HUX_INIT_JOYSTICK), 0);
    EXPECT_FALSE(HUX_JoystickAllowsBackgroundEvents());
    // The flag has to change within HUX_SetHint itself, as no update or restart comes between the
    // call and the check.
    HUX_SetHint("HUX_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
    EXPECT_TRUE(HUX_JoystickAllowsBackgroundEvents());
    HUX_SetHint("HUX_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "false");
    EXPECT_FALSE(HUX_JoystickAllowsBackgroundEvents());
    HUX_Quit();
}

TEST(JoystickLock, CountsItsDepthAndOutlivesTheShutDownWhileHeld)
{
    EXPECT_FALSE(HUX_JoysticksLocked());
    HUX_LockJoysticks();  // before any start: only the depth counts
    EXPECT_TRUE(HUX_JoysticksLocked());
    HUX_UnlockJoysticks();
    EXPECT_FALSE(HUX_JoysticksLocked());

    ASSERT_EQ(HUX_Init(HUX_INIT_JOYSTICK), 0);
    // Two locks and one unlock leave a depth of one, and that level is carried across HUX_Quit.
    // Only the last unlock brings the depth to zero.
    HUX_LockJoysticks();
    HUX_LockJoysticks();
    HUX_UnlockJoysticks();
    EXPECT_TRUE(HUX_JoysticksLocked()) << "one level still held";

    HUX_Quit();  // the holder keeps the mutex alive
    EXPECT_TRUE(HUX_JoysticksLocked());
    HUX_UnlockJoysticks();
    EXPECT_FALSE(HUX_JoysticksLocked());
}

TEST(JoystickLock, ReportsWithoutTheLockAreAsserted)
{
    ASSERT_EQ(HUX_Init(HUX_INIT_JOYSTICK), 0);
    RecordingPad pad;
    HUX_Joystick *joystick = pad.Open();
    // Lets the failed assertion return to the caller, so the test can go on and look at the
    // report.
    HUX_SetAssertionHandler([](const HUX_AssertData *, void *) { return HUX_ASSERTION_IGNORE; }, nullptr);
    // Drops earlier entries, so that the first one in the report belongs to the call below.
    HUX_ResetAssertionReport();

    // Called without hux_test::Locked on purpose; elsewhere a report call needs the lock.
    HUX_PrivateJoystickButton(joystick, 0, HUX_PRESSED);
    const HUX_AssertData *report = HUX_GetAssertionReport();
    ASSERT_NE(report, nullptr);
    EXPECT_STREQ(report->condition, "HUX_JoysticksLocked()");
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 0), 1) << "an ignored assertion lets the report go on";

    // Handler and report are global, so they are put back for the tests that follow.
    HUX_ResetAssertionReport();
    HUX_SetAssertionHandler(nullptr, nullptr);
    HUX_Quit();
}

TEST_F(JoystickTest, OpensOfOneDeviceShareOneReferenceCountedJoystick)
{
    RecordingPad pad;
    const HUX_VirtualJoystickDesc desc = pad.Desc();
    ASSERT_EQ(HUX_JoystickAttachVirtualEx(&desc), 0);
    HUX_Joystick *first = HUX_JoystickOpen(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pad.updates, 1) << "the open updates the joystick once";
    HUX_Joystick *second = HUX_JoystickOpen(0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(pad.updates, 1) << "the driver is not asked again";
    EXPECT_EQ(first->ref_count, 2);

    const HUX_JoystickID id = HUX_JoystickInstanceID(first);
    // first and second are the same pointer, so the order of the closes does not matter, only
    // their number. The record stays readable until the second close, which the name query relies
    // on.
    HUX_JoystickClose(first);
    EXPECT_EQ(HUX_JoystickFromInstanceID(id), first) << "one reference left";
    EXPECT_STREQ(HUX_JoystickName(first), "Virtual Controller");
    HUX_JoystickClose(second);
    EXPECT_EQ(HUX_JoystickFromInstanceID(id), nullptr);
}

TEST_F(JoystickTest, AnOpenAfterTheIndicesShiftedFindsTheOpenJoystick)
{
    RecordingPad a, b;
    const HUX_VirtualJoystickDesc da = a.Desc(), db = b.Desc();
    ASSERT_EQ(HUX_JoystickAttachVirtualEx(&da), 0);
    ASSERT_EQ(HUX_JoystickAttachVirtualEx(&db), 1);
    HUX_Joystick *joystick = HUX_JoystickOpen(1);
    // The open joystick's device moves from index 1 to index 0. An open that compared indices, and
    // not instance ids, would miss it and create a second record for the same device.
    ASSERT_EQ(HUX_JoystickDetachVirtual(0), 0);
    EXPECT_EQ(HUX_JoystickOpen(0), joystick);
    EXPECT_EQ(joystick->ref_count, 2);
    // Two closes, one for each of the two opens.
    HUX_JoystickClose(joystick);
    HUX_JoystickClose(joystick);
}

TEST_F(JoystickTest, InstanceIdsAreNeverHandedOutTwice)
{
    const int first = HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_WHEEL, 1, 1, 0);
    const HUX_JoystickID a = HUX_JoystickGetDeviceInstanceID(first);
    const HUX_JoystickID b =
        HUX_JoystickGetDeviceInstanceID(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_WHEEL, 1, 1, 0));
    // With a as the first id, the whole test expects a, a + 1, a + 2 and, after the restart, a +
    // 3.
    EXPECT_EQ(b, a + 1);

    ASSERT_EQ(HUX_JoystickDetachVirtual(first), 0);
    EXPECT_EQ(HUX_JoystickGetDeviceInstanceID(0), b) << "the second device moved down";
    // The new device takes index 1, which the shift has freed, but a fresh id. An index may come
    // back; an id may not, or a caller holding the old one would reach the wrong device.
    const int again = HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_WHEEL, 1, 1, 0);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(HUX_JoystickGetDeviceInstanceID(again), b + 1);
    EXPECT_EQ(HUX_JoystickGetDeviceIndexFromInstanceID(b + 1), 1);
    EXPECT_EQ(HUX_JoystickGetDeviceIndexFromInstanceID(a), -1);

    HUX_QuitSubSystem(HUX_INIT_JOYSTICK);
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0);
    EXPECT_EQ(HUX_JoystickGetDeviceInstanceID(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_WHEEL, 1, 1, 0)), b + 2)
        << "a restart does not start the ids again";
}

TEST_F(JoystickTest, InvalidDeviceIndicesAreReported)
{
    ASSERT_EQ(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0), 0);
    // With one device attached, 1 is the first index past the end; the extremes catch checks that
    // do arithmetic on the index or test only one side.
    for (int index : {INT_MIN, -1, 1, INT_MAX}) {
        SCOPED_TRACE(index);
        const std::string expected = "There are 1 joysticks available";
        EXPECT_EQ(HUX_JoystickNameForIndex(index), nullptr);
        EXPECT_EQ(Error(), expected);
        EXPECT_EQ(HUX_JoystickOpen(index), nullptr);
        EXPECT_EQ(Error(), expected);
        EXPECT_EQ(HUX_JoystickGetDeviceInstanceID(index), -1);
        EXPECT_EQ(HUX_JoystickGetDevicePlayerIndex(index), -1);
        EXPECT_EQ(HUX_JoystickGetDeviceType(index), HUX_JOYSTICK_TYPE_UNKNOWN);
        EXPECT_EQ(HUX_JoystickGetDeviceVendor(index), 0);
        const HUX_JoystickGUID guid = HUX_JoystickGetDeviceGUID(index);
        EXPECT_EQ(std::vector<uint8_t>(guid.data, guid.data + 16), std::vector<uint8_t>(16, 0));
        EXPECT_EQ(HUX_JoystickPathForIndex(index), nullptr);
        // The path query answers with this text, not with the count of joysticks, so it has its
        // own check.
        EXPECT_EQ(Error(), "That operation is not supported");
        EXPECT_FALSE(HUX_JoystickIsVirtual(index));
    }
}

TEST_F(JoystickTest, BadHandlesAreRejected)
{
    HUX_Joystick fake;
    HUX_zero(fake);  // no validity tag
    // A null pointer and a record without the tag must be told apart by no call: both get the same
    // failure value, and the same text where the text is checked.
    for (HUX_Joystick *joystick : {(HUX_Joystick *)nullptr, &fake}) {
        const std::string expected = "Parameter 'joystick' is invalid";
        // Cleared before each call whose text is checked; otherwise the message of the call before
        // would satisfy the comparison.
        HUX_ClearError();
        EXPECT_EQ(HUX_JoystickName(joystick), nullptr);
        EXPECT_EQ(Error(), expected);
        HUX_ClearError();
        EXPECT_EQ(HUX_JoystickNumAxes(joystick), -1);
        EXPECT_EQ(Error(), expected);
        HUX_ClearError();
        HUX_JoystickClose(joystick);
        EXPECT_EQ(Error(), expected);
        EXPECT_EQ(HUX_JoystickInstanceID(joystick), -1);
        EXPECT_EQ(HUX_JoystickGetPlayerIndex(joystick), -1);
        EXPECT_EQ(HUX_JoystickRumble(joystick, 1, 1, 0), -1);
        EXPECT_EQ(HUX_JoystickSetLED(joystick, 1, 1, 1), -1);
        EXPECT_EQ(HUX_JoystickSendEffect(joystick, "x", 1), -1);
        EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick), HUX_JOYSTICK_POWER_UNKNOWN);
        EXPECT_FALSE(HUX_JoystickGetAttached(joystick));
        EXPECT_FALSE(HUX_JoystickHasRumble(joystick));
        EXPECT_EQ(HUX_JoystickGetVendor(joystick), 0);
        EXPECT_EQ(HUX_JoystickSetVirtualAxis(joystick, 0, 1), -1);
        const HUX_JoystickGUID guid = HUX_JoystickGetGUID(joystick);
        EXPECT_EQ(std::vector<uint8_t>(guid.data, guid.data + 16), std::vector<uint8_t>(16, 0));
    }
}

TEST_F(JoystickTest, StateQueriesCheckTheirIndices)
{
    RecordingPad pad;
    // The sizes 3, 2, 1 and the missing balls let one list of bad indices serve all the queries: 3
    // is just past the axes and beyond everything else.
    HUX_Joystick *joystick = pad.Open(pad.Desc(HUX_JOYSTICK_TYPE_UNKNOWN, 3, 2, 1));
    struct Case {
        std::function<int(int)> query;
        const char *error;
        int failure;
    } cases[] = {
        {[&](int i) { return HUX_JoystickGetAxis(joystick, i); }, "Joystick only has 3 axes", 0},
        {[&](int i) { return HUX_JoystickGetAxisInitialState(joystick, i, nullptr); }, "Joystick only has 3 axes", 0},
        {[&](int i) { return HUX_JoystickGetButton(joystick, i); }, "Joystick only has 2 buttons", 0},
        {[&](int i) { return HUX_JoystickGetHat(joystick, i); }, "Joystick only has 1 hats", 0},
        {[&](int i) { return HUX_JoystickGetBall(joystick, i, nullptr, nullptr); }, "Joystick only has 0 balls", -1},
    };
    // Apart from the ball query the calls fail with 0, which is also a valid reading, so a caller
    // can tell the two apart only by the error text. That is why the error is cleared before each
    // call.
    for (const Case &c : cases) {
        for (int index : {-1, 3, 1000}) {
            HUX_ClearError();
            EXPECT_EQ(c.query(index), c.failure);
            EXPECT_EQ(Error(), c.error);
        }
    }
    HUX_JoystickClose(joystick);
}

// A virtual driver whose joysticks have two trackballs.
HUX_JoystickDriver BallDriver()
{
    // A copy of the virtual driver with another Open, so devices attached through the virtual
    // calls are still found by it.
    HUX_JoystickDriver driver = HUX_VIRTUAL_JoystickDriver;
    driver.Open = [](HUX_Joystick *joystick, int index) {
        // Calls the global driver and not the copy: the copy's Open is this lambda, and it cannot
        // capture the local variable anyway.
        const int result = HUX_VIRTUAL_JoystickDriver.Open(joystick, index);
        // Only the count is set here. The test then depends on the core to provide the storage for
        // each ball.
        joystick->nballs = 2;
        return result;
    };
    return driver;
}

TEST_F(JoystickTest, BallMotionAccumulatesUntilRead)
{
    HUX_JoystickDriver balls = BallDriver();
    // Slot 2 is the virtual driver's place in the table. The fixture has already started the real
    // one, and the real one is back in the table before TearDown stops the subsystem.
    ScopedJoystickDriver scoped(2, &balls);
    ASSERT_EQ(HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_UNKNOWN, 0, 0, 0), 0);
    HUX_Joystick *joystick = HUX_JoystickOpen(0);
    ASSERT_NE(joystick, nullptr);
    ASSERT_EQ(HUX_JoystickNumBalls(joystick), 2);
    TakeAll();

    // The return value counts the events: 1 for a report that was queued, 0 for a ball index
    // outside 0 to 1.
    EXPECT_EQ(hux_test::Locked([&] { return HUX_PrivateJoystickBall(joystick, 1, 3, -4); }), 1);
    EXPECT_EQ(hux_test::Locked([&] { return HUX_PrivateJoystickBall(joystick, 1, 5, 1); }), 1);
    EXPECT_EQ(hux_test::Locked([&] { return HUX_PrivateJoystickBall(joystick, 2, 5, 1); }), 0) << "no such ball";
    const std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].joyball.xrel, 5) << "events carry the report, not the sum";
    EXPECT_EQ(events[1].joyball.ball, 1);

    int dx = 0, dy = 0;
    // The sums are 3 + 5 = 8 and -4 + 1 = -3. Reading hands them out and sets them back to zero,
    // so the second read gives 0 and 0.
    EXPECT_EQ(HUX_JoystickGetBall(joystick, 1, &dx, &dy), 0);
    EXPECT_EQ(dx, 8);
    EXPECT_EQ(dy, -3);
    EXPECT_EQ(HUX_JoystickGetBall(joystick, 1, &dx, &dy), 0);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    HUX_JoystickClose(joystick);
}

TEST_F(JoystickTest, PlayerSlotsGrowAndDisplace)
{
    // Pads that are no game controllers: they get no slot when they arrive.
    RecordingPad a, b;
    HUX_Joystick *ja = a.Open(a.Desc(HUX_JOYSTICK_TYPE_ARCADE_STICK));
    HUX_Joystick *jb = b.Open(b.Desc(HUX_JOYSTICK_TYPE_ARCADE_STICK));
    EXPECT_EQ(HUX_JoystickGetPlayerIndex(ja), -1) << "virtual devices ask for no slot";

    // Setting slot 3 first makes the table grow past three slots that nobody holds; these must
    // read as -1, not as instance id 0.
    HUX_JoystickSetPlayerIndex(ja, 3);
    EXPECT_EQ(HUX_JoystickGetPlayerIndex(ja), 3);
    EXPECT_EQ(HUX_JoystickGetDevicePlayerIndex(0), 3);
    EXPECT_EQ(HUX_JoystickFromPlayerIndex(3), ja);
    // The two slot queries below are internal calls made under the joystick lock, unlike the
    // public ones around them.
    HUX_LockJoysticks();
    for (int slot : {0, 1, 2}) EXPECT_EQ(HUX_GetJoystickIDForPlayerIndex(slot), -1);
    EXPECT_EQ(HUX_FindFreePlayerIndex(), 0);
    HUX_UnlockJoysticks();
    EXPECT_EQ(a.player_indices, (std::vector<int>{3}));

    HUX_JoystickSetPlayerIndex(jb, 3);  // takes the slot; a moves to the first free one
    EXPECT_EQ(HUX_JoystickGetPlayerIndex(jb), 3);
    EXPECT_EQ(HUX_JoystickGetPlayerIndex(ja), 0);
    EXPECT_EQ(b.player_indices, (std::vector<int>{3}));
    // The displaced pad is told its new number as well, so its driver hears 3 and then 0.
    EXPECT_EQ(a.player_indices, (std::vector<int>{3, 0}));

    // Any negative index gives up the slot and is stored as -1; the driver is told -1, not -5.
    HUX_JoystickSetPlayerIndex(ja, -5);
    EXPECT_EQ(HUX_JoystickGetPlayerIndex(ja), -1);
    EXPECT_EQ(a.player_indices.back(), -1);
    EXPECT_EQ(HUX_JoystickFromPlayerIndex(0), nullptr);
    EXPECT_EQ(HUX_JoystickFromPlayerIndex(-1), nullptr);
    EXPECT_EQ(HUX_JoystickFromPlayerIndex(99), nullptr);

    // Index 1 is the second pad, which holds slot 3 at this point. Its joystick is still open, so
    // its player index can be asked for after the device has gone.
    ASSERT_EQ(HUX_JoystickDetachVirtual(1), 0);
    EXPECT_EQ(HUX_JoystickGetPlayerIndex(jb), -1) << "a removed device frees its slot";
    HUX_JoystickClose(ja);
    HUX_JoystickClose(jb);
}

TEST_F(JoystickTest, PlayerIndicesPastTheBoundAreRefused)
{
    RecordingPad pad;
    HUX_Joystick *joystick = pad.Open(pad.Desc(HUX_JOYSTICK_TYPE_ARCADE_STICK));
    HUX_JoystickSetPlayerIndex(joystick, 1);

    // The first index past the bound, one that would need a huge table, and one where index + 1
    // would overflow an int.
    for (int index : {HUX_MAX_PLAYER_INDEX + 1, 1 << 30, INT_MAX}) {
        SCOPED_TRACE(index);
        // Made anew for each index, so largest_request() covers this one call. A table that grew
        // before the bound was checked would show up as a request.
        hux_test::CountingAllocator allocator;
        HUX_JoystickSetPlayerIndex(joystick, index);
        EXPECT_EQ(Error(), "Player index " + std::to_string(index) + " is too large (at most 1023)");
        EXPECT_EQ(allocator.largest_request(), 0u) << "the table does not grow";
        EXPECT_EQ(HUX_JoystickGetPlayerIndex(joystick), 1) << "nothing changed";
    }
    // The driver heard only the first, valid index; a refused one must not reach it.
    EXPECT_EQ(pad.player_indices, (std::vector<int>{1}));

    // The bound is inclusive: 1023 is valid and 1024 is not.
    HUX_JoystickSetPlayerIndex(joystick, HUX_MAX_PLAYER_INDEX);
    EXPECT_EQ(HUX_JoystickGetPlayerIndex(joystick), 1023) << "the last slot";
    EXPECT_EQ(HUX_JoystickFromPlayerIndex(1023), joystick);
    EXPECT_EQ(pad.player_indices, (std::vector<int>{1, 1023}));
    HUX_JoystickClose(joystick);
}

TEST_F(JoystickTest, RumbleReachesTheDriverOnlyForANewPair)
{
    RecordingPad pad;
    HUX_Joystick *joystick = pad.Open();
    EXPECT_EQ(HUX_JoystickRumble(joystick, 100, 200, 0), 0);
    EXPECT_EQ(HUX_JoystickRumble(joystick, 100, 200, 0), 0);
    EXPECT_EQ(pad.rumbles.size(), 1u);

    // The pad records a request before it answers, so the refused pair is in the list too. That is
    // why 300, 400 appears twice below: once refused, once accepted. Had the refused pair been
    // stored, the second call would have been taken for a repeat and dropped.
    pad.result = -1;
    EXPECT_EQ(HUX_JoystickRumble(joystick, 300, 400, 0), -1);
    pad.result = 0;
    EXPECT_EQ(HUX_JoystickRumble(joystick, 300, 400, 0), 0) << "a refused pair is not stored";
    EXPECT_EQ(pad.rumbles, (std::vector<std::pair<int, int>>{{100, 200}, {300, 400}, {300, 400}}));

    EXPECT_EQ(HUX_JoystickRumbleTriggers(joystick, 5, 6, 0), 0);
    EXPECT_EQ(HUX_JoystickRumbleTriggers(joystick, 5, 6, 0), 0);
    EXPECT_EQ(pad.trigger_rumbles.size(), 1u);
    HUX_JoystickClose(joystick);
}

// Keeps one open pad and a tick clock that the tests move themselves, so deadlines of many seconds
// are tested without waiting.
class RumbleTimingTest : public JoystickTest {
protected:
    void SetUp() override
    {
        // The subsystem must run before the pad can be attached. The clock is set last, so that
        // the times in the tests count from about start_.
        JoystickTest::SetUp();
        joystick_ = pad_.Open();
        pad_.rumbles.clear();
        HUX_TicksStartAt(start_);
    }
    void TearDown() override
    {
        // Null when the test has closed the joystick itself. The close comes before the base
        // TearDown, because HUX_Quit closes joysticks that are still held and would leave this
        // pointer dangling.
        if (joystick_) HUX_JoystickClose(joystick_);
        JoystickTest::TearDown();
    }
    // Updates with the tick clock at start + ms. A busy machine may delay any
    // step, so the tests keep 200 ms from every deadline.
    void UpdateAt(uint64_t ms)
    {
        HUX_TicksStartAt(start_ + ms);
        HUX_JoystickUpdate();
    }

    // Near the wrap of the 32-bit tick count, so deadlines cross it.
    const uint64_t start_ = 0xFFFFFFFFull - 3000;
    RecordingPad pad_;
    HUX_Joystick *joystick_ = nullptr;
};

using Pairs = std::vector<std::pair<int, int>>;

// The 32-bit count wraps about 3000 ms after the start, so the first resend falls before the wrap,
// and the second resend and the stop after it. A plain comparison of 32-bit ticks would get the
// 5000 ms deadline wrong.
TEST_F(RumbleTimingTest, ATimedRumbleIsResentAndStopped)
{
    ASSERT_EQ(HUX_JoystickRumble(joystick_, 0xFFFF, 0, 5000), 0);
    UpdateAt(1800);
    EXPECT_EQ(pad_.rumbles, (Pairs{{0xFFFF, 0}}));
    UpdateAt(2200);
    EXPECT_EQ(pad_.rumbles, (Pairs{{0xFFFF, 0}, {0xFFFF, 0}})) << "sent again after 2000 ms";
    UpdateAt(4400);
    EXPECT_EQ(pad_.rumbles.size(), 3u);
    // Only 400 ms after the last send, so nothing is due yet.
    UpdateAt(4800);
    EXPECT_EQ(pad_.rumbles.size(), 3u);
    UpdateAt(5200);
    EXPECT_EQ(pad_.rumbles.back(), (std::pair<int, int>{0, 0}));
    // Four calls in all: the request, two resends and the stop. The stop must also clear the
    // resend time, or a pair would go out here.
    UpdateAt(9000);
    EXPECT_EQ(pad_.rumbles.size(), 4u) << "nothing after the stop";
}

TEST_F(RumbleTimingTest, DurationsAreCappedAt65535Ms)
{
    // The cap puts the stop between the two updates. Without it the motors would still run at
    // 65700; cut to 16 bits, 100000 would become 34464 and they would have stopped long before
    // 65300.
    ASSERT_EQ(HUX_JoystickRumble(joystick_, 1, 0, 100000), 0);
    UpdateAt(65300);
    EXPECT_NE(pad_.rumbles.back(), (std::pair<int, int>{0, 0}));
    UpdateAt(65700);
    EXPECT_EQ(pad_.rumbles.back(), (std::pair<int, int>{0, 0}));
}

TEST_F(RumbleTimingTest, AnEndlessRumbleRunsUntilTheClose)
{
    // A duration of 0 means no deadline and also no resend, which is why 70000 ms later the list
    // still has one entry.
    ASSERT_EQ(HUX_JoystickRumble(joystick_, 0xFFFF, 0, 0), 0);
    UpdateAt(2000);
    UpdateAt(70000);
    EXPECT_EQ(pad_.rumbles, (Pairs{{0xFFFF, 0}})) << "neither sent again nor stopped by updates";
    HUX_JoystickClose(joystick_);
    // Keeps TearDown from closing the joystick a second time.
    joystick_ = nullptr;
    EXPECT_EQ(pad_.rumbles, (Pairs{{0xFFFF, 0}, {0, 0}})) << "the close stops it";
}

TEST_F(RumbleTimingTest, TheCloseStopsATimedRumbleBeforeTheDriverCloses)
{
    ASSERT_EQ(HUX_JoystickRumble(joystick_, 7, 8, 10000), 0);
    ASSERT_EQ(HUX_JoystickRumbleTriggers(joystick_, 9, 10, 10000), 0);
    // No update runs and the deadline is 10000 ms away, so the zero pairs can come only from the
    // close. They reach the pad, so they are sent while the driver still has the device open.
    HUX_JoystickClose(joystick_);
    joystick_ = nullptr;
    EXPECT_EQ(pad_.rumbles, (Pairs{{7, 8}, {0, 0}}));
    EXPECT_EQ(pad_.trigger_rumbles.back(), (std::pair<int, int>{0, 0}));
}

TEST_F(RumbleTimingTest, ARumbleOfZeroClearsBothDeadlines)
{
    ASSERT_EQ(HUX_JoystickRumble(joystick_, 1, 1, 5000), 0);
    // The duration is not zero, so a call that set the deadlines without looking at the pair would
    // leave a stop pending for motors that are already off.
    ASSERT_EQ(HUX_JoystickRumble(joystick_, 0, 0, 5000), 0);
    EXPECT_EQ(joystick_->rumble_expiration, 0u);
    EXPECT_EQ(joystick_->rumble_resend, 0u);
    UpdateAt(6000);
    EXPECT_EQ(pad_.rumbles, (Pairs{{1, 1}, {0, 0}}));
}

TEST_F(RumbleTimingTest, TriggerRumbleExpiresWithoutResend)
{
    ASSERT_EQ(HUX_JoystickRumbleTriggers(joystick_, 3, 4, 3000), 0);
    // Past the 2000 ms after which a plain rumble would have been sent again; the trigger pair
    // still has one entry.
    UpdateAt(2800);
    EXPECT_EQ(pad_.trigger_rumbles, (Pairs{{3, 4}}));
    UpdateAt(3200);
    EXPECT_EQ(pad_.trigger_rumbles, (Pairs{{3, 4}, {0, 0}}));
}

TEST_F(RumbleTimingTest, AnUnchangedColourIsSentAgainEvery5000Ms)
{
    EXPECT_EQ(HUX_JoystickSetLED(joystick_, 1, 2, 3), 0) << "the first after the open always goes out";
    EXPECT_EQ(HUX_JoystickSetLED(joystick_, 1, 2, 3), 0);
    // The clock is moved without an update: a colour is not repeated by the update cycle, but only
    // when the caller sets it again. At 4800 ms the repeat is dropped, at 5200 ms it goes out.
    HUX_TicksStartAt(start_ + 4800);
    EXPECT_EQ(HUX_JoystickSetLED(joystick_, 1, 2, 3), 0);
    EXPECT_EQ(pad_.leds.size(), 1u);
    HUX_TicksStartAt(start_ + 5200);
    EXPECT_EQ(HUX_JoystickSetLED(joystick_, 1, 2, 3), 0);
    EXPECT_EQ(HUX_JoystickSetLED(joystick_, 4, 5, 6), 0) << "a new colour goes out at once";
    EXPECT_EQ(pad_.leds, (std::vector<std::vector<int>>{{1, 2, 3}, {1, 2, 3}, {4, 5, 6}}));
}

TEST_F(JoystickTest, CapabilitiesComeFromTheDriver)
{
    RecordingPad full;
    HUX_Joystick *joystick = full.Open();
    EXPECT_TRUE(HUX_JoystickHasRumble(joystick));
    EXPECT_TRUE(HUX_JoystickHasRumbleTriggers(joystick));
    EXPECT_TRUE(HUX_JoystickHasLED(joystick));
    EXPECT_EQ(HUX_JoystickSendEffect(joystick, "ab", 2), 0);
    // The same bytes again: unlike a rumble pair, an effect is not compared with the one before.
    EXPECT_EQ(HUX_JoystickSendEffect(joystick, "ab", 2), 0);
    EXPECT_EQ(full.effects, (std::vector<std::string>{"ab", "ab"})) << "effects are sent every time";
    // A null pointer is refused only together with a size above zero; with size 0 it is a valid
    // empty effect, as the last call of this group shows.
    EXPECT_EQ(HUX_JoystickSendEffect(joystick, nullptr, 4), -1);
    EXPECT_EQ(Error(), "Parameter 'data' is invalid");
    EXPECT_EQ(HUX_JoystickSendEffect(joystick, "ab", -1), -1);
    EXPECT_EQ(Error(), "Parameter 'size' is invalid");
    EXPECT_EQ(full.effects.size(), 2u) << "neither reaches the driver";
    EXPECT_EQ(HUX_JoystickSendEffect(joystick, nullptr, 0), 0) << "an empty effect";

    RecordingPad bare;
    HUX_VirtualJoystickDesc desc = bare.Desc();
    // A callback left null stands for a missing ability. RumbleTriggers stays set, which shows
    // that each ability is looked up on its own.
    desc.Rumble = nullptr;
    desc.SetLED = nullptr;
    HUX_Joystick *plain = bare.Open(desc);
    EXPECT_FALSE(HUX_JoystickHasRumble(plain));
    EXPECT_FALSE(HUX_JoystickHasLED(plain));
    EXPECT_TRUE(HUX_JoystickHasRumbleTriggers(plain));
    EXPECT_EQ(HUX_JoystickRumble(plain, 1, 1, 0), -1);
    EXPECT_EQ(Error(), "That operation is not supported");
    HUX_JoystickClose(plain);
    HUX_JoystickClose(joystick);
}

TEST_F(JoystickTest, TheEventPumpUpdatesJoysticks)
{
    RecordingPad pad;
    HUX_Joystick *joystick = pad.Open();
    // Setting a virtual button only notes the value. The joystick's state and the event follow at
    // the next update, here the one made by the pump.
    ASSERT_EQ(HUX_JoystickSetVirtualButton(joystick, 2, HUX_PRESSED), 0);
    HUX_PumpEvents();
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 2), 1);
    const std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(Types(events), (std::vector<uint32_t>{HUX_JOYBUTTONDOWN}));
    EXPECT_EQ(events[0].joybutton.which, HUX_JoystickInstanceID(joystick));
    EXPECT_EQ(events[0].joybutton.button, 2);

    HUX_SetHint("HUX_AUTO_UPDATE_JOYSTICKS", "0");
    // The release stays pending through the pump and is delivered by the explicit update, so the
    // hint stops the automatic call and not the update itself.
    ASSERT_EQ(HUX_JoystickSetVirtualButton(joystick, 2, HUX_RELEASED), 0);
    HUX_PumpEvents();
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 2), 1) << "no automatic update";
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 2), 0);
    HUX_JoystickClose(joystick);
}

TEST_F(JoystickTest, UpdatesAndRequestsFromTwoThreads)
{
    RecordingPad pad;
    HUX_Joystick *joystick = pad.Open();
    std::atomic<bool> done{false};
    // The second thread updates and also empties the event queue, which the requests below would
    // otherwise keep filling.
    std::thread pump([&] {
        while (!done) {
            HUX_JoystickUpdate();
            TakeAll();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // The largest value is 1999 * 7 = 13993, which fits in 16 bits. Each value written is a
        // multiple of 7, and so is the starting 0, so another remainder means a read of something
        // never set.
        HUX_JoystickSetVirtualAxis(joystick, 0, (int16_t)(i * 7));
        HUX_JoystickSetVirtualButton(joystick, i % 15, (uint8_t)(i & 1));
        // State reads take the lock that the pump's update holds.
        const int16_t axis = HUX_JoystickGetAxis(joystick, 0);
        EXPECT_EQ(axis % 7, 0) << axis;
        EXPECT_LE(HUX_JoystickGetButton(joystick, i % 15), 1);
        // The 10 ms duration makes deadlines run out in the other thread while this one sets new
        // ones.
        HUX_JoystickRumble(joystick, (uint16_t)i, 0, 10);
        HUX_JoystickSetPlayerIndex(joystick, i % 4);
        // Only this thread assigns slots, so the index just set must be read back whatever the
        // updates do.
        EXPECT_EQ(HUX_JoystickGetPlayerIndex(joystick), i % 4);
        if (i % 100 == 0) {
            // Adds, opens, closes and removes a second device while updates run. The index stays
            // valid up to the detach because no other thread changes the device list.
            const int index = HUX_JoystickAttachVirtual(HUX_JOYSTICK_TYPE_WHEEL, 1, 1, 0);
            HUX_JoystickClose(HUX_JoystickOpen(index));
            HUX_JoystickDetachVirtual(index);
        }
    }
    // The pump has to end before the close, as it may be updating this very joystick.
    done = true;
    pump.join();
    HUX_JoystickClose(joystick);
}

TEST(JoystickUpdate, DoesNothingBeforeTheStart)
{
    // Uses no fixture, so nothing has been started; the update must return without needing the
    // drivers or any joystick.
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_NumJoysticks(), 0);
}

TEST_F(JoystickTest, AWatcherMayCloseTheJoystickThatReports)
{
    RecordingPad pad;
    HUX_Joystick *joystick = pad.Open();
    // Static because the watcher has to convert to a function pointer and therefore cannot capture
    // a local.
    static HUX_Joystick *to_close;
    to_close = joystick;
    auto watcher = [](void *, HUX_Event *event) {
        if (event->type == HUX_JOYBUTTONDOWN && to_close) {
            HUX_JoystickClose(to_close);
            // Two button events arrive in one update. Without this the second would close a
            // joystick whose only reference is already given up.
            to_close = nullptr;
        }
        return 1;
    };
    HUX_AddEventWatch(watcher, nullptr);
    const HUX_JoystickID id = HUX_JoystickInstanceID(joystick);
    // Both presses are set before the one update, so the close happens while the second press is
    // still to be reported. Freeing the record at once would leave the update working on freed
    // memory; the close must wait until the update ends.
    ASSERT_EQ(HUX_JoystickSetVirtualButton(joystick, 0, HUX_PRESSED), 0);
    ASSERT_EQ(HUX_JoystickSetVirtualButton(joystick, 1, HUX_PRESSED), 0);
    HUX_JoystickUpdate();
    EXPECT_EQ(to_close, nullptr);
    EXPECT_EQ(HUX_JoystickFromInstanceID(id), nullptr) << "closed once its update was over";
    EXPECT_EQ(Types(TakeAll()), (std::vector<uint32_t>{HUX_JOYBUTTONDOWN, HUX_JOYBUTTONDOWN}));
    // The watch list is global; the watcher must not see the events of later tests.
    HUX_DelEventWatch(watcher, nullptr);
}

TEST_F(JoystickTest, AFailedOpenLeavesNothing)
{
    RecordingPad pad;
    const HUX_VirtualJoystickDesc desc = pad.Desc(HUX_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1);
    ASSERT_EQ(HUX_JoystickAttachVirtualEx(&desc), 0);
    // Taken after the attach, so that the device's own blocks belong to the baseline.
    const int before = HUX_GetNumAllocations();
    // Lets 0 to 4 allocations succeed, so each of the five blocks of an open fails once. If an
    // open ever takes fewer blocks, the last pass succeeds and the test fails; if it takes more,
    // the bound has to grow to reach the new ones.
    for (int budget = 0; budget < 5; ++budget) {
        SCOPED_TRACE(budget);
        hux_test::CountingAllocator allocator(budget);
        EXPECT_EQ(HUX_JoystickOpen(0), nullptr);
        EXPECT_EQ(Error(), "Out of memory");
        // Whatever the failed open had obtained must be given back before it returns, as no handle
        // is left through which to free it.
        EXPECT_EQ(allocator.live_blocks(), 0);
    }
    EXPECT_EQ(HUX_GetNumAllocations(), before);
    // The limit ended with the loop. The same device must still open, so the failures may leave no
    // half-open state behind.
    HUX_Joystick *joystick = HUX_JoystickOpen(0);
    ASSERT_NE(joystick, nullptr) << "an open takes five blocks";
    HUX_JoystickClose(joystick);
}

}  // namespace
