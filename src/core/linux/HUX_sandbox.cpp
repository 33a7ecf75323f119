/* Sandbox detection from marker files and the Snap environment. */
#include "HUX_internal.h"

#include "HUX_sandbox.h"
#include "HUX_fileroot.h"

#include <unistd.h>

namespace {

bool FileExists(const char *path)
{
    char rooted[4096];
    const char *file = HUX_RootedPath(path, rooted, sizeof(rooted));
    return file && access(file, F_OK) == 0;
}

}  // namespace

HUX_Sandbox HUX_DetectSandbox(void)
{
    if (FileExists("/.flatpak-info")) {
        return HUX_SANDBOX_FLATPAK;
    }
    /* Set with any value, an empty one included. */
    if (HUX_getenv("SNAP") && HUX_getenv("SNAP_NAME") && HUX_getenv("SNAP_REVISION")) {
        return HUX_SANDBOX_SNAP;
    }
    if (FileExists("/run/host/container-manager")) {
        return HUX_SANDBOX_UNKNOWN_CONTAINER;
    }
    return HUX_SANDBOX_NONE;
}
