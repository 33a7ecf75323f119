/* A window manager that takes every map and configure request and answers
   none of them: its windows never map and never move. */
#include <X11/Xlib.h>

int main(void)
{
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
    XSync(display, False);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
