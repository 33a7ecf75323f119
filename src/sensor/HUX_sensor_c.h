/* The sensor core's internal interface. */
#ifndef HUX_sensor_c_h_
#define HUX_sensor_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One id per device a driver offers; ids are never handed out twice. */
int HUX_GetNextSensorInstanceID(void);
/* The handle test, under the lock: a sensor that an open still holds. A
   closed or foreign handle is never read; false with "Sensor hasn't been
   opened yet". */
HUX_bool HUX_PrivateSensorValid(HUX_Sensor *sensor);
/* Stores a sample (at most 16 values) and posts it; 1 when queued. */
int HUX_PrivateSensorUpdate(HUX_Sensor *sensor, uint64_t timestamp_us, const float *data, int num_values);

#ifdef __cplusplus
}
#endif

#endif
