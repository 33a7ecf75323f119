/* The X11 driver's data of one display. */
#ifndef HUX_x11displaydata_h_
#define HUX_x11displaydata_h_

typedef struct X11_DisplayData {
    int screen; /* the X screen number; read by the input methods */
} X11_DisplayData;

#endif
