// What the Xbox driver tests share: the joystick subsystem over FakeHID on
// the test clock, the pads' HIDAPI records, the reports they received, and
// a check that presses each button bit of a report alone.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../hidapi/hux_hidapi_test.h"
#include "hux_test_clock.h"

namespace hux_test {

// b zero-extended to size bytes.
inline Report Padded(Report b, size_t size)
{
    return Sized(size, std::move(b));
}

inline Report Le16(Report r, size_t at, int value)
{
    r[at] = (uint8_t)value;
    r[at + 1] = (uint8_t)(value >> 8);
    return r;
}

class XboxTest : public HidapiTest {
protected:
    void TearDown() override
    {
        if (joystick) HUX_JoystickClose(joystick);
        HidapiTest::TearDown();
    }
    FakeHidDevice &Pad(uint16_t vendor_id, uint16_t product_id, int interface_number = -1)
    {
        FakeHidDevice &pad = fake.Add(vendor_id, product_id, L"Pad");
        pad.interface_number = interface_number;
        return pad;
    }
    static HUX_HIDAPI_Device *Record(const FakeHidDevice &pad) { return RecordOf(pad); }
    static void Update() { UpdateWhenWriterIdle(); }
    // What the pad received once the rumble queue holds nothing of it.
    static std::vector<Report> Writes(FakeHidDevice &pad) { return WrittenTo(pad); }
    // The writes from the first-th on.
    static std::vector<Report> WritesFrom(FakeHidDevice &pad, size_t first)
    {
        std::vector<Report> all = Writes(pad);
        return first < all.size() ? std::vector<Report>(all.begin() + (long)first, all.end()) : std::vector<Report>{};
    }
    static void Feed(FakeHidDevice &pad, const Report &report)
    {
        pad.Input(report);
        Update();
    }

    TestClock clock;
    HUX_Joystick *joystick = nullptr;  // closed at the end
};

struct BitCase {
    int byte;
    int bit;
    int button;
};

// Presses each bit alone through report(byte, value), then releases it, and
// checks that exactly its button is down in between.
inline void ExpectButtonBits(HUX_Joystick *joystick, FakeHidDevice &pad, const std::vector<BitCase> &cases,
                             const std::function<Report(int byte, uint8_t value)> &report)
{
    const int buttons = HUX_JoystickNumButtons(joystick);
    for (const BitCase &c : cases) {
        pad.Input(report(c.byte, (uint8_t)(1 << c.bit)));
        UpdateWhenWriterIdle();
        for (int b = 0; b < buttons; ++b) {
            EXPECT_EQ(HUX_JoystickGetButton(joystick, b), b == c.button ? 1 : 0)
                << "byte " << c.byte << " bit " << c.bit << ", button " << b;
        }
        pad.Input(report(c.byte, 0));
        UpdateWhenWriterIdle();
        EXPECT_EQ(HUX_JoystickGetButton(joystick, c.button), 0) << "byte " << c.byte << " bit " << c.bit;
    }
}

}  // namespace hux_test
