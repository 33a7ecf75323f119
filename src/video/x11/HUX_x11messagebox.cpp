/* The X11 message box: drawn with core Xlib on a connection of its own,
   optionally double-buffered, in a forked child that reports the chosen
   button through a pipe. Everything that needs the library's allocator,
   loader or locale copy is made before the fork, so the child uses none. */
#include "HUX_internal.h"

#include "HUX_x11video.h"

#include <errno.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HUX_error_c.h"
#include "HUX_scoped.h"
#include "HUX_x11displaydata.h"
#include "HUX_x11window.h"

namespace {

// This sizes the buttonpos array, and MessageBoxInit refuses a box with more buttons before
// anything is written there.
constexpr int MAX_BUTTONS = 8;
// Lower bounds for the layout. MessageBoxInitPositions widens all buttons to the widest label and
// grows the dialog to fit its contents, but neither goes below these.
constexpr int MIN_BUTTON_WIDTH = 64;
constexpr int MIN_DIALOG_WIDTH = 200;
constexpr int MIN_DIALOG_HEIGHT = 100;

}  // namespace

namespace {

// Used for the font set of the UTF-8 path. The character set fields stay wildcards because a font
// set gathers one font for each character set the locale needs.
const char g_MessageBoxFont[] = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";
// Used for the single core font when UTF-8 text is not available, so here the character set is
// fixed.
const char g_MessageBoxFontLatin1[] = "-*-*-medium-r-normal--0-120-*-*-p-0-iso8859-1";

// Indexed by the HUX_MESSAGEBOX_COLOR_ values, so the order of the rows must follow them. Used
// when the caller passes no colour scheme.
constexpr HUX_MessageBoxColor DEFAULT_COLORS[HUX_MESSAGEBOX_COLOR_MAX] = {
    {56, 54, 53},    /* background */
    {209, 207, 205}, /* text */
    {140, 135, 129}, /* button border */
    {105, 102, 99},  /* button background */
    {205, 202, 53},  /* button selected */
};

// A close request from the window manager arrives as a ClientMessage, which is delivered without a
// bit in this mask.
constexpr long MESSAGEBOX_EVENT_MASK = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
    PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask;

// One line of the message. The text points into the caller's message and is not terminated at the
// line's end, so it must be used together with length.
struct TextLineData {
    int width;
    int length;
    const char *text;
};

// Where one button goes. The rect is the button's frame and the area that reacts to the mouse,
// while x and y give the start of the label's baseline.
struct ButtonPos {
    int x, y;
    int length;
    int text_width;
    HUX_Rect rect;
    const HUX_MessageBoxButtonData *buttondata;
};

// The whole state of one box, passed through setup, layout, window creation, event loop and
// shutdown. It must be zeroed before use, because MessageBoxShutdown decides from null and zero
// fields what there is to release.
struct MessageBoxData {
    Display *display;
    int screen;
    Window window;
    XdbeBackBuffer buf;
    HUX_bool xdbe;
    long event_mask;
    Atom wm_protocols;
    Atom wm_delete_message;

    int dialog_width;
    int dialog_height;

    // Just one of the two is loaded, depending on HUX_X11_HAVE_UTF8, and measuring and drawing
    // choose by the same test.
    XFontSet font_set;
    XFontStruct *font_struct;

    int xtext, ytext;
    int numlines;
    int text_height;
    TextLineData *linedata;

    int *pbuttonid;
    // Index of the button on which the left mouse button went down, and below it the button under
    // the pointer; -1 stands for none in both.
    int button_press_index;
    int mouse_over_index;
    int numbuttons;
    const HUX_MessageBoxButtonData *buttondata;
    ButtonPos buttonpos[MAX_BUTTONS];

