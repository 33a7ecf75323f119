/* Every libdrm and libgbm function the KMS/DRM driver calls, in binding
   order, each with its module. Only the data lives here: HUX_kmsdrmdyn.h
   turns it into pointers. */
#ifndef HUX_kmsdrmsym_h_
#define HUX_kmsdrmsym_h_

/* Holds the names as macro lists that take another macro and apply it to each entry, so one list
   can yield declarations, definitions, flags and table rows that cannot drift apart.
   HUX_kmsdrmdyn.h expands it for the declarations and HUX_kmsdrmdyn.cpp for the rest. The module
   name in each row must be one of those listed here, since it is pasted into the flag and enum
   names. */
#define HUX_KMSDRM_MODULES(MOD) \
    MOD(LIBDRM)                 \
    MOD(GBM)

/* To add a function, add a row with its exact library name: it is both the string looked up and
   the name whose type decltype takes from the headers. The counts asserted in HUX_kmsdrmdyn.cpp,
   35 for LIBDRM and 18 for GBM, 53 together, must change with it or the build stops. Each row is
   also a requirement at run time: a single function that is not found clears its module's flag,
   and the whole load fails. */
#define HUX_KMSDRM_SYMBOLS(SYM)              \
    SYM(LIBDRM, drmModeFreeResources)        \
    SYM(LIBDRM, drmModeFreeFB)               \
    SYM(LIBDRM, drmModeFreeCrtc)             \
    SYM(LIBDRM, drmModeFreeConnector)        \
    SYM(LIBDRM, drmModeFreeEncoder)          \
    SYM(LIBDRM, drmGetCap)                   \
    SYM(LIBDRM, drmSetMaster)                \
    SYM(LIBDRM, drmAuthMagic)                \
    SYM(LIBDRM, drmModeGetResources)         \
    SYM(LIBDRM, drmModeAddFB)                \
    SYM(LIBDRM, drmModeAddFB2)               \
    SYM(LIBDRM, drmModeRmFB)                 \
    SYM(LIBDRM, drmModeGetFB)                \
    SYM(LIBDRM, drmModeGetCrtc)              \
    SYM(LIBDRM, drmModeSetCrtc)              \
    SYM(LIBDRM, drmModeCrtcGetGamma)         \
    SYM(LIBDRM, drmModeCrtcSetGamma)         \
    SYM(LIBDRM, drmModeSetCursor)            \
    SYM(LIBDRM, drmModeSetCursor2)           \
    SYM(LIBDRM, drmModeMoveCursor)           \
    SYM(LIBDRM, drmModeGetEncoder)           \
    SYM(LIBDRM, drmModeGetConnector)         \
    SYM(LIBDRM, drmHandleEvent)              \
    SYM(LIBDRM, drmModePageFlip)             \
    SYM(LIBDRM, drmSetClientCap)             \
    SYM(LIBDRM, drmModeGetPlaneResources)    \
    SYM(LIBDRM, drmModeGetPlane)             \
    SYM(LIBDRM, drmModeObjectGetProperties)  \
    SYM(LIBDRM, drmModeObjectSetProperty)    \
    SYM(LIBDRM, drmModeGetProperty)          \
    SYM(LIBDRM, drmModeFreeProperty)         \
    SYM(LIBDRM, drmModeFreeObjectProperties) \
    SYM(LIBDRM, drmModeFreePlane)            \
    SYM(LIBDRM, drmModeFreePlaneResources)   \
    SYM(LIBDRM, drmModeSetPlane)             \
    SYM(GBM, gbm_device_is_format_supported) \
    SYM(GBM, gbm_device_destroy)             \
    SYM(GBM, gbm_create_device)              \
    SYM(GBM, gbm_bo_get_width)               \
    SYM(GBM, gbm_bo_get_height)              \
    SYM(GBM, gbm_bo_get_stride)              \
    SYM(GBM, gbm_bo_get_format)              \
    SYM(GBM, gbm_bo_get_handle)              \
    SYM(GBM, gbm_bo_write)                   \
    SYM(GBM, gbm_bo_get_device)              \
    SYM(GBM, gbm_bo_set_user_data)           \
    SYM(GBM, gbm_bo_get_user_data)           \
    SYM(GBM, gbm_bo_destroy)                 \
    SYM(GBM, gbm_bo_create)                  \
    SYM(GBM, gbm_surface_create)             \
    SYM(GBM, gbm_surface_destroy)            \
    SYM(GBM, gbm_surface_lock_front_buffer)  \
    SYM(GBM, gbm_surface_release_buffer)

#endif
