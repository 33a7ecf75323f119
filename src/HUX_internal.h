/* Included first by every source file of the library. */
#ifndef HUX_internal_h_
#define HUX_internal_h_

/* Public names reach the implementations; the exported entries live in the
   dispatch table alone. */
#include "hux_dynapi_names.h"

/* Implementations are never exported. */
#define HUX_DECLSPEC

#include "HUX.h"
#include "dispatch/HUX_pending_types.h"
#include "hux_dynapi_protos.h"

#define HUX_INTERNAL extern "C"

#define HUX_zero(x) HUX_memset(&(x), 0, sizeof(x))
#define HUX_zerop(x) HUX_memset((x), 0, sizeof(*(x)))

#ifndef HUX_UNUSED
#define HUX_UNUSED __attribute__((unused))
#endif

#define HUX_likely(x) __builtin_expect(!!(x), 1)
#define HUX_unlikely(x) __builtin_expect(!!(x), 0)

#include "HUX_private.h"

#endif