    uint32_t color[HUX_MESSAGEBOX_COLOR_MAX];
    const HUX_MessageBoxData *messageboxdata;
};

int IntMax(int a, int b)
{
    return a > b ? a : b;
}

/* Lines separated by line feeds; a trailing line feed adds none. */
int CountLinesOfText(const char *text)
{
    // "a\nb\n" gives 2, "a\n\nb" gives 3 because the empty line counts, and null or empty text
    // gives 0. The result sizes the line table, so it must agree with how MessageBoxInitPositions
    // splits the text.
    int retval = 0;
    while (text && *text) {
        const char *lf = HUX_strchr(text, '\n');
        ++retval;
        text = lf ? lf + 1 : nullptr;
    }
    return retval;
}

// Measures nbytes of str, which need not be terminated. The UTF-8 path takes the logical extents,
// which include the spacing around the glyphs; the other path takes the height from the characters
// in the string and not from the font as a whole.
void GetTextWidthHeight(const MessageBoxData *data, const char *str, int nbytes, int *pwidth, int *pheight)
{
    if (HUX_X11_HAVE_UTF8) {
        XRectangle overall_ink, overall_logical;
        X11_Xutf8TextExtents(data->font_set, str, nbytes, &overall_ink, &overall_logical);
        *pwidth = overall_logical.width;
        *pheight = overall_logical.height;
    } else {
        XCharStruct text_structure;
        int font_direction, font_ascent, font_descent;
        X11_XTextExtents(data->font_struct, str, nbytes, &font_direction, &font_ascent, &font_descent, &text_structure);
        *pwidth = text_structure.width;
        *pheight = text_structure.ascent + text_structure.descent;
    }
}

// Both edges count as inside, so a button at x 15 with width 78 reacts from 15 to 93. That matches
// the frame, since XDrawRectangle also draws the pixels at x + w and y + h. A point outside every
// button gives -1.
int GetHitButtonIndex(const MessageBoxData *data, int x, int y)
{
    for (int i = 0; i < data->numbuttons; ++i) {
        const HUX_Rect *rect = &data->buttonpos[i].rect;
        if (x >= rect->x && x <= rect->x + rect->w && y >= rect->y && y <= rect->y + rect->h) {
            return i;
        }
    }
    return -1;
}

// Checks the request, opens the connection and loads the font and colours. It can fail halfway
// with resources held; ShowMessageBoxImpl calls MessageBoxShutdown in that case too, so the error
// returns release nothing themselves.
int MessageBoxInit(MessageBoxData *data, const HUX_MessageBoxData *messageboxdata, int *pbuttonid)
{
    const HUX_MessageBoxColor *colorhints;
    if (messageboxdata->numbuttons > MAX_BUTTONS) {
        return HUX_SetError("Too many buttons (%d max allowed)", MAX_BUTTONS);
    }
    data->dialog_width = MIN_DIALOG_WIDTH;
    data->dialog_height = MIN_DIALOG_HEIGHT;
    data->messageboxdata = messageboxdata;
    data->buttondata = messageboxdata->buttons;
    data->numbuttons = messageboxdata->numbuttons;
    data->pbuttonid = pbuttonid;

    data->display = X11_XOpenDisplay(nullptr);
    if (!data->display) {
        return HUX_SetError("Couldn't open X11 display");
    }
    if (HUX_X11_HAVE_UTF8) {
        char **missing = nullptr;
        int num_missing = 0;
        data->font_set = X11_XCreateFontSet(data->display, g_MessageBoxFont, &missing, &num_missing, nullptr);
        // The list names character sets for which no font was found. It is freed whether or not a
        // font set came back, and missing sets alone are not treated as an error.
        if (missing) {
            X11_XFreeStringList(missing);
        }
        if (!data->font_set) {
            return HUX_SetError("Couldn't load font %s", g_MessageBoxFont);
        }
    } else {
        data->font_struct = X11_XLoadQueryFont(data->display, g_MessageBoxFontLatin1);
        if (!data->font_struct) {
            return HUX_SetError("Couldn't load font %s", g_MessageBoxFontLatin1);
        }
    }

    colorhints = messageboxdata->colorScheme ? messageboxdata->colorScheme->colors : DEFAULT_COLORS;
    for (int i = 0; i < HUX_MESSAGEBOX_COLOR_MAX; ++i) {
        // Packs the colour as 0xRRGGBB, so the default background {56, 54, 53} becomes 0x383635.
        data->color[i] = ((uint32_t)colorhints[i].r << 16) | ((uint32_t)colorhints[i].g << 8) | colorhints[i].b;
    }
    return 0;
}

/* The line table is the caller's, sized by CountLinesOfText. */
int MessageBoxInitPositions(MessageBoxData *data)
{
    const HUX_MessageBoxData *messageboxdata = data->messageboxdata;
    int ybuttons;
    int text_width_max = 0;
    int button_text_height = 0;
    int button_width = MIN_BUTTON_WIDTH;

    if (messageboxdata->message && messageboxdata->message[0]) {
        const char *text = messageboxdata->message;
        for (int i = 0; i < data->numlines; ++i) {
            TextLineData *plinedata = &data->linedata[i];
            const char *lf = HUX_strchr(text, '\n');
            const int length = lf ? (int)(lf - text) : (int)HUX_strlen(text);
            int height;
            plinedata->text = text;
            GetTextWidthHeight(data, text, length, &plinedata->width, &height);
            // A carriage return before the line feed is left out of the drawn length, so text with
            // CR LF line ends shows no stray glyph.
            plinedata->length = (length && text[length - 1] == '\r') ? length - 1 : length;
            data->text_height = IntMax(data->text_height, height);
            text_width_max = IntMax(text_width_max, plinedata->width);
            if (!lf) {
                break;
            }
            text = lf + 1;
        }
        // Adds two pixels between lines. From here on text_height is the distance from one
        // baseline to the next.
        data->text_height += 2;
    }

    for (int i = 0; i < data->numbuttons; ++i) {
        int height;
        data->buttonpos[i].buttondata = &data->buttondata[i];
        data->buttonpos[i].length = (int)HUX_strlen(data->buttondata[i].text);
        GetTextWidthHeight(data, data->buttondata[i].text, data->buttonpos[i].length, &data->buttonpos[i].text_width,
                           &height);
        // All buttons share the width of the widest label, so the maximum has to be known before
        // any button is placed.
        button_width = IntMax(button_width, data->buttonpos[i].text_width);
        button_text_height = IntMax(button_text_height, height);
    }

    // With a text_height of 16 and two lines, xtext is 16, the first baseline is at 32 and the
    // button area starts at 3 * 32 / 2 + 16 = 64. The left margin, counted twice, is added to the
    // widest line for the dialog width.
    if (data->numlines) {
        data->xtext = data->text_height;
        data->ytext = data->text_height + data->text_height;
        ybuttons = 3 * data->ytext / 2 + (data->numlines - 1) * data->text_height;
        data->dialog_width = IntMax(data->dialog_width, 2 * data->xtext + text_width_max);
        data->dialog_height = IntMax(data->dialog_height, ybuttons);
    } else {
        ybuttons = button_text_height;
    }

    // With a label height of 14 and labels at most 64 wide, a button is 78 by 28 with gaps of 14.
    // Two buttons take 2 * 78 + 14 = 170, plus a gap on either side 198, so the dialog stays 200
    // wide. If the button area starts at 64, the height becomes 64 + 2 * 28 = 120.
    if (data->numbuttons) {
        const int button_spacing = button_text_height;
        const int button_height = 2 * button_text_height;
        button_width += button_text_height;
        const int width_of_buttons = data->numbuttons * button_width + (data->numbuttons - 1) * button_spacing;
        data->dialog_width = IntMax(data->dialog_width, width_of_buttons + 2 * button_spacing);
        data->dialog_height = IntMax(data->dialog_height, ybuttons + 2 * button_height);

        const bool rtl = (messageboxdata->flags & HUX_MESSAGEBOX_BUTTONS_RIGHT_TO_LEFT) != 0;
        int x = rtl ? data->dialog_width - (data->dialog_width - width_of_buttons) / 2 - (button_width + button_spacing)
                    : (data->dialog_width - width_of_buttons) / 2;
        // Centres the row in the space below the text: 64 + (120 - 64 - 28) / 2 = 78 with the
        // numbers above.
        const int y = ybuttons + (data->dialog_height - ybuttons - button_height) / 2;
        for (int i = 0; i < data->numbuttons; ++i) {
            ButtonPos *pos = &data->buttonpos[i];
            pos->rect.x = x;
            pos->rect.y = y;
            pos->rect.w = button_width;
            pos->rect.h = button_height;
            pos->x = x + (button_width - pos->text_width) / 2;
            // Text is drawn from its baseline and not from its top, so the label height is added
            // after centring: 78 + (28 - 14 - 1) / 2 + 14 = 98.
            pos->y = y + (button_height - button_text_height - 1) / 2 + button_text_height;
            x += rtl ? -(button_width + button_spacing) : button_width + button_spacing;
        }
    }
    return 0;
}

// Releases whatever earlier steps managed to create, in an order that keeps each thing valid until
// it is used for the last time: fonts and back buffer need the open connection, and the back
// buffer belongs to the window.
void MessageBoxShutdown(MessageBoxData *data)
{
    if (data->font_set) {
        X11_XFreeFontSet(data->display, data->font_set);
        data->font_set = nullptr;
    }
    if (data->font_struct) {
        X11_XFreeFont(data->display, data->font_struct);
        data->font_struct = nullptr;
    }
    if (HUX_X11_HAVE_XDBE && data->xdbe) {
        X11_XdbeDeallocateBackBufferName(data->display, data->buf);
    }
    if (data->display) {
        if (data->window != None) {
            X11_XWithdrawWindow(data->display, data->window, data->screen);
            X11_XDestroyWindow(data->display, data->window);
            data->window = None;
        }
        X11_XCloseDisplay(data->display);
        data->display = nullptr;
    }
}

/* The X11 driver's record of the first display, when that driver runs. */
const X11_DisplayData *FirstX11Display(const HUX_VideoDisplay **display)
{
    HUX_VideoDevice *dev = HUX_GetVideoDevice();
    // driverdata has the type returned here only when the X11 driver is the one running, so the
    // name is compared before the cast.
    if (!dev || dev->num_displays < 1 || !dev->name || HUX_strcmp(dev->name, "x11") != 0) {
        return nullptr;
    }
    *display = &dev->displays[0];
    return (const X11_DisplayData *)dev->displays[0].driverdata;
}

// Creates the window, sets all its properties and the position, and maps it only then, because
// window managers read these hints when a window is mapped.
int MessageBoxCreateWindow(MessageBoxData *data)
{
    Display *display = data->display;
    const HUX_MessageBoxData *messageboxdata = data->messageboxdata;
    const X11_WindowData *windowdata = nullptr;
    int x, y;

    // A parent window puts the box on the parent's screen. Without one, or when the display has no
    // driver data, the default screen of this connection is used.
    if (messageboxdata->window) {
        const HUX_VideoDisplay *vdisplay = HUX_GetDisplayForWindow(messageboxdata->window);
        windowdata = X11_Window(messageboxdata->window);
        data->screen = vdisplay && vdisplay->driverdata ? ((const X11_DisplayData *)vdisplay->driverdata)->screen
                                                        : DefaultScreen(display);
    } else {
        data->screen = DefaultScreen(display);
    }

    data->event_mask = MESSAGEBOX_EVENT_MASK;
    XSetWindowAttributes wnd_attr;
    HUX_zero(wnd_attr);
    wnd_attr.event_mask = data->event_mask;
    data->window = X11_XCreateWindow(display, RootWindow(display, data->screen), 0, 0, (unsigned)data->dialog_width,
                                     (unsigned)data->dialog_height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWEventMask, &wnd_attr);
    if (data->window == None) {
        return HUX_SetError("Couldn't create X window");
    }

    if (windowdata) {
        Atom _NET_WM_STATE = X11_XInternAtom(display, "_NET_WM_STATE", False);
        // Writing the state property directly works because the window is not mapped yet; once it
        // is mapped, a state change has to be requested from the window manager by a message.
        Atom stateatoms[4];
        stateatoms[0] = X11_XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
        stateatoms[1] = X11_XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False);
        stateatoms[2] = X11_XInternAtom(display, "_NET_WM_STATE_FOCUSED", False);
        stateatoms[3] = X11_XInternAtom(display, "_NET_WM_STATE_MODAL", False);
        X11_XChangeProperty(display, data->window, _NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                            (const unsigned char *)stateatoms, 4);
        // Window ids belong to the server and not to a connection, so the parent can be named here
        // although another connection created it.
        X11_XSetTransientForHint(display, data->window, windowdata->x_window);
    }

