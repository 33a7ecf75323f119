/* Modal message boxes. */
#ifndef HUX_messagebox_h_
#define HUX_messagebox_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

struct HUX_Window;

/* The kind of box, and the order of its buttons. */
typedef enum {
    HUX_MESSAGEBOX_ERROR = 0x10,
    HUX_MESSAGEBOX_WARNING = 0x20,
    HUX_MESSAGEBOX_BUTTONS_RIGHT_TO_LEFT = 0x100
} HUX_MessageBoxFlags;

/* Which button the Return and Escape keys press. */
typedef enum {
    HUX_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT = 0x1,
    HUX_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT = 0x2
} HUX_MessageBoxButtonFlags;

/* One button: its flags, the id reported when it is pressed, its text. */
typedef struct HUX_MessageBoxButtonData {
    uint32_t flags;
    int buttonid; /* reported when the button is pressed */
    const char *text;
} HUX_MessageBoxButtonData;

/* One colour of a box. */
typedef struct HUX_MessageBoxColor {
    uint8_t r, g, b;
} HUX_MessageBoxColor;

/* The colours of a box's scheme. */
typedef enum {
    HUX_MESSAGEBOX_COLOR_BACKGROUND,
    HUX_MESSAGEBOX_COLOR_TEXT,
    HUX_MESSAGEBOX_COLOR_BUTTON_BORDER,
    HUX_MESSAGEBOX_COLOR_BUTTON_BACKGROUND,
    HUX_MESSAGEBOX_COLOR_BUTTON_SELECTED,
    HUX_MESSAGEBOX_COLOR_MAX
} HUX_MessageBoxColorType;

/* A colour for each HUX_MessageBoxColorType. */
typedef struct HUX_MessageBoxColorScheme {
    HUX_MessageBoxColor colors[HUX_MESSAGEBOX_COLOR_MAX];
} HUX_MessageBoxColorScheme;

/* A whole box: flags, parent window, title, message, buttons and colours. */
typedef struct HUX_MessageBoxData {
    uint32_t flags;
    struct HUX_Window *window; /* parent, or NULL */
    const char *title;
    const char *message;
    int numbuttons;
    const HUX_MessageBoxButtonData *buttons;
    const HUX_MessageBoxColorScheme *colorScheme; /* NULL for the default colours */
} HUX_MessageBoxData;

/* Shows a box and waits until it closes; 0 with the pressed button's id (-1:
   closed without one) in *buttonid, or -1 when no box can be shown. Needs no
   video. */
extern HUX_DECLSPEC int HUX_ShowMessageBox(const HUX_MessageBoxData *messageboxdata, int *buttonid);
/* Shows a box with one "OK" button and waits until it closes; 0 or -1. */
extern HUX_DECLSPEC int HUX_ShowSimpleMessageBox(uint32_t flags, const char *title, const char *message,
                                                 struct HUX_Window *window);

#ifdef __cplusplus
}
#endif

#endif
