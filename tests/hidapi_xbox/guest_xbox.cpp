// The Xbox drivers on real hidraw nodes in the QEMU guest, over uhid pads
// that hid-generic serves: an Xbox Series pad that asks for its start-up
// packets with a restart, gets its acks and streams state packets, and an
// Xbox 360 pad with its player lights, state report and rumble.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "../events/hux_events_test.h"
#include "HUX_internal.h"
#include "hux_uhid.h"
#include "hux_wait_for.h"

namespace {

using hux_test::Bytes;
using hux_test::TakeAll;
using hux_test::UhidDesc;
using hux_test::UhidDevice;
using hux_test::UhidReceived;

// Pumps until done(), up to timeout_ms.
bool PumpUntil(const std::function<bool()> &done, int timeout_ms = hux_test::DEVICE_WAIT_MS)
{
    const auto step = [] { HUX_JoystickUpdate(); };
    step();
    return hux_test::WaitFor(done, step, timeout_ms, 2);
}

Bytes Padded(Bytes b, size_t size)
{
    b.resize(size, 0);
    return b;
}

// The pad's output reports from the first-th on.
std::vector<Bytes> Outputs(UhidDevice &pad, size_t first = 0)
{
    std::vector<Bytes> out;
    for (const UhidReceived &r : pad.Received()) {
        if (r.type == UHID_OUTPUT) out.push_back(r.data);
    }
    return first < out.size() ? std::vector<Bytes>(out.begin() + (long)first, out.end()) : std::vector<Bytes>{};
}

// Sends the report now and then while pumping, until the button is down.
bool FeedUntilPressed(UhidDevice &pad, const Bytes &report, HUX_Joystick *joystick, int button)
{
    int pumps = 0;
    return PumpUntil([&] {
        if (pumps++ % 10 == 0) pad.Input(report);
        return HUX_JoystickGetButton(joystick, button) == 1;
    });
}

class GuestXbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0) << HUX_GetError();
        TakeAll();
    }
    void TearDown() override
    {
        if (joystick) HUX_JoystickClose(joystick);
        HUX_Quit();
    }
    // Makes the pad and opens its joystick once the driver announced it.
    void Plug(const char *name, uint16_t vendor, uint16_t product)
    {
        UhidDesc desc;
        desc.name = name;
        desc.vendor = vendor;
        desc.product = product;
        pad = std::make_unique<UhidDevice>(desc);
        ASSERT_TRUE(pad->ok()) << strerror(errno);
        ASSERT_TRUE(PumpUntil([&] { return HUX_NumJoysticks() == 1; })) << "no joystick for " << pad->HidrawNode();
        EXPECT_EQ(HUX_JoystickPathForIndex(0), pad->HidrawNode());
        joystick = HUX_JoystickOpen(0);
        ASSERT_NE(joystick, nullptr) << HUX_GetError();
    }

    std::unique_ptr<UhidDevice> pad;
    HUX_Joystick *joystick = nullptr;
};

TEST_F(GuestXbox, SeriesPadStartsUpOnRestartThenStreamsState)
{
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_XBOX_ONE_HOME_LED", "1.5");
    Plug("HUX Guest Xbox Series Pad", 0x045E, 0x0B12);
    ASSERT_NE(joystick, nullptr);
    UhidDevice &pad = *this->pad;
    EXPECT_EQ(HUX_JoystickNumButtons(joystick), 16);
    const Bytes home_led = {0x0A, 0x20, 0x00, 0x03, 0x00, 0x01, 0x4B};
    ASSERT_TRUE(PumpUntil([&] { return Outputs(pad).size() == 1; })) << "the home LED at open";
    EXPECT_EQ(Outputs(pad)[0], home_led);

    /* Restart: the start-up rows with sequence numbers 1 to 3. */
    ASSERT_TRUE(pad.Input(Padded({0x02, 0x20, 0x01, 0x1C}, 32)));
    ASSERT_TRUE(PumpUntil([&] { return Outputs(pad).size() >= 4; }));
    const std::vector<Bytes> rows = {
        {0x05, 0x20, 0x01, 0x01, 0x00},
        {0x0A, 0x20, 0x02, 0x03, 0x00, 0x01, 0x4B},
        {0x09, 0x00, 0x03, 0x09, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xEB},
    };
    EXPECT_EQ(Outputs(pad, 1), rows);

    /* A flagged packet is acknowledged. */
    ASSERT_TRUE(pad.Input(Padded({0x1E, 0x30, 0x07, 0x10}, 20)));
    ASSERT_TRUE(PumpUntil([&] { return Outputs(pad).size() >= 5; }));
    EXPECT_EQ(Outputs(pad, 4), (std::vector<Bytes>{{0x01, 0x20, 0x07, 0x09, 0x00, 0x1E, 0x20, 0x10, 0, 0, 0, 0, 0}}));

    /* 50 ms after the last row input counts: state packets decode. That
       timer is the point, so updates run past it first. */
    PumpUntil([] { return false; }, 100);
    Bytes state = Padded({0x20, 0x00, 0x08, 0x0E, 0x10}, 18);  // A
    state[10] = 0x00, state[11] = 0x40;                        // left X 16384
    EXPECT_TRUE(FeedUntilPressed(pad, state, joystick, HUX_CONTROLLER_BUTTON_A));
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), 16384);

    /* Rumble, and a change that waits for the first write plus 10 ms. */
    const size_t before = Outputs(pad).size();
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(HUX_JoystickRumble(joystick, 0xFFFF, 0x8000, 0), 0) << HUX_GetError();
    ASSERT_EQ(HUX_JoystickRumble(joystick, 0x1000, 0x2000, 0), 0) << HUX_GetError();
    ASSERT_TRUE(PumpUntil([&] { return Outputs(pad).size() >= before + 2; }));
    EXPECT_EQ(Outputs(pad, before),
              (std::vector<Bytes>{{0x09, 0x00, 0x00, 0x09, 0x00, 0x0F, 0x00, 0x00, 0x64, 0x32, 0xFF, 0x00, 0xEB},
                                  {0x09, 0x00, 0x00, 0x09, 0x00, 0x0F, 0x00, 0x00, 0x06, 0x0C, 0xFF, 0x00, 0xEB}}));
    /* Written 10 ms after the first write at the earliest, which came after
       the request. */
    const auto second = pad.Received().back().time - asked;
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(second).count(), 10);
}

TEST_F(GuestXbox, Xbox360PadShowsItsPlayerAndRumbles)
{
    Plug("HUX Guest Xbox 360 Pad", 0x045E, 0x028E);
    ASSERT_NE(joystick, nullptr);
    UhidDevice &pad = *this->pad;
    ASSERT_TRUE(PumpUntil([&] { return !Outputs(pad).empty(); }));
    EXPECT_EQ(Outputs(pad)[0], (Bytes{0x01, 0x03, 0x06})) << "player 0";

    Bytes state = Padded({0x00, 0x14, 0x00, 0x10, 0xFF}, 20);  // A, left trigger
    EXPECT_TRUE(FeedUntilPressed(pad, state, joystick, HUX_CONTROLLER_BUTTON_A));
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 4), 32767);

    ASSERT_EQ(HUX_JoystickRumble(joystick, 0xFFFF, 0x1234, 0), 0) << HUX_GetError();
    ASSERT_TRUE(PumpUntil([&] { return Outputs(pad).size() >= 2; }));
    EXPECT_EQ(Outputs(pad, 1), (std::vector<Bytes>{{0x00, 0x08, 0x00, 0xFF, 0x12, 0x00, 0x00, 0x00}}));
}

}  // namespace