    char empty[1] = "";
    HUX_X11_SetWindowTitle(display, data->window, messageboxdata->title ? (char *)messageboxdata->title : empty);

    const Atom _NET_WM_WINDOW_TYPE = X11_XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom _NET_WM_WINDOW_TYPE_DIALOG = X11_XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    // Xlib expects format 32 data as an array of long, which an Atom matches, also where long has
    // 64 bits.
    X11_XChangeProperty(display, data->window, _NET_WM_WINDOW_TYPE, XA_ATOM, 32, PropModeReplace,
                        (const unsigned char *)&_NET_WM_WINDOW_TYPE_DIALOG, 1);

    data->wm_protocols = X11_XInternAtom(display, "WM_PROTOCOLS", False);
    data->wm_delete_message = X11_XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Asks for a message when the user closes the window. Without this the window manager would
    // typically cut the connection instead, and MessageBoxLoop could not end normally.
    X11_XSetWMProtocols(display, data->window, &data->wm_delete_message, 1);

    const HUX_VideoDisplay *first = nullptr;
    const X11_DisplayData *first_data = nullptr;
    if (windowdata) {
        XWindowAttributes attrib;
        HUX_zero(attrib);
        Window dummy;
        X11_XGetWindowAttributes(display, windowdata->x_window, &attrib);
        x = attrib.x + (attrib.width - data->dialog_width) / 2;
        y = attrib.y + (attrib.height - data->dialog_height) / 3;
        X11_XTranslateCoordinates(display, windowdata->x_window, RootWindow(display, data->screen), x, y, &x, &y,
                                  &dummy);
    } else if ((first_data = FirstX11Display(&first)) != nullptr) {
        // Places the box on the first display. The X screen can span several monitors, so the
        // centre of the whole screen could fall between two of them.
        x = first_data->x + (first->current_mode.w - data->dialog_width) / 2;
        y = first_data->y + (first->current_mode.h - data->dialog_height) / 3;
    } else {
        // Centred across, but with a third of the free height above: on a 1920 by 1080 screen a
        // 200 by 120 box goes to 860, 320.
        x = (DisplayWidth(display, data->screen) - data->dialog_width) / 2;
        y = (DisplayHeight(display, data->screen) - data->dialog_height) / 3;
    }
    X11_XMoveWindow(display, data->window, x, y);

