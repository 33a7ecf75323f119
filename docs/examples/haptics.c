/* Force feedback and sensors: what the machine offers, and a short rumble
   on every force-feedback device found. */
#include <stdio.h>

#include "HUX.h"

int main(void)
{
    int rumbled = 0;

    if (HUX_Init(HUX_INIT_HAPTIC | HUX_INIT_JOYSTICK | HUX_INIT_SENSOR) < 0) {
        printf("HUX_Init failed: %s\n", HUX_GetError());
        return 1;
    }
    printf("%d force-feedback device(s), %d sensor(s)\n", HUX_NumHaptics(), HUX_NumSensors());

    for (int i = 0; i < HUX_NumHaptics(); ++i) {
        HUX_Haptic *haptic = HUX_HapticOpen(i);
        if (!haptic) {
            printf("%s: %s\n", HUX_HapticName(i), HUX_GetError());
            continue;
        }
        printf("%s: %d effect slots, capabilities %08x\n", HUX_HapticName(i), HUX_HapticNumEffects(haptic),
               (unsigned)HUX_HapticQuery(haptic));
        /* The simple rumble: one effect uploaded once, then played. */
        if (HUX_HapticRumbleSupported(haptic) == 1 && HUX_HapticRumbleInit(haptic) == 0 &&
            HUX_HapticRumblePlay(haptic, 0.5f, 200) == 0) {
            HUX_Delay(200);
            HUX_HapticRumbleStop(haptic);
            rumbled++;
        }
        HUX_HapticClose(haptic);
    }

    /* Sensors outside controllers: values arrive after each update. */
    for (int i = 0; i < HUX_NumSensors(); ++i) {
        HUX_Sensor *sensor = HUX_SensorOpen(i);
        float data[3] = {0, 0, 0};
        if (sensor) {
            HUX_SensorUpdate();
            HUX_SensorGetData(sensor, data, 3);
            printf("%s: %g %g %g\n", HUX_SensorGetName(sensor), data[0], data[1], data[2]);
            HUX_SensorClose(sensor);
        }
    }
    printf("%d device(s) rumbled\n", rumbled);
    HUX_Quit();
    return 0;
}
