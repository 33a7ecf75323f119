/* HUX: the whole public interface. */
#ifndef HUX_h_
#define HUX_h_

#include "HUX_stdinc.h"
#include "HUX_assert.h"
#include "HUX_atomic.h"
#include "HUX_audio.h"
#include "HUX_audio_device.h"
#include "HUX_audio_types.h"
#include "HUX_blendmode.h"
#include "HUX_cpuinfo.h"
#include "HUX_error.h"
#include "HUX_filesystem.h"
#include "HUX_guid.h"
#include "HUX_hints.h"
#include "HUX_init.h"
#include "HUX_loadso.h"
#include "HUX_locale.h"
#include "HUX_log.h"
#include "HUX_messagebox.h"
#include "HUX_misc.h"
#include "HUX_mutex.h"
#include "HUX_pixels.h"
#include "HUX_platform.h"
#include "HUX_rect.h"
#include "HUX_rwops.h"
#include "HUX_surface.h"
#include "HUX_thread.h"
#include "HUX_timer.h"
#include "HUX_version.h"
#include "HUX_wave.h"

#endif