    XSizeHints *sizehints = X11_XAllocSizeHints();
    if (sizehints) {
        // Equal minimum and maximum sizes make the window fixed in size, which the layout needs
        // because it is computed once. USPosition marks the position as chosen by the user, so
        // that window managers tend to respect it.
        sizehints->flags = USPosition | USSize | PMaxSize | PMinSize;
        sizehints->x = x;
        sizehints->y = y;
        sizehints->width = sizehints->min_width = sizehints->max_width = data->dialog_width;
        sizehints->height = sizehints->min_height = sizehints->max_height = data->dialog_height;
        X11_XSetWMNormalHints(display, data->window, sizehints);
        X11_XFree(sizehints);
    }

    X11_XMapRaised(display, data->window);

    if (HUX_X11_HAVE_XDBE) {
        int xdbe_major, xdbe_minor;
        // Double buffering is optional. If the server lacks the extension, xdbe stays false and
        // MessageBoxDraw paints straight into the window.
        if (X11_XdbeQueryExtension(display, &xdbe_major, &xdbe_minor)) {
            data->xdbe = HUX_TRUE;
            data->buf = X11_XdbeAllocateBackBufferName(display, data->window, XdbeUndefined);
        }
    }
    return 0;
}

// Repaints the entire box from the state in data. With double buffering the back buffer's contents
// are undefined after each swap, so a partial repaint would not be enough.
void MessageBoxDraw(MessageBoxData *data, GC ctx)
{
    Display *display = data->display;
    Drawable window = data->window;
    if (HUX_X11_HAVE_XDBE && data->xdbe) {
        window = data->buf;
        X11_XdbeBeginIdiom(display);
    }

    X11_XSetForeground(display, ctx, data->color[HUX_MESSAGEBOX_COLOR_BACKGROUND]);
    X11_XFillRectangle(display, window, ctx, 0, 0, (unsigned)data->dialog_width, (unsigned)data->dialog_height);

    X11_XSetForeground(display, ctx, data->color[HUX_MESSAGEBOX_COLOR_TEXT]);
    for (int i = 0; i < data->numlines; ++i) {
        const TextLineData *plinedata = &data->linedata[i];
        const int ty = data->ytext + i * data->text_height;
        if (HUX_X11_HAVE_UTF8) {
            X11_Xutf8DrawString(display, window, data->font_set, ctx, data->xtext, ty, plinedata->text,
                                plinedata->length);
        } else {
            X11_XDrawString(display, window, ctx, data->xtext, ty, plinedata->text, plinedata->length);
        }
    }

    for (int i = 0; i < data->numbuttons; ++i) {
        const ButtonPos *buttondatax11 = &data->buttonpos[i];
        const HUX_MessageBoxButtonData *buttondata = buttondatax11->buttondata;
        // The button for the Return key gets a background two pixels larger on each side: a rect
        // of 15, 78, 78, 28 is filled as 13, 76, 82, 32. Its frame stays at the normal size, which
        // leaves a visible rim.
        const int border = (buttondata->flags & HUX_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) ? 2 : 0;
        // The label shifts by one pixel only while the pointer is over the very button that was
        // pressed, so sliding off it shows that a release will not count.
        const int offset = (data->mouse_over_index == i && data->button_press_index == data->mouse_over_index) ? 1 : 0;

        X11_XSetForeground(display, ctx, data->color[HUX_MESSAGEBOX_COLOR_BUTTON_BACKGROUND]);
        X11_XFillRectangle(display, window, ctx, buttondatax11->rect.x - border, buttondatax11->rect.y - border,
                           (unsigned)(buttondatax11->rect.w + 2 * border),
                           (unsigned)(buttondatax11->rect.h + 2 * border));

        X11_XSetForeground(display, ctx, data->color[HUX_MESSAGEBOX_COLOR_BUTTON_BORDER]);
        X11_XDrawRectangle(display, window, ctx, buttondatax11->rect.x, buttondatax11->rect.y,
                           (unsigned)buttondatax11->rect.w, (unsigned)buttondatax11->rect.h);

        X11_XSetForeground(display, ctx,
                           data->mouse_over_index == i ? data->color[HUX_MESSAGEBOX_COLOR_BUTTON_SELECTED]
                                                       : data->color[HUX_MESSAGEBOX_COLOR_TEXT]);
        if (HUX_X11_HAVE_UTF8) {
            X11_Xutf8DrawString(display, window, data->font_set, ctx, buttondatax11->x + offset,
                                buttondatax11->y + offset, buttondata->text, buttondatax11->length);
        } else {
            X11_XDrawString(display, window, ctx, buttondatax11->x + offset, buttondatax11->y + offset,
                            buttondata->text, buttondatax11->length);
        }
    }

    if (HUX_X11_HAVE_XDBE && data->xdbe) {
        XdbeSwapInfo swap_info;
        // The swap names the window and not the back buffer; the server finds the buffer through
        // it.
        swap_info.swap_window = data->window;
        swap_info.swap_action = XdbeUndefined;
        X11_XdbeSwapBuffers(display, &swap_info, 1);
        X11_XdbeEndIdiom(display);
    }
}

