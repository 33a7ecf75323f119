/* The keyboard layer's text senders, as the input methods use them, until
   that layer is in this build. */
#include "HUX_internal.h"

#include "core/linux/HUX_ime_standins.h"

// Turns committed and composed text into events on the queue, one event per call. Both functions
// return nonzero only when the event was really queued, and do nothing while its type is switched
// off.
HUX_INTERNAL int HUX_SendKeyboardText(const char *text)
{
    const unsigned char first = (unsigned char)*text;
    // Text that starts with a control character, DEL or the terminator is dropped, so empty text
    // makes no event.
    if (first < ' ' || first == 127 || !HUX_EventState(HUX_TEXTINPUT, HUX_QUERY)) {
        return 0;
    }
    HUX_Event event;
    HUX_zero(event);
    event.textinput.type = HUX_TEXTINPUT;
    HUX_utf8strlcpy(event.textinput.text, text, sizeof(event.textinput.text));
    return HUX_PushEvent(&event) > 0;
}

HUX_INTERNAL int HUX_SendEditingText(const char *text, int start, int length)
{
    if (!HUX_EventState(HUX_TEXTEDITING, HUX_QUERY)) {
        return 0;
    }
    HUX_Event event;
    HUX_zero(event);
    event.textediting.type = HUX_TEXTEDITING;
    event.textediting.start = start;
    event.textediting.length = length;
    HUX_utf8strlcpy(event.textediting.text, text, sizeof(event.textediting.text));
    return HUX_PushEvent(&event) > 0;
}
