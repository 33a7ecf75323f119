/* Game controllers: a virtual joystick that the program drives, described
   as a gamepad by a mapping of its own. */
#include <stdio.h>
#include <string.h>

#include "HUX.h"

static uint16_t last_low, last_high;

static int Rumble(void *userdata, uint16_t low, uint16_t high)
{
    (void)userdata;
    last_low = low;
    last_high = high;
    return 0;
}

int main(void)
{
    HUX_VirtualJoystickDesc desc;
    HUX_GameController *pad;
    HUX_Joystick *joystick;
    char guid[33], mapping[256];
    int index, lefty, trigger, a, up, rumbled;

    if (HUX_Init(HUX_INIT_GAMECONTROLLER) < 0) {
        printf("HUX_Init failed: %s\n", HUX_GetError());
        return 1;
    }
    memset(&desc, 0, sizeof(desc));
    desc.version = HUX_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = HUX_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 3;
    desc.nbuttons = 2;
    desc.nhats = 1;
    desc.name = "Example stick";
    desc.Rumble = Rumble;
    index = HUX_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        printf("no virtual joystick: %s\n", HUX_GetError());
        return 1;
    }

    /* GUID, name, then key:value pairs. lefty reads axis 1 upside down (~),
       the trigger only the upper half of axis 2 (+a2), dpup hat 0 up (h0.1). */
    HUX_JoystickGetGUIDString(HUX_JoystickGetDeviceGUID(index), guid, sizeof(guid));
    snprintf(mapping, sizeof(mapping), "%s,Example pad,a:b0,b:b1,leftx:a0,lefty:a1~,righttrigger:+a2,dpup:h0.1,", guid);
    if (HUX_GameControllerAddMapping(mapping) < 0 || !HUX_IsGameController(index)) {
        printf("mapping refused: %s\n", HUX_GetError());
        return 1;
    }
    pad = HUX_GameControllerOpen(index);
    if (!pad) {
        printf("HUX_GameControllerOpen failed: %s\n", HUX_GetError());
        return 1;
    }

    /* Set the device's state; the next update reports it. */
    joystick = HUX_GameControllerGetJoystick(pad);
    HUX_JoystickSetVirtualAxis(joystick, 1, 32767);
    HUX_JoystickSetVirtualAxis(joystick, 2, 16384);
    HUX_JoystickSetVirtualButton(joystick, 0, HUX_PRESSED);
    HUX_JoystickSetVirtualHat(joystick, 0, HUX_HAT_UP);
    HUX_GameControllerUpdate();

    lefty = HUX_GameControllerGetAxis(pad, HUX_CONTROLLER_AXIS_LEFTY);
    trigger = HUX_GameControllerGetAxis(pad, HUX_CONTROLLER_AXIS_TRIGGERRIGHT);
    a = HUX_GameControllerGetButton(pad, HUX_CONTROLLER_BUTTON_A);
    up = HUX_GameControllerGetButton(pad, HUX_CONTROLLER_BUTTON_DPAD_UP);
    HUX_GameControllerRumble(pad, 0x4000, 0xFFFF, 100);
    rumbled = last_high == 0xFFFF;
    printf("%s: lefty %d, right trigger %d, a %d, up %d, rumble %04x %04x\n", HUX_GameControllerName(pad), lefty,
           trigger, a, up, last_low, last_high);

    /* Closing stops the rumble: the callback gets 0, 0. */
    HUX_GameControllerClose(pad);
    HUX_JoystickDetachVirtual(index);
    HUX_Quit();
    return lefty == -32768 && trigger == 16384 && a == 1 && up == 1 && rumbled && last_high == 0 ? 0 : 1;
}