// The predicate for XIfEvent. An event that does not match stays in the queue.
Bool MessageBoxEventTest(Display *, XEvent *event, XPointer arg)
{
    const MessageBoxData *data = (const MessageBoxData *)arg;
    return event->xany.display == data->display && event->xany.window == data->window ? True : False;
}

// Runs until a button is chosen or the window is closed. A choice is stored through pbuttonid;
// closing the window stores nothing, so the -1 set by ShowMessageBoxImpl remains. The result tells
// only whether the loop could run, not which button was chosen.
int MessageBoxLoop(MessageBoxData *data)
{
    XGCValues ctx_vals;
    HUX_zero(ctx_vals);
    unsigned long gcflags = GCForeground | GCBackground;
    ctx_vals.foreground = data->color[HUX_MESSAGEBOX_COLOR_BACKGROUND];
    ctx_vals.background = data->color[HUX_MESSAGEBOX_COLOR_BACKGROUND];
    // The graphics context needs a font only for XDrawString. Xutf8DrawString takes its fonts from
    // the font set.
    if (!HUX_X11_HAVE_UTF8) {
        gcflags |= GCFont;
        ctx_vals.font = data->font_struct->fid;
    }
    GC ctx = X11_XCreateGC(data->display, data->window, gcflags, &ctx_vals);
    if (!ctx) {
        return HUX_SetError("Couldn't create graphics context");
    }

    data->button_press_index = -1;
    data->mouse_over_index = -1;
    bool close_dialog = false;
    bool has_focus = true;
    KeySym last_key_pressed = XK_VoidSymbol;

    while (!close_dialog) {
        XEvent e;
        bool draw = true;
        // Blocks until an event for this window arrives, and flushes pending requests first, so
        // the drawing of the previous round reaches the screen before the wait.
        X11_XIfEvent(data->display, &e, MessageBoxEventTest, (XPointer)data);
        // An event taken by an input method must not be handled again. Expose is exempt, so a
        // repaint is never lost here.
        if (e.type != Expose && X11_XFilterEvent(&e, None)) {
            continue;
        }
        switch (e.type) {
        case Expose:
            // A count above 0 means more Expose events follow directly. Only the last of the group
            // repaints, which is enough as the whole box is drawn.
            if (e.xexpose.count > 0) {
                draw = false;
            }
            break;
        case FocusIn: has_focus = true; break;
        case FocusOut:
            has_focus = false;
            // Losing focus cancels a press in progress, so a later release does not choose a
            // button.
            data->button_press_index = -1;
            data->mouse_over_index = -1;
            break;
        case MotionNotify:
            if (has_focus) {
                const int previndex = data->mouse_over_index;
                // Reading x and y through xbutton is fine for a motion event, because both
                // structures have the same layout up to these fields.
                data->mouse_over_index = GetHitButtonIndex(data, e.xbutton.x, e.xbutton.y);
                // Moving within one button, or outside all of them, changes nothing visible and
                // needs no repaint.
                if (data->mouse_over_index == previndex) {
                    draw = false;
                }
            }
            break;
        case ClientMessage:
            if (e.xclient.message_type == data->wm_protocols && e.xclient.format == 32 &&
                (Atom)e.xclient.data.l[0] == data->wm_delete_message) {
                close_dialog = true;
            }
            break;
        case KeyPress: last_key_pressed = X11_XLookupKeysym(&e.xkey, 0); break;
        case KeyRelease: {
            const KeySym key = X11_XLookupKeysym(&e.xkey, 0);
            // A key counts only if its press was seen here as well. The release of a Return that
            // was pressed before the box opened therefore chooses nothing.
            if (key != last_key_pressed) {
                break;
            }
            uint32_t mask = 0;
            if (key == XK_Escape) {
                mask = HUX_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            } else if (key == XK_Return || key == XK_KP_Enter) {
                mask = HUX_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            }
            if (mask) {
                // The first button with the matching flag is chosen. If none has it, the key does
                // nothing and the box stays open.
                for (int i = 0; i < data->numbuttons; ++i) {
                    if (data->buttonpos[i].buttondata->flags & mask) {
                        *data->pbuttonid = data->buttonpos[i].buttondata->buttonid;
                        close_dialog = true;
                        break;
                    }
                }
            }
            break;
        }
        case ButtonPress:
            data->button_press_index = -1;
            if (e.xbutton.button == Button1) {
                data->button_press_index = GetHitButtonIndex(data, e.xbutton.x, e.xbutton.y);
            }
            break;
        case ButtonRelease:
            if (e.xbutton.button == Button1 && data->button_press_index >= 0) {
                const int button = GetHitButtonIndex(data, e.xbutton.x, e.xbutton.y);
                // Press and release must hit the same button; releasing elsewhere cancels the
                // click.
                if (data->button_press_index == button) {
                    *data->pbuttonid = data->buttonpos[button].buttondata->buttonid;
                    close_dialog = true;
                }
            }
            data->button_press_index = -1;
            break;
        default: break;
        }
        if (draw) {
            MessageBoxDraw(data, ctx);
        }
    }
    X11_XFreeGC(data->display, ctx);
    return 0;
}

