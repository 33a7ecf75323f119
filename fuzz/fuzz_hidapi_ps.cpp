// Input reports of any id and length into the PS3, PS4 and PS5 drivers
// through FakeHID, with every joystick open and its sensors on. The first
// byte picks the device and whether each report gets a valid Bluetooth CRC
// (so that the decoders behind the check run too); then come reports, each
// a length byte and its bytes. Nothing may crash, leak or read past a
// report.
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "../tests/common/hux_fakehid.h"
#include "HUX_internal.h"

namespace {

void check(bool ok)
{
    if (!ok) abort();
}

struct Pad {
    uint16_t vendor, product;
    const wchar_t *name;
    bool usb;  // queue a 64-byte report for the PS5 set-up and answer the address
};

constexpr Pad pads[] = {
    {0x054C, 0x09CC, L"PS4 USB", true},
    {0x054C, 0x09CC, L"PS4 Bluetooth", false},
    {0x054C, 0x0BA0, L"PS4 adapter", true},
    {0x054C, 0x0CE6, L"PS5 USB", true},
    {0x054C, 0x0CE6, L"PS5 Bluetooth", false},
    {0x0E6F, 0x0001, L"PS5 other maker", true},
    {0x054C, 0x0268, L"PS3", true},
    {0x0E6F, 0x0214, L"PS3 other maker", true},
};
constexpr int NUM_PADS = sizeof(pads) / sizeof(pads[0]);

hux_test::FakeHID *fake = nullptr;
std::vector<hux_test::FakeHidDevice *> devices;

void Setup()
{
    fake = new hux_test::FakeHID;
    for (const Pad &p : pads) {
        hux_test::FakeHidDevice &d = fake->Add(p.vendor, p.product, p.name);
        // Serials apart: no pad is another's twin.
        const uint8_t n = (uint8_t)devices.size();
        d.serial = L"0123456789a" + std::wstring(1, (wchar_t)(L'a' + n));
        if (p.usb) {
            d.feature_answers[0x12] = {0x12, 1, 2, 3, 4, 5, (uint8_t)(0x10 + n), 0, 0, 0, 0, 0, 0, 0, 0, 0};
            d.Input(hux_test::Report(64, 0x01));
        }
        hux_test::Report calibration(64, 0);
        for (size_t i = 1; i < 35; ++i) calibration[i] = (uint8_t)(i * 37);
        d.feature_answers[0x02] = d.feature_answers[0x05] = calibration;
        d.feature_answers[0x20] = hux_test::Report(64, 0x20);
        d.feature_answers[0xF2] = hux_test::Report(17, 0xF2);
        d.feature_answers[0xF5] = hux_test::Report(8, 0xF5);
        if (p.product == 0x0214) d.feature_answers[0x03] = {0x03, 0, 0x26, 0, 0, 0, 0, 0};
        if (p.product == 0x0001) {
            hux_test::Report capabilities(48, 0);
            capabilities[0] = 0x03, capabilities[2] = 0x28, capabilities[4] = 0x4E, capabilities[20] = 0x80;
            d.feature_answers[0x03] = capabilities;
        }
        devices.push_back(&d);
    }
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_PS3", "1");
    check(HUX_InitSubSystem(HUX_INIT_GAMECONTROLLER) == 0);
    // The adapter shows its pad once it reports.
    devices[2]->Input(hux_test::Report(64, 0x01));
    HUX_JoystickUpdate();
    check(HUX_NumJoysticks() == NUM_PADS);
    for (int i = 0; i < NUM_PADS; ++i) {
        HUX_GameController *controller = HUX_GameControllerOpen(i);
        check(controller != nullptr);
        HUX_GameControllerSetSensorEnabled(controller, HUX_SENSOR_GYRO, HUX_TRUE);
        HUX_GameControllerSetSensorEnabled(controller, HUX_SENSOR_ACCEL, HUX_TRUE);
    }
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_PS4_RUMBLE", "1");
}

// Writes the input CRC over all but the last four bytes into those four.
void SignReport(hux_test::Report &report)
{
    if (report.size() < 4) return;
    const uint8_t prefix = 0xA1;
    uint32_t crc = HUX_crc32(0, &prefix, 1);
    crc = HUX_crc32(crc, report.data(), report.size() - 4);
    for (int i = 0; i < 4; ++i) report[report.size() - 4 + i] = (uint8_t)(crc >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    if (!fake) Setup();
    hux_test::FakeHidDevice &device = *devices[(data[0] & 0x7F) % NUM_PADS];
    const bool sign = (data[0] & 0x80) != 0;
    size_t at = 1;
    while (at < size) {
        const size_t length = data[at++];
        hux_test::Report report(data + at, data + std::min(size, at + length));
        at += length;
        if (report.empty()) continue;
        if (sign) SignReport(report);
        device.Input(report);
    }
    HUX_JoystickUpdate();
    // Reports never add pads (only the adapter's pad comes and goes).
    check(HUX_NumJoysticks() <= NUM_PADS);
    return 0;
}
