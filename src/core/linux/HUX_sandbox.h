/* Which application sandbox, if any, surrounds the process. */
#ifndef HUX_sandbox_h_
#define HUX_sandbox_h_

#ifdef __cplusplus
extern "C" {
#endif

typedef enum HUX_Sandbox {
    HUX_SANDBOX_NONE = 0,
    HUX_SANDBOX_UNKNOWN_CONTAINER = 1,
    HUX_SANDBOX_FLATPAK = 2,
    HUX_SANDBOX_SNAP = 3
} HUX_Sandbox;

/* Looks afresh at every call; markers are probed under the file root. */
HUX_Sandbox HUX_DetectSandbox(void);

#ifdef __cplusplus
}
#endif

#endif
