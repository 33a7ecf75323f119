/* Motion sensors that are not part of a game controller. */
#ifndef HUX_sensor_h_
#define HUX_sensor_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An open sensor. */
typedef struct HUX_Sensor HUX_Sensor;

typedef enum {
    HUX_SENSOR_INVALID = -1,
    HUX_SENSOR_UNKNOWN = 0,
    HUX_SENSOR_ACCEL = 1,   /* m/s^2 on x, y, z */
    HUX_SENSOR_GYRO = 2,    /* rad/s about x, y, z */
    HUX_SENSOR_ACCEL_L = 3, /* left half of a pair of controllers */
    HUX_SENSOR_GYRO_L = 4,
    HUX_SENSOR_ACCEL_R = 5, /* right half */
    HUX_SENSOR_GYRO_R = 6
} HUX_SensorType;

#define HUX_STANDARD_GRAVITY 9.80665f

extern HUX_DECLSPEC void HUX_LockSensors(void);
extern HUX_DECLSPEC void HUX_UnlockSensors(void);

/* Devices, by an index from 0 to HUX_NumSensors() - 1. */
extern HUX_DECLSPEC int HUX_NumSensors(void);
extern HUX_DECLSPEC const char *HUX_SensorGetDeviceName(int device_index);
extern HUX_DECLSPEC HUX_SensorType HUX_SensorGetDeviceType(int device_index);
extern HUX_DECLSPEC int HUX_SensorGetDeviceNonPortableType(int device_index);
/* Instance ids are never handed out twice; -1 for none. */
extern HUX_DECLSPEC int HUX_SensorGetDeviceInstanceID(int device_index);

/* Opening a device that is open already gives the same sensor with one more
   reference; each open wants one close. */
extern HUX_DECLSPEC HUX_Sensor *HUX_SensorOpen(int device_index);
extern HUX_DECLSPEC HUX_Sensor *HUX_SensorFromInstanceID(int instance_id);
extern HUX_DECLSPEC const char *HUX_SensorGetName(HUX_Sensor *sensor);
extern HUX_DECLSPEC HUX_SensorType HUX_SensorGetType(HUX_Sensor *sensor);
extern HUX_DECLSPEC int HUX_SensorGetNonPortableType(HUX_Sensor *sensor);
extern HUX_DECLSPEC int HUX_SensorGetInstanceID(HUX_Sensor *sensor);
/* The latest sample, at most 16 values. */
extern HUX_DECLSPEC int HUX_SensorGetData(HUX_Sensor *sensor, float *data, int num_values);
/* The same with the sample's time in microseconds (0 when unknown). */
extern HUX_DECLSPEC int HUX_SensorGetDataWithTimestamp(HUX_Sensor *sensor, uint64_t *timestamp, float *data,
                                                       int num_values);
extern HUX_DECLSPEC void HUX_SensorClose(HUX_Sensor *sensor);

/* Reads every open sensor. The event pump calls it unless
   "HUX_AUTO_UPDATE_SENSORS" is off. */
extern HUX_DECLSPEC void HUX_SensorUpdate(void);

#ifdef __cplusplus
}
#endif

#endif