/* What the box needs from the library, made in the calling process. */
struct Prepared {
    char *origlocale;
    TextLineData *lines;
    int numlines;
};

// On failure everything made so far is undone here, so the caller must call Release only after a
// result of 0.
int Prepare(const HUX_MessageBoxData *messageboxdata, Prepared *prep)
{
    HUX_zerop(prep);
    /* A successful load clears the error text; the caller's stays. */
    const hux::KeptError kept;
    if (!HUX_X11_LoadSymbols()) {
        return -1;
    }
    kept.Restore();
    (void)HUX_GetErrBuf(); /* the thread's error record exists before any fork */
    const char *locale = setlocale(LC_ALL, nullptr);
    if (locale) {
        prep->origlocale = HUX_strdup(locale);
        if (!prep->origlocale) {
            HUX_X11_UnloadSymbols();
            return HUX_OutOfMemory();
        }
    }
    // The table is made only for a message with at least one line; otherwise lines stays null and
    // numlines 0, and the drawing loop does nothing.
    prep->numlines = CountLinesOfText(messageboxdata->message);
    if (prep->numlines) {
        prep->lines = (TextLineData *)HUX_calloc((size_t)prep->numlines, sizeof(TextLineData));
        if (!prep->lines) {
            HUX_free(prep->origlocale);
            HUX_X11_UnloadSymbols();
            return HUX_OutOfMemory();
        }
    }
    return 0;
}

