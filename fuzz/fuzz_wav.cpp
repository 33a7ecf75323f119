// The WAV reader on arbitrary bytes from a memory stream. The first byte
// picks the three hint modes; the rest is the file.
#include <stddef.h>
#include <stdint.h>

#include "HUX_internal.h"

namespace {

const char *const kRiffModes[] = {nullptr, "force", "ignorezero", "ignore", "maximum"};
const char *const kTruncationModes[] = {nullptr, "verystrict", "strict", "dropframe", "dropblock"};
const char *const kFactModes[] = {nullptr, "truncate", "strict", "ignorezero", "ignore"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 0x7FFFFFFF) {
        return 0;
    }
    const unsigned modes = data[0];
    HUX_SetHint(HUX_HINT_WAVE_RIFF_CHUNK_SIZE, kRiffModes[modes % 5]);
    HUX_SetHint(HUX_HINT_WAVE_TRUNCATION, kTruncationModes[(modes / 5) % 5]);
    HUX_SetHint(HUX_HINT_WAVE_FACT_CHUNK, kFactModes[(modes / 25) % 5]);

    HUX_RWops *rw = HUX_RWFromConstMem(data + 1, int(size - 1));
    if (!rw) {
        return 0;
    }
    HUX_AudioSpec spec;
    uint8_t *buf = nullptr;
    uint32_t len = 0;
    if (HUX_LoadWAV_RW(rw, 1, &spec, &buf, &len)) {
        // Touch every decoded byte: the length must match the buffer.
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < len; ++i) {
            sum = uint8_t(sum + buf[i]);
        }
        HUX_FreeWAV(buf);
    }
    return 0;
}
