/* Stand-ins for the X11 input layers: the dispatcher hands on only the
   XRandR notifications, and every other input entry does nothing. */
#include "HUX_x11_input_standins.h"

#include "HUX_x11modes.h"

// Answers the driver's calls to its input layers when those layers do no work. X11_DispatchEvent
// compares the event type with the XRandR event base plus RRNotify and passes a match to
// X11_HandleXRandREvent; a base of 0 stands for an absent extension and turns the test off. The
// other functions return at once and keep no state, so they may be called in any order.
HUX_INTERNAL void X11_DispatchEvent(HUX_VideoDevice *_this, XEvent *xevent)
{
    const X11_VideoData *videodata = X11_Video(_this);
    if (videodata->xrandr_event_base && xevent->type == videodata->xrandr_event_base + RRNotify) {
        X11_HandleXRandREvent(_this, xevent);
    }
}

HUX_INTERNAL void X11_DispatchFocusIn(HUX_VideoDevice *, struct X11_WindowData *)
{
}

HUX_INTERNAL void X11_DispatchFocusOut(HUX_VideoDevice *, struct X11_WindowData *)
{
}

HUX_INTERNAL void X11_InitXinput2(HUX_VideoDevice *)
{
}

HUX_INTERNAL void X11_InitXfixes(HUX_VideoDevice *)
{
}

HUX_INTERNAL void X11_Xinput2SelectTouch(HUX_VideoDevice *, HUX_Window *)
{
}

HUX_INTERNAL void X11_Xinput2GrabTouch(HUX_VideoDevice *, HUX_Window *)
{
}

HUX_INTERNAL void X11_Xinput2UngrabTouch(HUX_VideoDevice *, HUX_Window *)
{
}

HUX_INTERNAL void X11_DestroyPointerBarrier(HUX_VideoDevice *, HUX_Window *)
{
}

HUX_INTERNAL int X11_InitKeyboard(HUX_VideoDevice *)
{
    // Zero counts as success, so a caller that checks the result carries on.
    return 0;
}

HUX_INTERNAL void X11_QuitKeyboard(HUX_VideoDevice *)
{
}

HUX_INTERNAL void X11_InitMouse(HUX_VideoDevice *)
{
}

HUX_INTERNAL void X11_QuitMouse(HUX_VideoDevice *)
{
}

HUX_INTERNAL void X11_InitTouch(HUX_VideoDevice *)
{
}

HUX_INTERNAL void X11_QuitTouch(HUX_VideoDevice *)
{
}
