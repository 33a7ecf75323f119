/* Types that the exported interface names but whose own headers are not in
   this build yet. A layer that lands moves its types into its public header
   and takes them out of here. Opaque typedefs may stay: a C++ typedef can be
   repeated. */
#ifndef HUX_pending_types_h_
#define HUX_pending_types_h_

#include <stdio.h>

/* Objects used only through pointers. */
typedef struct HUX_AudioCVT HUX_AudioCVT;
typedef struct HUX_AudioSpec HUX_AudioSpec;
typedef struct HUX_AudioStream HUX_AudioStream;

#endif
