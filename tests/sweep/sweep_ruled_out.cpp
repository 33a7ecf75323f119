// The calls of the sweep that a function's contract rules out, each with its
// reason. Every row must still remove a call (the plan test checks).
#include "sweep.h"

namespace hux_sweep {

// A row removes every combination of its functions, parameters and values, so one more word in a
// list widens it for all the others. The value names must be spelled as Bad labels them: the same
// all-ones length is "-1" for an int and "SIZE_MAX" for a size_t, which is why some rows list
// both. The HUX_AudioStreamPut row drops len=2^30 but leaves len=-1 and len=INT_MAX in the sweep.
// Where a list runs over several string literals, each piece needs its trailing space, or two
// names join into one word. Rows are tried in order and the first match gets the credit, so a row
// wholly covered by earlier ones counts as unused.
const std::vector<RuledOut> kRuledOut = {
    // The C-library layer passes its pointers on as the C library takes them.
    {"HUX_memset HUX_memcpy HUX_memmove HUX_memcmp HUX_strlen HUX_strlcpy HUX_utf8strlcpy HUX_strlcat HUX_strdup "
     "HUX_strrev HUX_strupr HUX_strlwr HUX_strchr HUX_strrchr HUX_strstr HUX_strcasestr HUX_strtokr HUX_itoa "
     "HUX_uitoa HUX_ltoa HUX_ultoa HUX_lltoa HUX_ulltoa HUX_atoi HUX_atof HUX_strtol HUX_strtoul HUX_strtoll "
     "HUX_strtoull HUX_strtod HUX_strcmp HUX_strncmp HUX_strcasecmp HUX_strncasecmp HUX_utf8strlen HUX_utf8strnlen "
     "HUX_wcslen HUX_wcslcpy HUX_wcslcat HUX_wcsdup HUX_wcsstr HUX_wcscmp HUX_wcsncmp HUX_wcscasecmp "
     "HUX_wcsncasecmp",
     "str dst src s1 s2 saveptr str1 str2 haystack needle wstr", "NULL",
     "the C-library layer needs the texts and buffers it is given"},
    {"HUX_sscanf HUX_vsscanf HUX_asprintf HUX_vasprintf HUX_qsort HUX_bsearch HUX_iconv HUX_iconv_close",
     "text fmt strp base key compare cd", "NULL", "the C-library layer needs the pointers it is given"},
    {"HUX_snprintf HUX_vsnprintf", "text", "NULL", "maxlen bytes at text are written"},
    // Lengths and counts describe the caller's buffers.
    {"HUX_memset HUX_memcpy HUX_memmove HUX_memcmp HUX_qsort HUX_bsearch HUX_crc16 HUX_crc32 HUX_MixAudioFormat "
     "HUX_FillRects HUX_EnclosePoints HUX_EncloseFPoints",
     "len nmemb size count", "-1 SIZE_MAX INT_MIN INT_MAX 2^30", "the length or count is that of the caller's buffer"},
    {"HUX_AudioStreamPut", "len", "2^30", "len bytes of the caller's buffer are read"},
    {"HUX_iconv_string", "inbytesleft", "INT_MAX 2^30",
     "the length is that of the caller's text (lengths that no block can hold fail first)"},
    {"HUX_ConvertPixels HUX_PremultiplyAlpha", "width height src_pitch dst_pitch", "-1 INT_MIN INT_MAX 2^30",
     "the pixel buffers hold height rows of pitch bytes"},
    {"HUX_AtomicTryLock HUX_AtomicLock HUX_AtomicUnlock HUX_AtomicCAS HUX_AtomicSet HUX_AtomicGet HUX_AtomicAdd "
     "HUX_AtomicCASPtr HUX_AtomicSetPtr HUX_AtomicGetPtr",
     "lock a", "NULL", "the atomics are bare instructions on the caller's word"},
    {"HUX_LowerBlit HUX_LowerBlitScaled", "*", "*", "the lower blits take rectangles that the upper ones clipped"},
    // Calls that take as long as asked.
    {"HUX_Delay", "ms", "-1 INT_MIN INT_MAX 2^30", "sleeps as long as asked"},
    {"HUX_WaitEvent", "event", "NULL", "waits for an event, and none comes"},
    {"HUX_CondWaitTimeout", "ms", "-1 INT_MIN INT_MAX 2^30", "waits as long as asked, and nobody signals"},
    {"HUX_WaitEventTimeout", "timeout", "-1 INT_MAX 2^30", "waits as long as asked (-1: for an event), and none comes"},
    {"HUX_AllocPalette", "ncolors", "INT_MAX 2^30", "makes as many colours as asked, 8 or 4 GB of them"},
    {"HUX_SIMDRealloc", "len", "INT_MAX 2^30", "moves as many bytes as asked to the new alignment, 2 or 1 GB of them"},
    {"HUX_malloc HUX_calloc HUX_realloc HUX_SIMDAlloc", "size nmemb len", "2^30",
     "allocates as many bytes as asked, which INT_MAX already tries; each block stays for the leak check to scan"},
};

}  // namespace hux_sweep
