/* 16-byte device identifiers and their text form. */
#ifndef HUX_guid_h_
#define HUX_guid_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes in memory order; no byte order is imposed. */
typedef struct HUX_GUID {
    uint8_t data[16];
} HUX_GUID;

/* Two lower-case hex digits per byte, as many whole bytes as fit before the
   terminator (33 bytes hold all 32 digits). */
extern HUX_DECLSPEC void HUX_GUIDToString(HUX_GUID guid, char *buffer, int size);
/* Reads pairs of hex digits; a character that is no hex digit counts as 0,
   and bytes not given stay 0. */
extern HUX_DECLSPEC HUX_GUID HUX_GUIDFromString(const char *text);

#ifdef __cplusplus
}
#endif

#endif
