/* Motion sensors that are not part of a game controller. */
#ifndef HUX_sensor_h_
#define HUX_sensor_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An open sensor. */
typedef struct HUX_Sensor HUX_Sensor;

/* The kind of a sensor, and the unit of its values. */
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

/* Takes the sensor lock, held around every sensor driver call; recursive. */
extern HUX_DECLSPEC void HUX_LockSensors(void);
/* Releases the sensor lock once. */
extern HUX_DECLSPEC void HUX_UnlockSensors(void);

/* Devices, by an index from 0 to HUX_NumSensors() - 1. */

/* The number of sensors: 0 here, where the only driver offers none. */
extern HUX_DECLSPEC int HUX_NumSensors(void);
/* The name of device index, owned by the library; NULL for an index out of range. */
extern HUX_DECLSPEC const char *HUX_SensorGetDeviceName(int device_index);
/* The kind of device index; HUX_SENSOR_INVALID for an index out of range. */
extern HUX_DECLSPEC HUX_SensorType HUX_SensorGetDeviceType(int device_index);
/* The driver's own kind code of device index; -1 for an index out of range. */
extern HUX_DECLSPEC int HUX_SensorGetDeviceNonPortableType(int device_index);
/* The instance id of device index, never handed out twice; -1 for none. */
extern HUX_DECLSPEC int HUX_SensorGetDeviceInstanceID(int device_index);

/* Opening a device that is open already gives the same sensor with one more
   reference; each open wants one close. */

/* Opens device index (again: the same sensor, one more reference); NULL on failure. */
extern HUX_DECLSPEC HUX_Sensor *HUX_SensorOpen(int device_index);
/* The open sensor of an instance id, or NULL. */
extern HUX_DECLSPEC HUX_Sensor *HUX_SensorFromInstanceID(int instance_id);
/* The name, owned by the sensor; NULL on failure. */
extern HUX_DECLSPEC const char *HUX_SensorGetName(HUX_Sensor *sensor);
/* The kind; HUX_SENSOR_INVALID on failure. */
extern HUX_DECLSPEC HUX_SensorType HUX_SensorGetType(HUX_Sensor *sensor);
/* The driver's own kind code; -1 on failure. */
extern HUX_DECLSPEC int HUX_SensorGetNonPortableType(HUX_Sensor *sensor);
/* The instance id; -1 on failure. */
extern HUX_DECLSPEC int HUX_SensorGetInstanceID(HUX_Sensor *sensor);
/* Copies up to num_values (at most 16) values of the latest sample; 0 or -1. */
extern HUX_DECLSPEC int HUX_SensorGetData(HUX_Sensor *sensor, float *data, int num_values);
/* The same with the sample's time in microseconds (0 when unknown) in *timestamp,
   which may be NULL. */
extern HUX_DECLSPEC int HUX_SensorGetDataWithTimestamp(HUX_Sensor *sensor, uint64_t *timestamp, float *data,
                                                       int num_values);
/* Drops one reference; the last closes the sensor. */
extern HUX_DECLSPEC void HUX_SensorClose(HUX_Sensor *sensor);

/* Reads every open sensor. The event pump calls it unless
   "HUX_AUTO_UPDATE_SENSORS" is off. */
extern HUX_DECLSPEC void HUX_SensorUpdate(void);

#ifdef __cplusplus
}
#endif

#endif
