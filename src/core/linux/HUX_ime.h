/* The input-method front end that the window-system keyboards drive, with
   its IBus and Fcitx back ends over D-Bus, and the pieces they share. */
#ifndef HUX_ime_h_
#define HUX_ime_h_

#include "HUX_stdinc.h"
#include "HUX_rect.h"
#include "core/linux/HUX_dbus.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Front end: the back end is chosen once per process at the first Init;
   after a failed Init input methods stay off. */
HUX_bool HUX_IME_Init(void);
void HUX_IME_Quit(void);
void HUX_IME_SetFocus(HUX_bool focused);
void HUX_IME_Reset(void);
/* state: 1 pressed, 0 released; true when the input method took the key. */
HUX_bool HUX_IME_ProcessKeyEvent(uint32_t keysym, uint32_t keycode, uint8_t state);
/* The text cursor in window coordinates; NULL sends the last one again. */
void HUX_IME_UpdateTextRect(const HUX_Rect *rect);
void HUX_IME_PumpEvents(void);

HUX_bool HUX_IBus_Init(void);
void HUX_IBus_Quit(void);
void HUX_IBus_SetFocus(HUX_bool focused);
void HUX_IBus_Reset(void);
HUX_bool HUX_IBus_ProcessKeyEvent(uint32_t keysym, uint32_t keycode, uint8_t state);
void HUX_IBus_UpdateTextRect(const HUX_Rect *rect);
void HUX_IBus_PumpEvents(void);
/* The path of the address file that the IBus daemon of this display
   writes ("IBUS_ADDRESS" names it instead), as a heap string; NULL without
   D-Bus or a configuration folder. */
char *HUX_IBus_GetAddressFilename(void);
/* The address in an IBus address file: the rest of its first line that
   begins with "IBUS_ADDRESS=", without a final carriage return, as a heap
   string; NULL without such a line, or when that line is longer than 1023
   bytes. */
char *HUX_IBus_ReadAddressFile(const char *file_path);

HUX_bool HUX_Fcitx_Init(void);
void HUX_Fcitx_Quit(void);
void HUX_Fcitx_SetFocus(HUX_bool focused);
void HUX_Fcitx_Reset(void);
HUX_bool HUX_Fcitx_ProcessKeyEvent(uint32_t keysym, uint32_t keycode, uint8_t state);
void HUX_Fcitx_UpdateTextRect(const HUX_Rect *rect);
void HUX_Fcitx_PumpEvents(void);

/* The service a back end talks to: signals count only on the input
   context's path and from the service, by its name or its owner's. */
typedef struct HUX_IME_Peer {
    const char *path;    /* the input context; NULL accepts nothing */
    const char *service; /* the well-known name */
    const char *owner;   /* its unique name, or NULL */
} HUX_IME_Peer;

HUX_bool HUX_IME_FromPeer(HUX_DBusContext *dbus, DBusMessage *msg, const HUX_IME_Peer *peer);

/* The unique name that owns a name on conn, as a heap string; NULL when
   none does. */
char *HUX_IME_GetNameOwner(DBusConnection *conn, const char *name);

/* A back end's signal handlers, run by dispatch; exposed for the tests. */
DBusHandlerResult HUX_IBus_HandleMessage(HUX_DBusContext *dbus, DBusMessage *msg, const HUX_IME_Peer *peer);
DBusHandlerResult HUX_Fcitx_HandleMessage(HUX_DBusContext *dbus, DBusMessage *msg, const HUX_IME_Peer *peer);

/* Committed text, sent in pieces of at most 31 bytes on character
   boundaries; a piece of 0 bytes (a lone lead byte) drops the rest. */
void HUX_IME_SendText(const char *text);

/* Composition text in such pieces (at least one, also for empty text),
   each with the characters before it as start and its own as length. */
void HUX_IME_SendEditingPieces(const char *text);

/* The focused window and its origin on the screen (the video driver's
   GetWindowScreenOrigin); NULL when no window has focus or the window
   system says nothing about it. */
HUX_Window *HUX_IME_GetFocusOrigin(int *x, int *y);

/* One row of a back end's modifier table: the bits it sends while any of
   the key modifiers is held. */
typedef struct HUX_IME_ModifierBit {
    uint16_t keymod;
    uint32_t bits;
} HUX_IME_ModifierBit;

uint32_t HUX_IME_ModifierBits(const HUX_IME_ModifierBit *table, size_t count);

#ifdef __cplusplus
}
#endif

#endif
