/* Stream records, the calls that go through their operations, and loading a
   whole stream. */
#include "HUX_internal.h"

#include <algorithm>

namespace {

/* The calls forward to the stream's own operation; a missing stream or
   operation fails like the operation would. */
bool Usable(HUX_RWops *context, bool has_operation)
{
    if (!context) {
        HUX_InvalidParamError("context");
        return false;
    }
    if (!has_operation) {
        HUX_Unsupported();
        return false;
    }
    return true;
}

}  // namespace

HUX_RWops *HUX_AllocRW(void)
{
    HUX_RWops *rw = (HUX_RWops *)HUX_malloc(sizeof(*rw));
    if (!rw) {
        HUX_OutOfMemory();
        return nullptr;
    }
    HUX_zerop(rw);
    rw->type = HUX_RWOPS_UNKNOWN;
    return rw;
}

void HUX_FreeRW(HUX_RWops *area)
{
    HUX_free(area);
}

int64_t HUX_RWsize(HUX_RWops *context)
{
    return Usable(context, context && context->size) ? context->size(context) : -1;
}

int64_t HUX_RWseek(HUX_RWops *context, int64_t offset, int whence)
{
    return Usable(context, context && context->seek) ? context->seek(context, offset, whence) : -1;
}

int64_t HUX_RWtell(HUX_RWops *context)
{
    return HUX_RWseek(context, 0, HUX_RW_SEEK_CUR);
}

size_t HUX_RWread(HUX_RWops *context, void *ptr, size_t size, size_t maxnum)
{
    return Usable(context, context && context->read) ? context->read(context, ptr, size, maxnum) : 0;
}

size_t HUX_RWwrite(HUX_RWops *context, const void *ptr, size_t size, size_t num)
{
    return Usable(context, context && context->write) ? context->write(context, ptr, size, num) : 0;
}

int HUX_RWclose(HUX_RWops *context)
{
    return Usable(context, context && context->close) ? context->close(context) : -1;
}

void *HUX_LoadFile_RW(HUX_RWops *src, size_t *datasize, int freesrc)
{
    if (!src) {
        HUX_InvalidParamError("src");
        return nullptr;
    }
    /* The reported size only sizes the first block; reading goes on until
       the stream delivers nothing, keeping this much room ahead. */
    constexpr size_t room = 1024;
    const int64_t reported = HUX_RWsize(src);
    size_t capacity = reported < 0 ? room : (size_t)reported;
    size_t total = 0;
    char *data = (char *)HUX_malloc(capacity + 1);
    if (!data) {
        HUX_OutOfMemory();
    }
    while (data) {
        if (capacity - total < room) {
            capacity = total + room;
            char *grown = (char *)HUX_realloc(data, capacity + 1);
            if (!grown) {
                HUX_free(data);
                data = nullptr;
                HUX_OutOfMemory();
                break;
            }
            data = grown;
        }
        const size_t n = HUX_RWread(src, data + total, 1, capacity - total);
        if (n == 0) {
            if (datasize) {
                *datasize = total;
            }
            data[total] = '\0';
            break;
        }
        total += std::min(n, capacity - total);
    }
    if (freesrc) {
        HUX_RWclose(src);
    }
    return data;
}

void *HUX_LoadFile(const char *file, size_t *datasize)
{
    /* A file that cannot be opened is a missing source: its text replaces
       the open failure's. */
    return HUX_LoadFile_RW(HUX_RWFromFile(file, "rb"), datasize, 1);
}
