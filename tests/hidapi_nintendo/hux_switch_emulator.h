// What a Switch-family pad answers: USB commands (when usb) with its type
// and address, subcommands with an acknowledgement (device info, flash reads
// from `flash`, the rest empty); over Bluetooth only subcommands. And the
// full input report 0x30. For FakeHID on the host and uhid in the guest.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace hux_test {

struct SwitchEmulator {
    bool usb = true;
    uint8_t type = 3;
    uint8_t mac[6] = {0x98, 0xB6, 0xE9, 0x12, 0x34, 0x56};
    std::map<uint32_t, std::vector<uint8_t>> flash;
    std::set<uint8_t> unanswered;  // subcommands left without an answer

    SwitchEmulator()
    {
        // Sticks: centre 0x800, 0x600 of travel each way.
        flash[0x603D] = StickFlash(0x800, 0x600, 0x600);
        flash[0x6020] = std::vector<uint8_t>(24, 0);
        flash[0x8026] = std::vector<uint8_t>(20, 0);
    }

    // Left half: x above, y above, x centre, y centre, x below, y below;
    // right half: x centre, y centre, x below, y below, x above, y above.
    static std::vector<uint8_t> StickFlash(int centre, int below, int above)
    {
        std::vector<uint8_t> f;
        const int q[12] = {above, above, centre, centre, below, below, centre, centre, below, below, above, above};
        for (int i = 0; i < 6; ++i) {
            f.push_back((uint8_t)q[2 * i]);
            f.push_back((uint8_t)((q[2 * i] >> 8 & 0x0F) | (q[2 * i + 1] & 0x0F) << 4));
            f.push_back((uint8_t)(q[2 * i + 1] >> 4));
        }
        return f;
    }

    // The reports the pad sends back for one it received.
    std::vector<std::vector<uint8_t>> Answer(const std::vector<uint8_t> &r) const
    {
        std::vector<std::vector<uint8_t>> out;
        if (r.size() < 16) return out;
        if (r[0] == 0x80 && usb && r[1] != 0x04) {
            std::vector<uint8_t> a(64, 0);
            a[0] = 0x81;
            a[1] = r[1];
            if (r[1] == 0x01) {
                a[3] = type;
                for (int i = 0; i < 6; ++i) a[4 + i] = mac[5 - i];
            }
            out.push_back(a);
        }
        if (r[0] == 0x01 && !unanswered.count(r[10])) {
            std::vector<uint8_t> a(usb ? 64 : 49, 0);
            a[0] = 0x21;
            a[13] = 0x80;
            a[14] = r[10];
            if (r[10] == 0x02) {
                a[17] = type;
                std::copy(mac, mac + 6, a.begin() + 19);
            }
            if (r[10] == 0x10) {
                const uint32_t address = r[11] | r[12] << 8 | r[13] << 16 | (uint32_t)r[14] << 24;
                auto it = flash.find(address);
                if (it == flash.end()) return out;
                std::copy(r.begin() + 11, r.begin() + 16, a.begin() + 15);
                std::copy(it->second.begin(), it->second.begin() + std::min<size_t>(r[15], it->second.size()),
                          a.begin() + 20);
            }
            out.push_back(a);
        }
        return out;
    }
};

// The state of report 0x30 after its id; sticks are raw 12-bit values.
struct FullState {
    uint8_t battery = 0x80;
    uint8_t buttons[3] = {};  // report bytes 3, 4, 5
    uint16_t sticks[4] = {0x800, 0x800, 0x800, 0x800};
    int16_t samples[3][6] = {};  // accelerometer x, y, z, gyroscope x, y, z

    std::vector<uint8_t> Build(int size = 64) const
    {
        std::vector<uint8_t> r((size_t)size, 0);
        r[0] = 0x30;
        r[2] = battery;
        std::copy(buttons, buttons + 3, r.begin() + 3);
        for (int s = 0; s < 2; ++s) {
            const uint16_t x = sticks[2 * s], y = sticks[2 * s + 1];
            r[6 + 3 * s] = (uint8_t)x;
            r[7 + 3 * s] = (uint8_t)((x >> 8 & 0x0F) | (y & 0x0F) << 4);
            r[8 + 3 * s] = (uint8_t)(y >> 4);
        }
        for (int i = 0; i < 3; ++i) {
            for (int v = 0; v < 6; ++v) {
                r[13 + 12 * i + 2 * v] = (uint8_t)samples[i][v];
                r[14 + 12 * i + 2 * v] = (uint8_t)(samples[i][v] >> 8);
            }
        }
        return r;
    }
};

}  // namespace hux_test
