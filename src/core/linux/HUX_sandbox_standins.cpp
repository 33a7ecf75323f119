/* Sandbox detection until the D-Bus layer brings it: no sandbox. */
#include "HUX_internal.h"

#include "HUX_sandbox.h"

HUX_INTERNAL HUX_Sandbox HUX_DetectSandbox(void)
{
    return HUX_SANDBOX_NONE;
}
