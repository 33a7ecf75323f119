/* Streams over C-library FILE streams. */
#include "HUX_internal.h"

#include "HUX_rwops_c.h"

#include <stdio.h>

namespace {

// Maps stream operations onto a C library FILE, which keeps the position and the buffer itself.
// HUX_RWFromFile opens a file and wraps it through HUX_RWFromFP, which can also take a FILE the
// caller already has. The autoclose flag decides whether closing the stream closes that FILE too.
int64_t StdioSeek(HUX_RWops *context, int64_t offset, int whence)
{
    // whence serves as the index, so the order here must match the numbering of the HUX_RW_SEEK
    // values.
    static constexpr int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence < 0 || whence >= (int)HUX_arraysize(origins)) {
        return HUX_RWBadWhence();
    }
    FILE *fp = context->hidden.stdio.fp;
    if (fseeko64(fp, offset, origins[whence]) != 0) {
        return HUX_Error(HUX_EFSEEK);
    }
    const int64_t pos = ftello64(fp);
    if (pos < 0) {
        return HUX_SetError("Couldn't get stream offset");
    }
    return pos;
}

int64_t StdioSize(HUX_RWops *context)
{
    // The size is found by seeking to the end and back, so the old position is needed first. A
    // stream that cannot seek, such as a pipe, fails here and gives -1.
    const int64_t pos = StdioSeek(context, 0, HUX_RW_SEEK_CUR);
    if (pos < 0) {
        return -1;
    }
    const int64_t size = StdioSeek(context, 0, HUX_RW_SEEK_END);
    StdioSeek(context, pos, HUX_RW_SEEK_SET);
    return size;
}

size_t StdioRead(HUX_RWops *context, void *ptr, size_t size, size_t maxnum)
{
    FILE *fp = context->hidden.stdio.fp;
    const size_t n = fread(ptr, size, maxnum, fp);
    // Zero objects is also the normal result at the end of the file; ferror tells a failure apart.
    // A partial read returns its count without an error text.
    if (n == 0 && ferror(fp)) {
        HUX_Error(HUX_EFREAD);
    }
    return n;
}

size_t StdioWrite(HUX_RWops *context, const void *ptr, size_t size, size_t num)
{
    FILE *fp = context->hidden.stdio.fp;
    const size_t n = fwrite(ptr, size, num, fp);
    if (n == 0 && ferror(fp)) {
        HUX_Error(HUX_EFWRITE);
    }
    return n;
}

int StdioClose(HUX_RWops *context)
{
    int status = 0;
    // fclose writes out what is still buffered, so a failed write may show up only here, hence the
    // write error. The record is freed either way and must not be used again.
    if (context->hidden.stdio.autoclose && fclose(context->hidden.stdio.fp) != 0) {
        status = HUX_Error(HUX_EFWRITE);
    }
    HUX_FreeRW(context);
    return status;
}

}  // namespace

HUX_RWops *HUX_RWFromFP(FILE *fp, HUX_bool autoclose)
{
    if (!fp) {
        HUX_InvalidParamError("fp");
        return nullptr;
    }
    HUX_RWops *rw = HUX_NewRW(HUX_RWOPS_STDFILE, StdioSize, StdioSeek, StdioRead, StdioWrite, StdioClose);
    if (rw) {
        rw->hidden.stdio.fp = fp;
        rw->hidden.stdio.autoclose = autoclose;
    }
    return rw;
}

HUX_RWops *HUX_RWFromFile(const char *file, const char *mode)
{
    if (!file || !*file || !mode || !*mode) {
        HUX_SetError("HUX_RWFromFile(): No file or no mode specified");
        return nullptr;
    }
    FILE *fp = fopen64(file, mode);
    if (!fp) {
        HUX_SetError("Couldn't open %s", file);
        return nullptr;
    }
    HUX_RWops *rw = HUX_RWFromFP(fp, HUX_TRUE);
    if (!rw) {
        // Without a record there is no stream to close the file later, so it is closed here.
        fclose(fp);
    }
    return rw;
}
