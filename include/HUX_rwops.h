/* Data streams: files, memory blocks and application-made streams. */
#ifndef HUX_rwops_h_
#define HUX_rwops_h_

#include <stdio.h>

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Stream kinds. */
#define HUX_RWOPS_UNKNOWN 0U
#define HUX_RWOPS_STDFILE 2U
#define HUX_RWOPS_MEMORY 4U
#define HUX_RWOPS_MEMORY_RO 5U

/* Seek origins. */
#define HUX_RW_SEEK_SET 0
#define HUX_RW_SEEK_CUR 1
#define HUX_RW_SEEK_END 2

/* A data stream: five operations and the state of its kind. Make one with the
   HUX_RWFrom... calls or fill one from HUX_AllocRW. */
typedef struct HUX_RWops {
    /* Total size in bytes, -1 when unknown. */
    int64_t (*size)(struct HUX_RWops *context);
    /* New position from the start, or -1. */
    int64_t (*seek)(struct HUX_RWops *context, int64_t offset, int whence);
    /* Whole objects read; 0 at the end or on failure. */
    size_t (*read)(struct HUX_RWops *context, void *ptr, size_t size, size_t maxnum);
    /* Whole objects written. */
    size_t (*write)(struct HUX_RWops *context, const void *ptr, size_t size, size_t num);
    /* Releases the stream and frees the record; 0 or -1. */
    int (*close)(struct HUX_RWops *context);

    uint32_t type;
    union {
        struct {
            HUX_bool autoclose;
            FILE *fp;
        } stdio;
        struct {
            uint8_t *base;
            uint8_t *here;
            uint8_t *stop;
        } mem;
        struct {
            void *data1;
            void *data2;
        } unknown;
    } hidden;
} HUX_RWops;

/* A stream over a file opened with an fopen mode; NULL with "Couldn't open <file>". */
extern HUX_DECLSPEC HUX_RWops *HUX_RWFromFile(const char *file, const char *mode);
/* A stream over an open FILE, closed with the stream when autoclose is 1; NULL on failure. */
extern HUX_DECLSPEC HUX_RWops *HUX_RWFromFP(FILE *fp, HUX_bool autoclose);
/* A read and write stream over size bytes of memory, which stay the caller's; NULL on failure. */
extern HUX_DECLSPEC HUX_RWops *HUX_RWFromMem(void *mem, int size);
/* A read-only stream over size bytes of memory; writes fail. NULL on failure. */
extern HUX_DECLSPEC HUX_RWops *HUX_RWFromConstMem(const void *mem, int size);

/* An empty stream record for the caller to fill (type HUX_RWOPS_UNKNOWN); NULL without memory. */
extern HUX_DECLSPEC HUX_RWops *HUX_AllocRW(void);
/* Frees a record of HUX_AllocRW; its close operation calls this. */
extern HUX_DECLSPEC void HUX_FreeRW(HUX_RWops *area);

/* The stream's size in bytes, -1 when unknown. */
extern HUX_DECLSPEC int64_t HUX_RWsize(HUX_RWops *context);
/* Moves to offset from whence (HUX_RW_SEEK_SET, _CUR or _END); the new position, or -1. */
extern HUX_DECLSPEC int64_t HUX_RWseek(HUX_RWops *context, int64_t offset, int whence);
/* The position, or -1. */
extern HUX_DECLSPEC int64_t HUX_RWtell(HUX_RWops *context);
/* Reads up to maxnum objects of size bytes; the whole objects read, 0 at the end or on failure. */
extern HUX_DECLSPEC size_t HUX_RWread(HUX_RWops *context, void *ptr, size_t size, size_t maxnum);
/* Writes num objects of size bytes; the whole objects written. */
extern HUX_DECLSPEC size_t HUX_RWwrite(HUX_RWops *context, const void *ptr, size_t size, size_t num);
/* Closes the stream and frees its record; 0 or -1. */
extern HUX_DECLSPEC int HUX_RWclose(HUX_RWops *context);

/* Everything the stream still delivers, in one block with a zero byte after the
   data, for HUX_free; *datasize (may be NULL) gets its length. Closes src when
   freesrc is 1. NULL on failure. */
extern HUX_DECLSPEC void *HUX_LoadFile_RW(HUX_RWops *src, size_t *datasize, int freesrc);
/* HUX_LoadFile_RW of a file. */
extern HUX_DECLSPEC void *HUX_LoadFile(const char *file, size_t *datasize);

/* Fixed-width values in either byte order. A reader that gets fewer bytes
   than the value's width keeps the bytes it got, the rest zero, and sets
   the error text. */

/* Reads one byte. */
extern HUX_DECLSPEC uint8_t HUX_ReadU8(HUX_RWops *src);
/* Reads a little-endian 16-bit value. */
extern HUX_DECLSPEC uint16_t HUX_ReadLE16(HUX_RWops *src);
/* Reads a big-endian 16-bit value. */
extern HUX_DECLSPEC uint16_t HUX_ReadBE16(HUX_RWops *src);
/* Reads a little-endian 32-bit value. */
extern HUX_DECLSPEC uint32_t HUX_ReadLE32(HUX_RWops *src);
/* Reads a big-endian 32-bit value. */
extern HUX_DECLSPEC uint32_t HUX_ReadBE32(HUX_RWops *src);
/* Reads a little-endian 64-bit value. */
extern HUX_DECLSPEC uint64_t HUX_ReadLE64(HUX_RWops *src);
/* Reads a big-endian 64-bit value. */
extern HUX_DECLSPEC uint64_t HUX_ReadBE64(HUX_RWops *src);

/* Writes one byte; 1, or 0 on failure. */
extern HUX_DECLSPEC size_t HUX_WriteU8(HUX_RWops *dst, uint8_t value);
/* Writes a little-endian 16-bit value; 1, or 0 on failure. */
extern HUX_DECLSPEC size_t HUX_WriteLE16(HUX_RWops *dst, uint16_t value);
/* Writes a big-endian 16-bit value; 1, or 0 on failure. */
extern HUX_DECLSPEC size_t HUX_WriteBE16(HUX_RWops *dst, uint16_t value);
/* Writes a little-endian 32-bit value; 1, or 0 on failure. */
extern HUX_DECLSPEC size_t HUX_WriteLE32(HUX_RWops *dst, uint32_t value);
/* Writes a big-endian 32-bit value; 1, or 0 on failure. */
extern HUX_DECLSPEC size_t HUX_WriteBE32(HUX_RWops *dst, uint32_t value);
/* Writes a little-endian 64-bit value; 1, or 0 on failure. */
extern HUX_DECLSPEC size_t HUX_WriteLE64(HUX_RWops *dst, uint64_t value);
/* Writes a big-endian 64-bit value; 1, or 0 on failure. */
extern HUX_DECLSPEC size_t HUX_WriteBE64(HUX_RWops *dst, uint64_t value);

#ifdef __cplusplus
}
#endif

#endif