// The counterpart of a successful Prepare. It must follow the end of the box, whose X11 calls need
// the loaded symbols and whose lines live in this table.
void Release(Prepared *prep)
{
    HUX_free(prep->lines);
    HUX_free(prep->origlocale);
    HUX_X11_UnloadSymbols();
}

/* The box itself; calls no allocator, hint or loader of the library. */
int ShowMessageBoxImpl(const HUX_MessageBoxData *messageboxdata, int *buttonid, const Prepared *prep)
{
    // Zeroed because MessageBoxShutdown runs after a failure at any stage and must see null for
    // whatever was not reached.
    MessageBoxData data;
    HUX_zero(data);
    data.linedata = prep->lines;
    data.numlines = prep->numlines;

    setlocale(LC_ALL, "");
    X11_XInitThreads();
    *buttonid = -1;

    int ret = MessageBoxInit(&data, messageboxdata, buttonid);
    // Each stage runs only if the one before it succeeded, and the result of the last stage run is
    // returned.
    if (ret != -1) {
        ret = MessageBoxInitPositions(&data);
        if (ret != -1) {
            ret = MessageBoxCreateWindow(&data);
            if (ret != -1) {
                ret = MessageBoxLoop(&data);
            }
        }
    }
    MessageBoxShutdown(&data);
    // Matters when the box runs in the calling process, which must get its own locale back. In a
    // child the change would end with the process.
    if (prep->origlocale) {
        setlocale(LC_ALL, prep->origlocale);
    }
    return ret;
}

