/* Every Xlib and X extension function the X11 driver calls, in binding
   order, each with the module whose availability flag it belongs to. Only
   the data lives here: HUX_x11dyn.h turns it into pointers. */
#ifndef HUX_x11sym_h_
#define HUX_x11sym_h_

/* The modules, in the order of their flags. */
#define HUX_X11_MODULES(MOD) \
    MOD(BASEXLIB)            \
    MOD(XFIXES)              \
    MOD(UTF8)                \
    MOD(SHM)                 \
    MOD(IO_32BIT)            \
    MOD(XCURSOR)             \
    MOD(XDBE)                \
    MOD(XINPUT2)             \
    MOD(XRANDR)              \
    MOD(XSS)                 \
    MOD(XSHAPE)

/* XFIXES also holds the generic-event and XKB functions; the last two UTF8
   functions come after everything else. */
#define HUX_X11_SYMBOLS(SYM)                   \
    SYM(BASEXLIB, XAllocSizeHints)             \
    SYM(BASEXLIB, XAllocWMHints)               \
    SYM(BASEXLIB, XAllocClassHint)             \
    SYM(BASEXLIB, XChangePointerControl)       \
    SYM(BASEXLIB, XChangeProperty)             \
    SYM(BASEXLIB, XCheckIfEvent)               \
    SYM(BASEXLIB, XClearWindow)                \
    SYM(BASEXLIB, XCloseDisplay)               \
    SYM(BASEXLIB, XConvertSelection)           \
    SYM(BASEXLIB, XCreateBitmapFromData)       \
    SYM(BASEXLIB, XCreateColormap)             \
    SYM(BASEXLIB, XCreatePixmapCursor)         \
    SYM(BASEXLIB, XCreateFontCursor)           \
    SYM(BASEXLIB, XCreateFontSet)              \
    SYM(BASEXLIB, XCreateGC)                   \
    SYM(BASEXLIB, XCreateImage)                \
    SYM(BASEXLIB, XCreateWindow)               \
    SYM(BASEXLIB, XDefineCursor)               \
    SYM(BASEXLIB, XDeleteProperty)             \
    SYM(BASEXLIB, XDestroyWindow)              \
    SYM(BASEXLIB, XDisplayKeycodes)            \
    SYM(BASEXLIB, XDrawRectangle)              \
    SYM(BASEXLIB, XDisplayName)                \
    SYM(BASEXLIB, XDrawString)                 \
    SYM(BASEXLIB, XEventsQueued)               \
    SYM(BASEXLIB, XFillRectangle)              \
    SYM(BASEXLIB, XFilterEvent)                \
    SYM(BASEXLIB, XFlush)                      \
    SYM(BASEXLIB, XFree)                       \
    SYM(BASEXLIB, XFreeCursor)                 \
    SYM(BASEXLIB, XFreeFontSet)                \
    SYM(BASEXLIB, XFreeGC)                     \
    SYM(BASEXLIB, XFreeFont)                   \
    SYM(BASEXLIB, XFreeModifiermap)            \
    SYM(BASEXLIB, XFreePixmap)                 \
    SYM(BASEXLIB, XFreeStringList)             \
    SYM(BASEXLIB, XGetAtomName)                \
    SYM(BASEXLIB, XGetInputFocus)              \
    SYM(BASEXLIB, XGetErrorDatabaseText)       \
    SYM(BASEXLIB, XGetModifierMapping)         \
    SYM(BASEXLIB, XGetPointerControl)          \
    SYM(BASEXLIB, XGetSelectionOwner)          \
    SYM(BASEXLIB, XGetVisualInfo)              \
    SYM(BASEXLIB, XGetWindowAttributes)        \
    SYM(BASEXLIB, XGetWindowProperty)          \
    SYM(BASEXLIB, XGetWMHints)                 \
    SYM(BASEXLIB, XGetWMNormalHints)           \
    SYM(BASEXLIB, XIfEvent)                    \
    SYM(BASEXLIB, XGrabKeyboard)               \
    SYM(BASEXLIB, XGrabPointer)                \
    SYM(BASEXLIB, XGrabServer)                 \
    SYM(BASEXLIB, XIconifyWindow)              \
    SYM(BASEXLIB, XKeysymToKeycode)            \
    SYM(BASEXLIB, XKeysymToString)             \
    SYM(BASEXLIB, XInstallColormap)            \
    SYM(BASEXLIB, XInternAtom)                 \
    SYM(BASEXLIB, XListPixmapFormats)          \
    SYM(BASEXLIB, XLoadQueryFont)              \
    SYM(BASEXLIB, XLookupKeysym)               \
    SYM(BASEXLIB, XLookupString)               \
    SYM(BASEXLIB, XMapRaised)                  \
    SYM(BASEXLIB, XMatchVisualInfo)            \
    SYM(BASEXLIB, XMissingExtension)           \
    SYM(BASEXLIB, XMoveWindow)                 \
    SYM(BASEXLIB, XOpenDisplay)                \
    SYM(BASEXLIB, XInitThreads)                \
    SYM(BASEXLIB, XPeekEvent)                  \
    SYM(BASEXLIB, XPending)                    \
    SYM(BASEXLIB, XPutImage)                   \
    SYM(BASEXLIB, XQueryKeymap)                \
    SYM(BASEXLIB, XQueryPointer)               \
    SYM(BASEXLIB, XRaiseWindow)                \
    SYM(BASEXLIB, XReparentWindow)             \
    SYM(BASEXLIB, XResetScreenSaver)           \
    SYM(BASEXLIB, XResizeWindow)               \
    SYM(BASEXLIB, XScreenNumberOfScreen)       \
    SYM(BASEXLIB, XSelectInput)                \
    SYM(BASEXLIB, XSendEvent)                  \
    SYM(BASEXLIB, XSetErrorHandler)            \
    SYM(BASEXLIB, XSetForeground)              \
    SYM(BASEXLIB, XSetIOErrorHandler)          \
    SYM(BASEXLIB, XSetInputFocus)              \
    SYM(BASEXLIB, XSetSelectionOwner)          \
    SYM(BASEXLIB, XSetTransientForHint)        \
    SYM(BASEXLIB, XSetTextProperty)            \
    SYM(BASEXLIB, XSetWindowBackground)        \
    SYM(BASEXLIB, XSetWMHints)                 \
    SYM(BASEXLIB, XSetWMNormalHints)           \
    SYM(BASEXLIB, XSetWMProperties)            \
    SYM(BASEXLIB, XSetWMProtocols)             \
    SYM(BASEXLIB, XStoreColors)                \
    SYM(BASEXLIB, XStoreName)                  \
    SYM(BASEXLIB, XStringListToTextProperty)   \
    SYM(BASEXLIB, XSync)                       \
    SYM(BASEXLIB, XTextExtents)                \
    SYM(BASEXLIB, XTranslateCoordinates)       \
    SYM(BASEXLIB, XUndefineCursor)             \
    SYM(BASEXLIB, XUngrabKeyboard)             \
    SYM(BASEXLIB, XUngrabPointer)              \
    SYM(BASEXLIB, XUngrabServer)               \
    SYM(BASEXLIB, XUninstallColormap)          \
    SYM(BASEXLIB, XUnloadFont)                 \
    SYM(BASEXLIB, XWarpPointer)                \
    SYM(BASEXLIB, XWindowEvent)                \
    SYM(BASEXLIB, XWithdrawWindow)             \
    SYM(BASEXLIB, XVisualIDFromVisual)         \
    SYM(BASEXLIB, XGetDefault)                 \
    SYM(BASEXLIB, XQueryExtension)             \
    SYM(BASEXLIB, XDisplayString)              \
    SYM(BASEXLIB, XGetErrorText)               \
    SYM(BASEXLIB, _XEatData)                   \
    SYM(BASEXLIB, _XFlush)                     \
    SYM(BASEXLIB, _XFlushGCCache)              \
    SYM(BASEXLIB, _XRead)                      \
    SYM(BASEXLIB, _XReadPad)                   \
    SYM(BASEXLIB, _XSend)                      \
    SYM(BASEXLIB, _XReply)                     \
    SYM(BASEXLIB, _XSetLastRequestRead)        \
    SYM(BASEXLIB, XSynchronize)                \
    SYM(BASEXLIB, XESetWireToEvent)            \
    SYM(BASEXLIB, XESetEventToWire)            \
    SYM(BASEXLIB, XRefreshKeyboardMapping)     \
    SYM(BASEXLIB, XQueryTree)                  \
    SYM(BASEXLIB, XSupportsLocale)             \
    SYM(BASEXLIB, XmbTextListToTextProperty)   \
    SYM(XFIXES, XFixesCreatePointerBarrier)    \
    SYM(XFIXES, XFixesDestroyPointerBarrier)   \
    SYM(XFIXES, XIBarrierReleasePointer)       \
    SYM(XFIXES, XFixesQueryVersion)            \
    SYM(XFIXES, XGetEventData)                 \
    SYM(XFIXES, XFreeEventData)                \
    SYM(XFIXES, XkbQueryExtension)             \
    SYM(XFIXES, XkbKeycodeToKeysym)            \
    SYM(XFIXES, XkbGetState)                   \
    SYM(XFIXES, XkbGetUpdatedMap)              \
    SYM(XFIXES, XkbGetMap)                     \
    SYM(XFIXES, XkbFreeClientMap)              \
    SYM(XFIXES, XkbFreeKeyboard)               \
    SYM(XFIXES, XkbSetDetectableAutoRepeat)    \
    SYM(XFIXES, XKeycodeToKeysym)              \
    SYM(UTF8, Xutf8TextListToTextProperty)     \
    SYM(UTF8, Xutf8LookupString)               \
    SYM(UTF8, XDestroyIC)                      \
    SYM(UTF8, XSetICFocus)                     \
    SYM(UTF8, XUnsetICFocus)                   \
    SYM(UTF8, XOpenIM)                         \
    SYM(UTF8, XCloseIM)                        \
    SYM(UTF8, Xutf8DrawString)                 \
    SYM(UTF8, Xutf8TextExtents)                \
    SYM(UTF8, XSetLocaleModifiers)             \
    SYM(UTF8, Xutf8ResetIC)                    \
    SYM(SHM, XShmAttach)                       \
    SYM(SHM, XShmDetach)                       \
    SYM(SHM, XShmPutImage)                     \
    SYM(SHM, XShmCreateImage)                  \
    SYM(SHM, XShmCreatePixmap)                 \
    SYM(SHM, XShmQueryExtension)               \
    SYM(IO_32BIT, _XData32)                    \
    SYM(IO_32BIT, _XRead32)                    \
    SYM(XCURSOR, XcursorImageCreate)           \
    SYM(XCURSOR, XcursorImageDestroy)          \
    SYM(XCURSOR, XcursorImageLoadCursor)       \
    SYM(XDBE, XdbeQueryExtension)              \
    SYM(XDBE, XdbeAllocateBackBufferName)      \
    SYM(XDBE, XdbeDeallocateBackBufferName)    \
    SYM(XDBE, XdbeSwapBuffers)                 \
    SYM(XDBE, XdbeBeginIdiom)                  \
    SYM(XDBE, XdbeEndIdiom)                    \
    SYM(XDBE, XdbeGetVisualInfo)               \
    SYM(XDBE, XdbeFreeVisualInfo)              \
    SYM(XDBE, XdbeGetBackBufferAttributes)     \
    SYM(XINPUT2, XIQueryDevice)                \
    SYM(XINPUT2, XIFreeDeviceInfo)             \
    SYM(XINPUT2, XISelectEvents)               \
    SYM(XINPUT2, XIGrabTouchBegin)             \
    SYM(XINPUT2, XIUngrabTouchBegin)           \
    SYM(XINPUT2, XIQueryVersion)               \
    SYM(XINPUT2, XIGetSelectedEvents)          \
    SYM(XINPUT2, XIGetClientPointer)           \
    SYM(XINPUT2, XIWarpPointer)                \
    SYM(XRANDR, XRRQueryVersion)               \
    SYM(XRANDR, XRRQueryExtension)             \
    SYM(XRANDR, XRRGetScreenInfo)              \
    SYM(XRANDR, XRRConfigCurrentConfiguration) \
    SYM(XRANDR, XRRConfigCurrentRate)          \
    SYM(XRANDR, XRRConfigRates)                \
    SYM(XRANDR, XRRConfigSizes)                \
    SYM(XRANDR, XRRSetScreenConfigAndRate)     \
    SYM(XRANDR, XRRFreeScreenConfigInfo)       \
    SYM(XRANDR, XRRSetScreenSize)              \
    SYM(XRANDR, XRRGetScreenSizeRange)         \
    SYM(XRANDR, XRRGetScreenResources)         \
    SYM(XRANDR, XRRGetScreenResourcesCurrent)  \
    SYM(XRANDR, XRRFreeScreenResources)        \
    SYM(XRANDR, XRRGetOutputInfo)              \
    SYM(XRANDR, XRRFreeOutputInfo)             \
    SYM(XRANDR, XRRGetCrtcInfo)                \
    SYM(XRANDR, XRRFreeCrtcInfo)               \
    SYM(XRANDR, XRRSetCrtcConfig)              \
    SYM(XRANDR, XRRListOutputProperties)       \
    SYM(XRANDR, XRRQueryOutputProperty)        \
    SYM(XRANDR, XRRGetOutputProperty)          \
    SYM(XRANDR, XRRGetOutputPrimary)           \
    SYM(XRANDR, XRRSelectInput)                \
    SYM(XSS, XScreenSaverQueryExtension)       \
    SYM(XSS, XScreenSaverQueryVersion)         \
    SYM(XSS, XScreenSaverSuspend)              \
    SYM(XSHAPE, XShapeCombineMask)             \
    SYM(UTF8, XCreateIC)                       \
    SYM(UTF8, XGetICValues)

#endif
