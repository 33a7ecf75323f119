// Memory streams and the fixed-width readers driven by arbitrary input: the
// first half of the input is a script of operations, the rest the stream's
// content. Every operation must stay inside the block and report counts that
// match what it did.
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "HUX_internal.h"

namespace {

// A failed promise traps at once, so the fuzzer keeps the input as a crash.
void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

// Reads past the end give 0, so an operation whose operands run out still completes, and more()
// ends the loop before the next one. i64 takes the first byte as the most significant: 01 02 and
// then nothing gives 0x0102000000000000.
struct Script {
    const uint8_t *p, *end;
    bool more() const { return p < end; }
    uint8_t u8() { return p < end ? *p++ : 0; }
    int64_t i64()
    {
        int64_t v = 0;
        for (int i = 0; i < 8; i++) v = (v << 8) | u8();
        return v;
    }
};

void Run(HUX_RWops *rw, Script &script, int64_t size, bool writable)
{
    // Object size and count are at most 8 below, so the largest transfer, 8 * 8, just fills the
    // buffer.
    uint8_t buf[64];
    while (script.more()) {
        const int64_t before = HUX_RWtell(rw);
        // The end itself is a legal position, hence <= size.
        Check(before >= 0 && before <= size);
        switch (script.u8() % 6) {
        case 0: {
            const int whence = script.u8() % 4;
            const int64_t pos = HUX_RWseek(rw, script.i64(), whence);
            // Whence 0 to 2 must succeed whatever the offset, with a position inside the block; 3
            // is no valid origin and must be refused.
            Check(whence == 3 ? pos == -1 : (pos >= 0 && pos <= size));
            break;
        }
        case 1: {
            const size_t objsize = script.u8() % 9;
            const size_t count = script.u8() % 9;
            const size_t n = HUX_RWread(rw, buf, objsize, count);
            const int64_t moved = HUX_RWtell(rw) - before;
            // A short read may consume part of an object that it does not count. With objects of 4
            // bytes, a count of 3 and 10 bytes left, n is 2 and the position may move by 8 to 12.
            // A size or count of 0 must not move it.
            Check(n <= count && (int64_t)(n * objsize) <= moved && moved <= (int64_t)(objsize * count));
            break;
        }
        case 2:
            switch (script.u8() % 7) {
            case 0: HUX_ReadU8(rw); break;
            case 1: HUX_ReadLE16(rw); break;
            case 2: HUX_ReadBE16(rw); break;
            case 3: HUX_ReadLE32(rw); break;
            case 4: HUX_ReadBE32(rw); break;
            case 5: HUX_ReadLE64(rw); break;
            default: HUX_ReadBE64(rw); break;
            }
            Check(HUX_RWtell(rw) - before <= 8);
            break;
        case 3: {
            const size_t objsize = script.u8() % 9;
            const size_t count = script.u8() % 9;
            memset(buf, 0x5A, sizeof(buf));
            const size_t n = HUX_RWwrite(rw, buf, objsize, count);
            // Unlike a read, a write must move the position by whole objects exactly; the
            // read-only stream must report none.
            Check(writable ? (n <= count && HUX_RWtell(rw) - before == (int64_t)(n * objsize)) : n == 0);
            break;
        }
        case 4: {
            const uint64_t value = (uint64_t)script.i64();
            const size_t n = (script.u8() & 1) ? HUX_WriteBE32(rw, (uint32_t)value) : HUX_WriteLE64(rw, value);
            Check(n <= 1 && (writable || n == 0));
            break;
        }
        default: {
            size_t loaded = 0;
            // The last argument 0 keeps the stream open for the operations that follow.
            void *data = HUX_LoadFile_RW(rw, &loaded, 0);
            // Loading starts at the current position: from 4 in a block of 10 it gives 6 bytes and
            // a zero at index 6. At the end it must still return a buffer, with length 0.
            Check(data != nullptr && (int64_t)loaded == size - before && ((char *)data)[loaded] == 0);
            HUX_free(data);
            break;
        }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const size_t script_len = size / 2;
    // The content gets the odd byte: 5 bytes split into a script of 2 and content of 3.
    const size_t content_len = size - script_len;
    if (content_len == 0 || content_len > INT32_MAX) return 0;

    // Exact-size copies so that the sanitizer sees any access past the end.
    std::vector<uint8_t> ro(data + script_len, data + size);
    // Writes go to a second copy, so the final comparison of ro sees just what the read-only
    // stream did.
    std::vector<uint8_t> rw_block(ro);
    HUX_RWops *streams[2] = {HUX_RWFromConstMem(ro.data(), (int)content_len),
                             HUX_RWFromMem(rw_block.data(), (int)content_len)};
    for (int i = 0; i < 2; i++) {
        Check(streams[i] != nullptr && HUX_RWsize(streams[i]) == (int64_t)content_len);
        // A fresh Script replays the same operations from the start on both streams.
        Script script{data, data + script_len};
        Run(streams[i], script, (int64_t)content_len, i == 1);
        Check(HUX_RWclose(streams[i]) == 0);
    }
    Check(std::equal(ro.begin(), ro.end(), data + script_len));
    return 0;
}