// A short read, an error and the end of the pipe all count as failure.
bool ReadInt(int fd, int *value)
{
    return read(fd, value, sizeof(*value)) == (ssize_t)sizeof(*value);
}

bool WriteInt(int fd, int value)
{
    return write(fd, &value, sizeof(value)) == (ssize_t)sizeof(value);
}

}  // namespace

// Runs the box in a child process and waits for it. Only two integers come back, the status and
// then the button id, so the reads below must keep the order of the writes.
HUX_INTERNAL int X11_ShowMessageBox(const HUX_MessageBoxData *messageboxdata, int *buttonid)
{
    Prepared prep;
    if (Prepare(messageboxdata, &prep) < 0) {
        *buttonid = -1;
        return -1;
    }

    int fds[2];
    int status = 0;
    pid_t pid = -1;
    if (pipe(fds) == 0) {
        pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
        }
    }
    // Covers both a failed pipe and a failed fork: the box then runs in this process, with the
    // same preparation and result.
    if (pid < 0) {
        status = ShowMessageBoxImpl(messageboxdata, buttonid, &prep);
        Release(&prep);
        return status;
    }

    if (pid == 0) {
        close(fds[0]);
        status = ShowMessageBoxImpl(messageboxdata, buttonid, &prep);
        const bool ok = WriteInt(fds[1], status) && WriteInt(fds[1], *buttonid);
        close(fds[1]);
        // _exit skips the exit handlers and the flushing of stdio buffers that the child
        // inherited, which would otherwise run or be written twice.
        _exit(ok ? 0 : 1);
    }

    // The parent drops its copy of the write end, so that a read finds the end of the pipe instead
    // of blocking if the child wrote too little.
    close(fds[1]);
    pid_t rc;
    int child_status = 0;
    // Waiting before reading cannot lock up, because two integers fit in the pipe's buffer and the
    // child can finish without a reader. A wait interrupted by a signal is repeated.
    do {
        rc = waitpid(pid, &child_status, 0);
    } while (rc < 0 && errno == EINTR);
    // The pipe is read only after a normal exit with code 0, which the child gives only when both
    // writes went through. A child ended by a signal is reported as an error.
    if (rc != pid || !WIFEXITED(child_status) || WEXITSTATUS(child_status) != 0) {
        status = HUX_SetError("msgbox child process failed");
    } else if (!ReadInt(fds[0], &status) || !ReadInt(fds[0], buttonid)) {
        status = HUX_SetError("read from msgbox child process failed");
        *buttonid = 0;
    }
    close(fds[0]);
    Release(&prep);
    return status;
}
