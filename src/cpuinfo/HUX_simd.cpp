/* Heap blocks aligned for vector code. The caller's pointer lies inside a
   heap block whose address is kept in the 8 bytes just below it. */
#include "HUX_internal.h"

namespace {

constexpr size_t HEADER = sizeof(void *);

/* Bytes to allocate for len usable bytes; 0 when that overflows. */
size_t BlockSize(size_t len, size_t alignment)
{
    const size_t round_up = (alignment - len % alignment) % alignment;
    size_t total;
    if (__builtin_add_overflow(len, round_up, &total) || __builtin_add_overflow(total, alignment + HEADER, &total)) {
        return 0;
    }
    return total;
}

/* Offset of the caller's pointer: the first multiple of the alignment
   strictly above block + 8. */
size_t OffsetIn(const void *block, size_t alignment)
{
    return HEADER + (alignment - ((uintptr_t)block + HEADER) % alignment);
}

void *Publish(void *block, size_t offset)
{
    uint8_t *ptr = (uint8_t *)block + offset;
    HUX_memcpy(ptr - HEADER, &block, HEADER);
    return ptr;
}

void *BlockOf(const void *ptr)
{
    void *block;
    HUX_memcpy(&block, (const uint8_t *)ptr - HEADER, HEADER);
    return block;
}

}  // namespace

void *HUX_SIMDAlloc(size_t len)
{
    const size_t alignment = HUX_SIMDGetAlignment();
    const size_t total = BlockSize(len, alignment);
    if (total == 0) {
        return nullptr;
    }
    void *block = HUX_malloc(total);
    return block ? Publish(block, OffsetIn(block, alignment)) : nullptr;
}

void *HUX_SIMDRealloc(void *mem, size_t len)
{
    const size_t alignment = HUX_SIMDGetAlignment();
    const size_t total = BlockSize(len, alignment);
    if (total == 0) {
        return nullptr;
    }
    void *old_block = mem ? BlockOf(mem) : nullptr;
    const size_t old_offset = mem ? (size_t)((uint8_t *)mem - (uint8_t *)old_block) : 0;
    void *block = HUX_realloc(old_block, total);
    if (!block) {
        return nullptr;
    }
    /* The data stayed at its old offset; the new block may want another. */
    const size_t offset = OffsetIn(block, alignment);
    if (mem && offset != old_offset) {
        HUX_memmove((uint8_t *)block + offset, (uint8_t *)block + old_offset, len);
    }
    return Publish(block, offset);
}

void HUX_SIMDFree(void *ptr)
{
    if (ptr) {
        HUX_free(BlockOf(ptr));
    }
}
