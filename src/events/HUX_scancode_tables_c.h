/* Fixed tables from the key codes of other keyboard systems to scancodes,
   shared by the keyboards of the X11, Wayland and console drivers. */
#ifndef HUX_scancode_tables_c_h_
#define HUX_scancode_tables_c_h_

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    HUX_SCANCODE_TABLE_DARWIN,
    HUX_SCANCODE_TABLE_LINUX, /* Linux input-event key codes */
    HUX_SCANCODE_TABLE_XFREE86_1,
    HUX_SCANCODE_TABLE_XFREE86_2,
    HUX_SCANCODE_TABLE_XVNC
} HUX_ScancodeTable;

/* The table and its number of entries; NULL and 0 for an unknown id. */
const HUX_Scancode *HUX_GetScancodeTable(HUX_ScancodeTable table, int *num_entries);

/* The table's scancode for a key code; 0 when there is none. */
HUX_Scancode HUX_GetScancodeFromTable(HUX_ScancodeTable table, int keycode);

#ifdef __cplusplus
}
#endif

#endif
