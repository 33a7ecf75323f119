/* The sensor driver of systems without stand-alone sensors: it offers none. */
#include "HUX_internal.h"

#include "sensor/HUX_syssensor.h"

namespace {

// Starts successfully but counts no devices, so the sensor core can run on a system with nothing
// to offer. The per-device functions just return failure values or do nothing.
int Init(void)
{
    return 0;
}

int GetCount(void)
{
    return 0;
}

void Detect(void) { }

const char *GetDeviceName(int)
{
    return nullptr;
}

HUX_SensorType GetDeviceType(int)
{
    return HUX_SENSOR_INVALID;
}

int GetDeviceNonPortableType(int)
{
    return -1;
}

int GetDeviceInstanceID(int)
{
    return -1;
}

int Open(HUX_Sensor *, int)
{
    return HUX_Unsupported();
}

void Update(HUX_Sensor *) { }

void Close(HUX_Sensor *) { }

void Quit(void) { }

}  // namespace

// Filled by position, so the order must match the members of HUX_SensorDriver.
HUX_SensorDriver HUX_DUMMY_SensorDriver = {
    Init, GetCount, Detect, GetDeviceName, GetDeviceType, GetDeviceNonPortableType, GetDeviceInstanceID,
    Open, Update,   Close,  Quit,
};
