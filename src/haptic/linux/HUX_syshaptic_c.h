/* The Linux force-feedback driver's effect conversion. */
#ifndef HUX_linux_syshaptic_c_h_
#define HUX_linux_syshaptic_c_h_

#include "HUX_internal.h"

#include <linux/input.h>

/* The kernel's record of an effect; 0, or -1 with the error set. */
extern "C" int HUX_SYS_ToFFEffect(struct ff_effect *dest, const HUX_HapticEffect *src);

#endif
