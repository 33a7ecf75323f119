/* Composed text on Wayland: text input v3 when the compositor offers it,
   else the input-method front end. */
#include "HUX_internal.h"

#include "HUX_waylandevents.h"

#include "core/linux/HUX_ime.h"
#include "events/HUX_keyboard_c.h"

// Carries composed text between the compositor's text input object and the core's text events. The
// object is made once both the manager and a seat are known, and is kept on the seat's input
// record. Start, stop and rectangle calls queue requests that take effect at a commit; pre-edit
// and commit strings come back through the listener and are passed on at once. Without a manager,
// stop and rectangle calls go to the input-method front end instead.
struct Wayland_TextInput {
    struct zwp_text_input_v3 *proxy;
    HUX_Rect cursor_area; /* kept: enabling resets it on the compositor's side */
    int preedit_seen;     /* since the last done */
    // Set by start and cleared by stop, so that a repeated start sends nothing.
    int enabled;
};

namespace {

void HandleTextInputEnter(void *, struct zwp_text_input_v3 *, struct wl_surface *) { }

void HandleTextInputLeave(void *, struct zwp_text_input_v3 *, struct wl_surface *) { }

/* Characters in the first bytes of text, which holds length bytes; -1 for
   an offset before its start or past its end. */
int CharsInBytes(const char *text, size_t length, int32_t bytes)
{
    if (bytes < 0 || (size_t)bytes > length) {
        return -1;
    }
    int chars = 0;
    for (int32_t i = 0; i < bytes; ++i) {
        // A UTF-8 continuation byte has the form 10xxxxxx, so counting the others counts
        // characters. In "aé", three bytes long, an offset of 3 gives 2 and an offset of 1 gives
        // 1.
        if (((unsigned char)text[i] & 0xC0) != 0x80) {
            ++chars;
        }
    }
    return chars;
}

void HandlePreeditString(void *data, struct zwp_text_input_v3 *, const char *text, int32_t cursor_begin,
                         int32_t cursor_end)
{
    Wayland_TextInput *ti = (Wayland_TextInput *)data;
    // Marked before the null test: a null text is a pre-edit event too, and the done handler need
    // not clear the text again.
    ti->preedit_seen = 1;
    if (!text) {
        HUX_SendEditingText("", 0, 0);
        return;
    }
    if (HUX_GetHintBoolean("HUX_IME_SUPPORT_EXTENDED_TEXT", HUX_FALSE)) {
        /* The range is used only when it lies inside the text in order; else
           its beginning alone is the cursor, when that lies inside. */
        const size_t length = HUX_strlen(text);
        const int begin = CharsInBytes(text, length, cursor_begin);
        const int end = CharsInBytes(text, length, cursor_end);
        // The protocol gives byte offsets while the core is sent characters: in "aéb", bytes 1 to
        // 3 become start 1 and length 1.
        HUX_SendEditingText(text, begin, begin >= 0 && end >= begin ? end - begin : -1);
        return;
    }
    HUX_IME_SendEditingPieces(text);
}

void HandleCommitString(void *, struct zwp_text_input_v3 *, const char *text)
{
    if (text && *text) {
        HUX_IME_SendText(text);
    }
}

void HandleDeleteSurroundingText(void *, struct zwp_text_input_v3 *, uint32_t, uint32_t) { }

void HandleTextInputDone(void *data, struct zwp_text_input_v3 *, uint32_t)
{
    Wayland_TextInput *ti = (Wayland_TextInput *)data;
    // The events before a done describe the whole new state, so the absence of a pre-edit means
    // that it is now empty.
    if (!ti->preedit_seen) {
        /* The compositor dropped its pre-edit. */
        HUX_SendEditingText("", 0, 0);
    }
    ti->preedit_seen = 0;
}

constexpr struct zwp_text_input_v3_listener TEXT_INPUT_LISTENER = {
    HandleTextInputEnter, HandleTextInputLeave,        HandlePreeditString,
    HandleCommitString,   HandleDeleteSurroundingText, HandleTextInputDone,
};

}  // namespace

// Returns quietly until a seat and the manager are both there, so it can be called when either one
// turns up. An existing object is kept.
HUX_INTERNAL void Wayland_CreateTextInput(Wayland_VideoData *d)
{
    Wayland_Input *input = d->seat_input;
    if (!input || !input->seat || !d->text_input_manager || input->text_input) {
        return;
    }
    Wayland_TextInput *ti = (Wayland_TextInput *)HUX_calloc(1, sizeof(*ti));
    if (!ti) {
        return;
    }
    ti->proxy = zwp_text_input_manager_v3_get_text_input(d->text_input_manager, input->seat);
    if (!ti->proxy) {
        HUX_free(ti);
        return;
    }
    zwp_text_input_v3_add_listener(ti->proxy, &TEXT_INPUT_LISTENER, ti);
    input->text_input = ti;
}

