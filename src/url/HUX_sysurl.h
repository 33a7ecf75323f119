/* The system's side of URL opening. */
#ifndef HUX_sysurl_h_
#define HUX_sysurl_h_

#ifdef __cplusplus
extern "C" {
#endif

/* url is not NULL; 0 or -1 with the error text set. */
int HUX_SYS_OpenURL(const char *url);

#ifdef __cplusplus
}
#endif

#endif
