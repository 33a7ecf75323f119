/* The open sensor record and the table that every sensor driver fills. */
#ifndef HUX_syssensor_h_
#define HUX_syssensor_h_

#include "HUX_sensor_c.h"

#ifdef __cplusplus
extern "C" {
#endif

struct HUX_SensorDriver;

struct HUX_Sensor {
    int instance_id;
    char *name;
    HUX_SensorType type;
    int non_portable_type; /* the platform's own type number */
    uint64_t timestamp_us; /* of the latest sample; 0 when unknown */
    float data[16];        /* the latest sample */
    struct HUX_SensorDriver *driver;
    void *hwdata; /* the driver's own record */
    int ref_count;
    struct HUX_Sensor *next; /* next older open sensor */
};

/* A local index is the device's position within its driver. Every operation
   but Update runs with the sensor lock held. */
typedef struct HUX_SensorDriver {
    int (*Init)(void);
    int (*GetCount)(void);
    void (*Detect)(void);
    const char *(*GetDeviceName)(int device_index);
    HUX_SensorType (*GetDeviceType)(int device_index);
    int (*GetDeviceNonPortableType)(int device_index);
    int (*GetDeviceInstanceID)(int device_index);
    /* 0, or negative with the error set. */
    int (*Open)(HUX_Sensor *sensor, int device_index);
    /* Reads the device and reports through HUX_PrivateSensorUpdate. */
    void (*Update)(HUX_Sensor *sensor);
    void (*Close)(HUX_Sensor *sensor);
    void (*Quit)(void);
} HUX_SensorDriver;

extern HUX_SensorDriver HUX_DUMMY_SensorDriver;

constexpr int HUX_SENSOR_DRIVER_COUNT = 1;
extern HUX_SensorDriver *HUX_sensor_drivers[HUX_SENSOR_DRIVER_COUNT];

/* Maps a device index to its driver and local index; sets "There are %d
   sensors available" when none takes it. Lock held. */
HUX_bool HUX_GetDriverAndSensorIndex(int device_index, HUX_SensorDriver **driver, int *driver_index);

#ifdef __cplusplus
}
#endif

#endif
