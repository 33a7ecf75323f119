// What the PS3, PS4 and PS5 driver tests share: game controllers over
// FakeHID on the test clock, every state report the drivers make, the
// output reports the rumble writer delivered, and report builders with a
// CRC-32 of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hux_hidapi_driver_test.h"

namespace hux_test {

// Bitwise CRC-32 (reflected 0xEDB88320), kept apart from the library's.
inline uint32_t TestCRC32(uint8_t prefix, const uint8_t *data, size_t size)
{
    uint32_t crc = 0xFFFFFFFF;
    auto step = [&crc](uint8_t byte) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    };
    step(prefix);
    for (size_t i = 0; i < size; ++i) step(data[i]);
    return ~crc;
}

// Writes the CRC of all but the last four bytes into those four.
inline Report WithCRC(Report report, uint8_t prefix = 0xA1)
{
    const uint32_t crc = TestCRC32(prefix, report.data(), report.size() - 4);
    for (int i = 0; i < 4; ++i) report[report.size() - 4 + i] = (uint8_t)(crc >> (8 * i));
    return report;
}

// True when the last four bytes hold the CRC over the rest.
inline bool CRCHolds(const Report &report, uint8_t prefix = 0xA2)
{
    return report.size() > 4 && WithCRC(report, prefix) == report;
}

inline void Put16(Report &r, size_t at, uint16_t v)
{
    r[at] = (uint8_t)v;
    r[at + 1] = (uint8_t)(v >> 8);
}

inline void Put32(Report &r, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) r[at + i] = (uint8_t)(v >> (8 * i));
}

// Report 0x01 of the given length around a state block.
inline Report UsbReport(const Report &state, size_t size = 64)
{
    Report r(size, 0);
    r[0] = 0x01;
    std::copy(state.begin(), state.begin() + (long)std::min(state.size(), size - 1), r.begin() + 1);
    return r;
}

class PsTest : public DriverTest {
protected:
    // Starts game controllers (and joysticks); start-up events are taken.
    void Start(bool ps3 = false)
    {
        StartRumbleWriter();
        if (ps3) HUX_SetHint("HUX_JOYSTICK_HIDAPI_PS3", "1");
        ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_GAMECONTROLLER), 0) << HUX_GetError();
        TakeAll();
    }
    HUX_GameController *OpenController(int index = 0)
    {
        HUX_GameController *controller = HUX_GameControllerOpen(index);
        EXPECT_NE(controller, nullptr) << HUX_GetError();
        TakeAll();
        return controller;
    }

public:
    using DriverTest::Record;

protected:
    static void Update() { UpdateWhenWriterIdle(); }
    // Queues input reports and reads them in one pass.
    void Feed(FakeHidDevice &pad, const std::vector<Report> &reports)
    {
        for (const Report &r : reports) pad.Input(r);
        Update();
    }
};

}  // namespace hux_test
