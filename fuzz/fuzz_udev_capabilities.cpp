// The capability texts of an input device as the udev layer reads them
// (capabilities/ev, abs, rel and key: hexadecimal words, the most
// significant first), from a fake device manager over a scripted kernel.
// Byte 0: bit 0 puts the texts on the device's input parent instead of the
// device, bits 1 to 4 leave out one text each; the rest is the four texts,
// separated by zero bytes. The class reported is the one of the bitmaps
// that a well-formed text holds.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "../tests/common/hux_fake_kernel.h"
#define HUX_FAKE_UDEV_FUNCTIONS
#include "../tests/common/hux_fake_udev.h"
#include "HUX_internal.h"
#include "core/linux/HUX_udev.h"
#include "fuzz_check.h"

namespace {

struct Attribute {
    const char *name;
    size_t words;
};
constexpr Attribute attributes[] = {
    {"capabilities/ev", HUX_EVDEV_EV_WORDS},
    {"capabilities/abs", HUX_EVDEV_ABS_WORDS},
    {"capabilities/rel", HUX_EVDEV_REL_WORDS},
    {"capabilities/key", HUX_EVDEV_KEY_WORDS},
};

struct Rig {
    hux_test::FakeKernel kernel;
    hux_test::FakeUdev udev{kernel};
    hux_test::FakeNode &node = kernel.Add("event0");
    hux_test::FakeNode &parent = udev.AddParent("/sys/devices/virtual/input/input99");
    Rig()
    {
        node.parent_syspath = parent.syspath;
        check(HUX_UDEV_Init() == 0);
        check(HUX_UDEV_AddCallback(Seen) == 1);
    }
    static void Seen(HUX_UDEV_deviceevent type, int devclass, const char *path)
    {
        check(type == HUX_UDEV_DEVICEADDED && strcmp(path, "/dev/input/event0") == 0);
        ++reports;
        reported = devclass;
    }
    static inline int reports = 0, reported = 0;
};

// The words of a well-formed text (1 to 16 hexadecimal digits a word,
// single spaces between), the rightmost first; false for any other text.
bool WellFormed(const std::string &text, std::vector<uint64_t> *words)
{
    words->clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        if (end == start || end - start > 16) return false;
        uint64_t value = 0;
        for (size_t i = start; i < end; ++i) {
            const char c = text[i];
            const int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                                   : -1;
            if (digit < 0) return false;
            value = value << 4 | (uint64_t)digit;
        }
        words->insert(words->begin(), value);
        start = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    static Rig *rig = new Rig;
    const uint8_t flags = data[0];
    hux_test::FakeNode &holder = flags & 1 ? rig->parent : rig->node;
    rig->node.sysattrs.clear();
    rig->parent.sysattrs.clear();

    std::vector<std::string> texts;
    for (size_t i = 1; texts.size() < 4;) {
        const uint8_t *end = (const uint8_t *)memchr(data + i, 0, size - i);
        const size_t n = end ? (size_t)(end - (data + i)) : size - i;
        texts.emplace_back((const char *)data + i, n);
        i = i + n + (end ? 1 : 0);
    }
    /* Bitmaps as the layer reads them; a text that is not well formed, or
       too long for a sysfs attribute, is only read. */
    uint64_t bits[4][HUX_EVDEV_KEY_WORDS] = {};
    bool known = true;
    for (int a = 0; a < 4; ++a) {
        if (flags & (2 << a)) {
            continue;
        }
        holder.sysattrs[attributes[a].name] = texts[(size_t)a];
        std::vector<uint64_t> words;
        if (texts[(size_t)a].size() >= 4096 || !WellFormed(texts[(size_t)a], &words)) {
            known = false;
            continue;
        }
        for (size_t w = 0; w < words.size() && w < attributes[a].words; ++w) bits[a][w] = words[w];
    }

    Rig::reports = 0;
    HUX_UDEV_Scan();
    check(Rig::reports == 1);
    if (flags & 2) {
        check(Rig::reported == 0);  // no device with capabilities/ev: no class
    } else if (known) {
        check(Rig::reported == HUX_EVDEV_GuessDeviceClass(bits[0], bits[1], bits[3], bits[2]));
    }
    return 0;
}
