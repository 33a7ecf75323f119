// Game-controller handles after their close and from elsewhere: every call
// that takes one answers as for NULL, and reads nothing through it; and the
// bound on player indices.
#include "../joystick/hux_handle_test.h"
#include "hux_gamecontroller_test.h"

namespace {

using hux_test::AttachMapped;
using hux_test::Error;
using hux_test::GameControllerTest;

// In each entry h stands for the handle under test and o for the scratch outputs that pointer
// arguments need; both names come from HUX_HANDLE_CALL. A call without a result is written as
// (call, 0) so that the entry still has a value, and its outer parentheses keep that comma from
// splitting the macro argument.
#define CALL(call) HUX_HANDLE_CALL(HUX_GameController, call)

const std::vector<hux_test::HandleCall<HUX_GameController>> CONTROLLER_CALLS = {
    CALL(HUX_GameControllerMapping(h)),
    CALL(HUX_GameControllerName(h)),
    CALL(HUX_GameControllerPath(h)),
    CALL(HUX_GameControllerGetType(h)),
    CALL(HUX_GameControllerGetPlayerIndex(h)),
    CALL((HUX_GameControllerSetPlayerIndex(h, 3), 0)),
    CALL(HUX_GameControllerGetVendor(h)),
    CALL(HUX_GameControllerGetProduct(h)),
    CALL(HUX_GameControllerGetProductVersion(h)),
    CALL(HUX_GameControllerGetFirmwareVersion(h)),
    CALL(HUX_GameControllerGetSerial(h)),
    CALL(HUX_GameControllerGetAttached(h)),
    CALL(HUX_GameControllerGetJoystick(h)),
    CALL(HUX_GameControllerHasAxis(h, HUX_CONTROLLER_AXIS_LEFTX)),
    CALL(HUX_GameControllerGetBindForAxis(h, HUX_CONTROLLER_AXIS_LEFTX)),
    CALL(HUX_GameControllerGetAxis(h, HUX_CONTROLLER_AXIS_LEFTX)),
    CALL(HUX_GameControllerHasButton(h, HUX_CONTROLLER_BUTTON_A)),
    CALL(HUX_GameControllerGetBindForButton(h, HUX_CONTROLLER_BUTTON_A)),
    CALL(HUX_GameControllerGetButton(h, HUX_CONTROLLER_BUTTON_A)),
    CALL(HUX_GameControllerGetNumTouchpads(h)),
    CALL(HUX_GameControllerGetNumTouchpadFingers(h, 0)),
    CALL(HUX_GameControllerGetTouchpadFinger(h, 0, 0, &o.b, &o.f[0], &o.f[1], &o.f[2])),
    CALL(HUX_GameControllerHasSensor(h, HUX_SENSOR_ACCEL)),
    CALL(HUX_GameControllerSetSensorEnabled(h, HUX_SENSOR_ACCEL, HUX_TRUE)),
    CALL(HUX_GameControllerIsSensorEnabled(h, HUX_SENSOR_ACCEL)),
    CALL(HUX_GameControllerGetSensorDataRate(h, HUX_SENSOR_ACCEL)),
    CALL(HUX_GameControllerGetSensorData(h, HUX_SENSOR_ACCEL, o.f, 3)),
    CALL(HUX_GameControllerGetSensorDataWithTimestamp(h, HUX_SENSOR_ACCEL, &o.t, o.f, 3)),
    CALL(HUX_GameControllerRumble(h, 1, 2, 100)),
    CALL(HUX_GameControllerRumbleTriggers(h, 1, 2, 100)),
    CALL(HUX_GameControllerHasLED(h)),
    CALL(HUX_GameControllerHasRumble(h)),
    CALL(HUX_GameControllerHasRumbleTriggers(h)),
    CALL(HUX_GameControllerSetLED(h, 1, 2, 3)),
    CALL(HUX_GameControllerSendEffect(h, "x", 1)),
    CALL(HUX_GameControllerGetAppleSFSymbolsNameForButton(h, HUX_CONTROLLER_BUTTON_A)),
    CALL(HUX_GameControllerGetAppleSFSymbolsNameForAxis(h, HUX_CONTROLLER_AXIS_LEFTX)),
    CALL((HUX_GameControllerClose(h), 0)),
};

#undef CALL

// Two controllers are opened with the same mapping so that one can be closed while the other stays
// open; the live one then shows whether a call through a bad handle reached a real device.
TEST_F(GameControllerTest, ClosedAndForeignHandlesAnswerAsNull)
{
    HUX_GameController *closed = HUX_GameControllerOpen(AttachMapped("a:b0,leftx:a0,"));
    HUX_GameController *live = HUX_GameControllerOpen(AttachMapped("a:b0,leftx:a0,"));
    ASSERT_TRUE(closed && live) << Error();
    HUX_GameControllerClose(closed);
    // The foreign handle is made from the live controller but belongs to the test. The table also
    // closes it, which must have no effect, so the block is still there for HUX_free below.
    HUX_GameController *foreign = hux_test::ForeignCopy(live);
    // Read before the table runs, because one entry sets the player index to 3 and the last one
    // closes the handle. Either would show on the live controller if it got through.
    const int player_index = HUX_GameControllerGetPlayerIndex(live);

    hux_test::ExpectLikeNull(CONTROLLER_CALLS, closed, foreign);

    EXPECT_EQ(HUX_GameControllerGetPlayerIndex(live), player_index) << "the live controller is untouched";
    EXPECT_NE(HUX_GameControllerGetJoystick(live), nullptr);
    HUX_free(foreign);
    HUX_GameControllerClose(live);
    // A marker text: had the second close reported an invalid handle, it would have replaced this
    // text.
    HUX_SetError("no error");
    HUX_GameControllerClose(live);
    EXPECT_EQ(Error(), "no error") << "a second close is ignored like NULL";
}

TEST_F(GameControllerTest, PlayerIndicesPastTheBoundAreRefused)
{
    HUX_GameController *controller = HUX_GameControllerOpen(AttachMapped("a:b0,"));
    ASSERT_NE(controller, nullptr) << Error();
    // A known index is set first, so that the check after the refused call can tell "kept at 2"
    // from "never set".
    HUX_GameControllerSetPlayerIndex(controller, 2);
    HUX_GameControllerSetPlayerIndex(controller, 1 << 30);
    EXPECT_EQ(Error(), "Player index 1073741824 is too large (at most 1023)");
    EXPECT_EQ(HUX_GameControllerGetPlayerIndex(controller), 2);
    // 1023 is the largest index accepted. The lookup by index must lead back to the same handle,
    // so the index is registered and not merely stored.
    HUX_GameControllerSetPlayerIndex(controller, 1023);
    EXPECT_EQ(HUX_GameControllerGetPlayerIndex(controller), 1023);
    EXPECT_EQ(HUX_GameControllerFromPlayerIndex(1023), controller);
    HUX_GameControllerClose(controller);
}

}  // namespace
