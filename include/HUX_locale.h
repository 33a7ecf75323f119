/* The user's preferred languages and countries. */
#ifndef HUX_locale_h_
#define HUX_locale_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One preferred locale: a language code and, optionally, a country code. */
typedef struct HUX_Locale {
    const char *language; /* NULL ends the list */
    const char *country;  /* NULL when the entry names none */
} HUX_Locale;

/* In order of preference, in one block to free with HUX_free; NULL when
   there are none. */
extern HUX_DECLSPEC HUX_Locale *HUX_GetPreferredLocales(void);

#ifdef __cplusplus
}
#endif

#endif
