/* File URIs of drops: the local path of a URI and percent decoding, both
   in place. */
#ifndef HUX_uri_c_h_
#define HUX_uri_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The local path of a file URI, in place inside uri; NULL for other schemes,
   other hosts, or a token that is no path. */
char *HUX_URIToLocal(char *uri);
/* Percent-decodes in place (len 0: up to the terminator); the decoded
   length, or -1 with errno EINVAL. */
int HUX_URIDecode(char *buf, int len);

#ifdef __cplusplus
}
#endif

#endif
