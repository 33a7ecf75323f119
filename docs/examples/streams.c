/* Data streams: a file, a memory block, and a stream of the program's own. */
#include <stdio.h>
#include <string.h>

#include "HUX.h"

/* A stream that counts what is written to it and keeps nothing. */
static size_t CountingWrite(HUX_RWops *context, const void *ptr, size_t size, size_t num)
{
    (void)ptr;
    *(size_t *)context->hidden.unknown.data1 += size * num;
    return num;
}

static int CountingClose(HUX_RWops *context)
{
    HUX_FreeRW(context);
    return 0;
}

int main(void)
{
    const char *name = "example-stream.bin";
    HUX_RWops *file, *memory, *counter;
    uint8_t block[16];
    size_t counted = 0, loaded_size = 0;
    char *loaded;
    uint32_t value;
    int ok;

    file = HUX_RWFromFile(name, "wb");
    if (!file) {
        printf("HUX_RWFromFile failed: %s\n", HUX_GetError());
        return 1;
    }
    HUX_WriteBE32(file, 0x48555821u);
    HUX_RWwrite(file, "text", 4, 1);
    HUX_RWclose(file);

    /* The whole file in one block, with a zero byte after it. */
    loaded = (char *)HUX_LoadFile(name, &loaded_size);
    remove(name);
    ok = loaded && loaded_size == 8 && memcmp(loaded + 4, "text", 5) == 0;

    /* A memory stream reads and writes the caller's block in place. */
    memory = HUX_RWFromMem(block, sizeof(block));
    HUX_RWwrite(memory, loaded, 1, loaded_size);
    HUX_RWseek(memory, 0, HUX_RW_SEEK_SET);
    value = HUX_ReadBE32(memory);
    ok = ok && value == 0x48555821u && HUX_RWsize(memory) == 16;
    HUX_RWclose(memory);
    HUX_free(loaded);

    /* A stream of one's own: fill the operations it needs. */
    counter = HUX_AllocRW();
    counter->write = CountingWrite;
    counter->close = CountingClose;
    counter->hidden.unknown.data1 = &counted;
    HUX_WriteLE64(counter, 1);
    HUX_RWwrite(counter, "abc", 1, 3);
    HUX_RWclose(counter);

    printf("read %08x from the file, %u bytes counted\n", (unsigned)value, (unsigned)counted);
    return ok && counted == 11 ? 0 : 1;
}