HUX_INTERNAL void Wayland_DestroyTextInput(Wayland_Input *input)
{
    if (input->text_input) {
        zwp_text_input_v3_destroy(input->text_input->proxy);
        HUX_free(input->text_input);
        input->text_input = nullptr;
    }
}

// Binds version 1 and then tries the seat, which may have been announced earlier.
HUX_INTERNAL void Wayland_AddTextInputManager(Wayland_VideoData *d, uint32_t id, uint32_t)
{
    d->text_input_manager =
        Wayland_Bind<struct zwp_text_input_manager_v3>(d, id, &zwp_text_input_manager_v3_interface, 1);
    Wayland_CreateTextInput(d);
}

namespace {

// Null when there is no manager, no seat or no object yet; the callers then skip their requests.
Wayland_TextInput *TextInput(HUX_VideoDevice *_this)
{
    Wayland_VideoData *d = (Wayland_VideoData *)_this->driverdata;
    return d->text_input_manager && d->seat_input ? d->seat_input->text_input : nullptr;
}

}  // namespace

HUX_INTERNAL void Wayland_StartTextInput(HUX_VideoDevice *_this)
{
    Wayland_TextInput *ti = TextInput(_this);
    if (!ti || ti->enabled) {
        return;
    }
    /* Some compositors take the first enable only after a commit. */
    zwp_text_input_v3_enable(ti->proxy);
    zwp_text_input_v3_commit(ti->proxy);
    zwp_text_input_v3_enable(ti->proxy);
    zwp_text_input_v3_commit(ti->proxy);
    // Sent after the last enable, since enabling resets this state, and before the commit that
    // applies it. An empty rectangle means that none was set yet and is not sent.
    zwp_text_input_v3_set_content_type(ti->proxy, ZWP_TEXT_INPUT_V3_CONTENT_HINT_NONE,
                                       ZWP_TEXT_INPUT_V3_CONTENT_PURPOSE_NORMAL);
    if (ti->cursor_area.w > 0 && ti->cursor_area.h > 0) {
        zwp_text_input_v3_set_cursor_rectangle(ti->proxy, ti->cursor_area.x, ti->cursor_area.y, ti->cursor_area.w,
                                               ti->cursor_area.h);
    }
    zwp_text_input_v3_commit(ti->proxy);
    ti->enabled = 1;
}

HUX_INTERNAL void Wayland_StopTextInput(HUX_VideoDevice *_this)
{
    Wayland_VideoData *d = (Wayland_VideoData *)_this->driverdata;
    if (!d->text_input_manager) {
        HUX_IME_Reset();
        return;
    }
    Wayland_TextInput *ti = TextInput(_this);
    if (ti) {
        // The commit is needed for the disable to take effect. The rectangle is kept for the next
        // start.
        zwp_text_input_v3_disable(ti->proxy);
        zwp_text_input_v3_commit(ti->proxy);
        ti->enabled = 0;
    }
}

HUX_INTERNAL void Wayland_SetTextInputRect(HUX_VideoDevice *_this, const HUX_Rect *rect)
{
    if (!rect) {
        HUX_InvalidParamError("rect");
        return;
    }
    Wayland_VideoData *d = (Wayland_VideoData *)_this->driverdata;
    if (!d->text_input_manager) {
        HUX_IME_UpdateTextRect(rect);
        return;
    }
    Wayland_TextInput *ti = TextInput(_this);
    if (!ti) {
        return;
    }
    // An unchanged rectangle is not sent again, so a caller may repeat the call freely.
    if (rect->x != ti->cursor_area.x || rect->y != ti->cursor_area.y || rect->w != ti->cursor_area.w ||
        rect->h != ti->cursor_area.h) {
        ti->cursor_area = *rect;
        zwp_text_input_v3_set_cursor_rectangle(ti->proxy, rect->x, rect->y, rect->w, rect->h);
        zwp_text_input_v3_commit(ti->proxy);
    }
}

// True when composed text is available and the seat has no hardware keyboard, or there is no seat
// yet.
HUX_INTERNAL HUX_bool Wayland_HasScreenKeyboardSupport(HUX_VideoDevice *_this)
{
    Wayland_VideoData *d = (Wayland_VideoData *)_this->driverdata;
    return d->text_input_manager && (!d->seat_input || !d->seat_input->keyboard);
}
