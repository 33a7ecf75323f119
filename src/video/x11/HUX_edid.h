/* The base block of a monitor's EDID, decoded. */
#ifndef HUX_edid_h_
#define HUX_edid_h_

#include "HUX_internal.h"

#define EDID_BLOCK_SIZE 128

typedef enum {
    EDID_INTERFACE_UNDEFINED,
    EDID_INTERFACE_DVI,
    EDID_INTERFACE_HDMI_A,
    EDID_INTERFACE_HDMI_B,
    EDID_INTERFACE_MDDI,
    EDID_INTERFACE_DISPLAY_PORT
} EdidInterface;

typedef enum { EDID_COLOR_UNDEFINED, EDID_COLOR_MONOCHROME, EDID_COLOR_RGB, EDID_COLOR_OTHER } EdidColorType;

typedef enum {
    EDID_STEREO_NONE,
    EDID_STEREO_FIELD_RIGHT,
    EDID_STEREO_FIELD_LEFT,
    EDID_STEREO_TWO_WAY_RIGHT_ON_EVEN,
    EDID_STEREO_TWO_WAY_LEFT_ON_EVEN,
    EDID_STEREO_FOUR_WAY_INTERLEAVED,
    EDID_STEREO_SIDE_BY_SIDE
} EdidStereoType;

typedef struct Timing {
    int width;
    int height;
    int frequency;
} Timing;

typedef struct DetailedTiming {
    int pixel_clock; /* Hz */
    int h_addr;
    int h_blank;
    int h_sync;
    int h_front_porch;
    int v_addr;
    int v_blank;
    int v_sync;
    int v_front_porch;
    int width_mm;
    int height_mm;
    int right_border;
    int top_border;
    int interlaced;
    EdidStereoType stereo;
    int digital_sync;
    union {
        struct {
            int composite;
            int serrations;
            int negative_vsync;
            int negative_hsync;
        } digital;
        struct {
            int bipolar;
            int serrations;
            int sync_on_green;
        } analog;
    } connector;
} DetailedTiming;

typedef struct MonitorInfo {
    int checksum; /* sum of the 128 bytes modulo 256; 0 when right */
    char manufacturer_code[4];
    int product_code;
    unsigned int serial_number;
    int production_week; /* -1 unspecified */
    int production_year; /* -1 unspecified */
    int model_year;      /* -1 unspecified */
    int major_version;
    int minor_version;
    int is_digital;
    union {
        struct {
            int bits_per_primary; /* -1 undefined */
            EdidInterface interface;
            int rgb444;
            int ycrcb444;
            int ycrcb422;
        } digital;
        struct {
            double video_signal_level;
            double sync_signal_level;
            double total_signal_level;
            int blank_to_black;
            int separate_hv_sync;
            int composite_sync_on_h;
            int composite_sync_on_green;
            int serration_on_vsync;
            EdidColorType color_type;
        } analog;
    } connector;
    int width_mm;        /* -1 undefined */
    int height_mm;       /* -1 undefined */
    double aspect_ratio; /* -1 undefined, 0 when the size is given */
    double gamma;        /* -1 undefined */
    int standby;
    int suspend;
    int active_off;
    int srgb_is_standard;
    int preferred_timing_includes_native;
    int continuous_frequency;
    double red_x, red_y;
    double green_x, green_y;
    double blue_x, blue_y;
    double white_x, white_y;
    Timing established[24]; /* from the front; the rest stays 0 */
    Timing standard[8];     /* by slot */
    int n_detailed_timings;
    DetailedTiming detailed_timings[4];
    char dsc_serial_number[14];
    char dsc_product_name[14];
    char dsc_string[14]; /* unspecified text */
} MonitorInfo;

#ifdef __cplusplus
extern "C" {
#endif

/* Reads EDID_BLOCK_SIZE bytes; NULL for a wrong header or without memory.
   The caller frees the record with HUX_free. */
MonitorInfo *decode_edid(const unsigned char *data);

/* An EDID output property as the server returned it: decoded only when it
   holds 8-bit items and at least one whole block. */
MonitorInfo *decode_edid_property(const unsigned char *data, int format, unsigned long items);

/* Every field with a label, on standard output. */
void dump_monitor_info(const MonitorInfo *info);

#ifdef __cplusplus
}
#endif

#endif
