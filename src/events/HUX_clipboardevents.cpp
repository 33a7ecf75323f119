/* Clipboard events. */
#include "HUX_internal.h"

#include "HUX_events_c.h"

// Reports a changed clipboard by passing its event type to HUX_SendAppEvent.
HUX_INTERNAL int HUX_SendClipboardUpdate(void)
{
    return HUX_SendAppEvent(HUX_CLIPBOARDUPDATE);
}
