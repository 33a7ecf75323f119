/* Streams over memory blocks that belong to the caller. The position never
   leaves the block and writing never extends it. */
#include "HUX_internal.h"

#include "HUX_rwops_c.h"

#include <algorithm>

namespace {

// Runs a stream over a fixed block through three pointers: base, the current place here, and stop
// just past the end. Creation checks the block and installs the operations; seeking, reading and
// writing then move here but keep it between base and stop. The block is neither copied nor freed,
// so it must outlive the stream.
int64_t MemSize(HUX_RWops *context)
{
    return context->hidden.mem.stop - context->hidden.mem.base;
}

int64_t MemSeek(HUX_RWops *context, int64_t offset, int whence)
{
    auto &mem = context->hidden.mem;
    const int64_t size = mem.stop - mem.base;
    int64_t origin;
    switch (whence) {
    case HUX_RW_SEEK_SET: origin = 0; break;
    case HUX_RW_SEEK_CUR: origin = mem.here - mem.base; break;
    case HUX_RW_SEEK_END: origin = size; break;
    default: return HUX_RWBadWhence();
    }
    int64_t target;
    // A sum too large for 64 bits still has a clear direction, so the offset's sign picks the end
    // of the block to land on.
    if (__builtin_add_overflow(origin, offset, &target)) {
        target = offset < 0 ? 0 : size;
    }
    // Seeking outside is not an error: in a block of 100 bytes, a target of 150 lands on 100 and
    // returns 100.
    target = std::clamp<int64_t>(target, 0, size);
    mem.here = mem.base + target;
    return target;
}

/* A request that ends inside an object copies that object's bytes too and
   moves past them, but counts whole objects only. */
size_t MemRead(HUX_RWops *context, void *ptr, size_t size, size_t maxnum)
{
    auto &mem = context->hidden.mem;
    size_t bytes;
    // A product that overflows reads nothing instead of wrapping to a small count; a zero size
    // must also stop here, before the division below.
    if (size == 0 || maxnum == 0 || __builtin_mul_overflow(size, maxnum, &bytes)) {
        return 0;
    }
    // With 10 bytes left, 3 objects of 4 bytes ask for 12: all 10 are copied and the result is 2.
    bytes = std::min(bytes, (size_t)(mem.stop - mem.here));
    // A null ptr matters only if there is something to copy; at the end of the block the read just
    // returns 0.
    if (bytes && !ptr) {
        HUX_InvalidParamError("ptr");
        return 0;
    }
    if (bytes) {
        HUX_memcpy(ptr, mem.here, bytes);
        mem.here += bytes;
    }
    return bytes / size;
}

/* Only whole objects are written. */
size_t MemWrite(HUX_RWops *context, const void *ptr, size_t size, size_t num)
{
    auto &mem = context->hidden.mem;
    if (size == 0 || num == 0) {
        return 0;
    }
    // Dividing the room left, rather than multiplying the request, cannot overflow. With 10 bytes
    // left, 3 objects of 4 become 2, and the last 2 bytes stay as they were.
    num = std::min(num, (size_t)(mem.stop - mem.here) / size);
    if (num && !ptr) {
        HUX_InvalidParamError("ptr");
        return 0;
    }
    if (num) {
        HUX_memcpy(mem.here, ptr, num * size);
        mem.here += num * size;
    }
    return num;
}

// Installed in place of MemWrite for constant blocks, so the choice of operation is what keeps
// them unchanged.
size_t MemWriteConst(HUX_RWops *, const void *, size_t, size_t)
{
    HUX_SetError("Can't write to read-only memory");
    return 0;
}

int MemClose(HUX_RWops *context)
{
    // Frees the stream record only; the block stays with the caller.
    HUX_FreeRW(context);
    return 0;
}

HUX_RWops *NewMemRW(const void *mem, int size, uint32_t type,
                    size_t (*write)(HUX_RWops *, const void *, size_t, size_t))
{
    if (!mem) {
        HUX_InvalidParamError("mem");
        return nullptr;
    }
    if (size <= 0) {
        HUX_InvalidParamError("size");
        return nullptr;
    }
    HUX_RWops *rw = HUX_NewRW(type, MemSize, MemSeek, MemRead, write, MemClose);
    if (rw) {
        // Casting const away lets both kinds share one record; only MemWrite writes through these
        // pointers, and constant blocks do not get it.
        rw->hidden.mem.base = (uint8_t *)mem;
        rw->hidden.mem.here = rw->hidden.mem.base;
        rw->hidden.mem.stop = rw->hidden.mem.base + size;
    }
    return rw;
}

}  // namespace

HUX_RWops *HUX_RWFromMem(void *mem, int size)
{
    return NewMemRW(mem, size, HUX_RWOPS_MEMORY, MemWrite);
}

HUX_RWops *HUX_RWFromConstMem(const void *mem, int size)
{
    return NewMemRW(mem, size, HUX_RWOPS_MEMORY_RO, MemWriteConst);
}
