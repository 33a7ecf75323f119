/* The sensor driver of systems without stand-alone sensors: it offers none. */
#include "HUX_internal.h"

#include "sensor/HUX_syssensor.h"

namespace {

int HUX_DUMMY_SensorInit(void)
{
    return 0;
}

int HUX_DUMMY_SensorGetCount(void)
{
    return 0;
}

void HUX_DUMMY_SensorDetect(void)
{
}

const char *HUX_DUMMY_SensorGetDeviceName(int device_index)
{
    (void)device_index;
    return NULL;
}

HUX_SensorType HUX_DUMMY_SensorGetDeviceType(int device_index)
{
    (void)device_index;
    return HUX_SENSOR_INVALID;
}

int HUX_DUMMY_SensorGetDeviceNonPortableType(int device_index)
{
    (void)device_index;
    return -1;
}

int HUX_DUMMY_SensorGetDeviceInstanceID(int device_index)
{
    (void)device_index;
    return -1;
}

int HUX_DUMMY_SensorOpen(HUX_Sensor *sensor, int device_index)
{
    (void)sensor;
    (void)device_index;
    return HUX_Unsupported();
}

void HUX_DUMMY_SensorUpdate(HUX_Sensor *sensor)
{
    (void)sensor;
}

void HUX_DUMMY_SensorClose(HUX_Sensor *sensor)
{
    (void)sensor;
}

void HUX_DUMMY_SensorQuit(void)
{
}

}  // namespace

HUX_SensorDriver HUX_DUMMY_SensorDriver = {
    HUX_DUMMY_SensorInit,
    HUX_DUMMY_SensorGetCount,
    HUX_DUMMY_SensorDetect,
    HUX_DUMMY_SensorGetDeviceName,
    HUX_DUMMY_SensorGetDeviceType,
    HUX_DUMMY_SensorGetDeviceNonPortableType,
    HUX_DUMMY_SensorGetDeviceInstanceID,
    HUX_DUMMY_SensorOpen,
    HUX_DUMMY_SensorUpdate,
    HUX_DUMMY_SensorClose,
    HUX_DUMMY_SensorQuit,
};
