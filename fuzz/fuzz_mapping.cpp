// Game-controller mapping text: lines given to the add call, mapping files
// read from memory streams, mapping texts parsed into bindings, and the
// vendor/product lists of the ignore hint. Bindings stay within the
// gamepad's controls, every query text starts with a GUID, and nothing
// leaks once the store is emptied.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "HUX_internal.h"
#include "joystick/HUX_gamecontroller_c.h"

namespace {

void check(bool ok)
{
    if (!ok) abort();
}

void CheckBindings(const char *mapping)
{
    HUX_ExtendedGameControllerBind *bindings = NULL;
    int count = 0;
    HUX_PrivateParseGameControllerBindings(mapping, &bindings, &count);
    for (int i = 0; i < count; ++i) {
        const HUX_ExtendedGameControllerBind &b = bindings[i];
        if (b.outputType == HUX_CONTROLLER_BINDTYPE_AXIS) {
            check(b.output.axis.axis >= 0 && b.output.axis.axis < HUX_CONTROLLER_AXIS_MAX);
        } else {
            check(b.outputType == HUX_CONTROLLER_BINDTYPE_BUTTON);
            check(b.output.button >= 0 && b.output.button < HUX_CONTROLLER_BUTTON_MAX);
        }
        switch (b.inputType) {
        case HUX_CONTROLLER_BINDTYPE_AXIS:
            check(b.input.axis.axis >= 0 && b.input.axis.axis_min != b.input.axis.axis_max);
            break;
        case HUX_CONTROLLER_BINDTYPE_BUTTON: check(b.input.button >= 0); break;
        default:
            check(b.inputType == HUX_CONTROLLER_BINDTYPE_HAT && b.input.hat.hat >= 0 && b.input.hat.hat <= 9);
            break;
        }
    }
    HUX_free(bindings);
}

void CheckQueryText(char *text)
{
    check(text != NULL);
    check(strlen(text) > 33 && text[32] == ',');
    HUX_free(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t mode = data[0] % 4;
    ++data;
    --size;

    // The thread's error record and its storage, made at the first error.
    static const bool error_record = HUX_SetError("ready") < 0;
    (void)error_record;

    const int before = HUX_GetNumAllocations();
    char *text = (char *)HUX_malloc(size + 1);
    if (!text) return 0;
    memcpy(text, data, size);
    text[size] = '\0';

    switch (mode) {
    case 0: HUX_GameControllerAddMapping(text); break;
    case 1:
        if (size > 0) {
            HUX_GameControllerAddMappingsFromRW(HUX_RWFromConstMem(data, (int)size), 1);
        }
        break;
    case 2: CheckBindings(text); break;
    default:
        if (text[0] == '@') text[0] = ' ';  // a file name: not the fuzzer's to choose
        HUX_GameControllerInitIgnoreLists();
        HUX_SetHint("HUX_GAMECONTROLLER_IGNORE_DEVICES", text);
        HUX_ShouldIgnoreGameController("Pad",
                                       HUX_CreateJoystickGUID(HUX_HARDWARE_BUS_USB, 0x045E, 0x028E, 0, "Pad", 0, 0));
        break;
    }

    // Every stored mapping can be listed, found by its GUID and parsed.
    const int count = HUX_GameControllerNumMappings();
    for (int i = 0; i < count; ++i) {
        CheckQueryText(HUX_GameControllerMappingForIndex(i));
    }
    for (HUX_ControllerMapping *node = s_pSupportedControllers; node; node = node->next) {
        CheckBindings(node->mapping);
    }
    check(HUX_GameControllerMappingForIndex(count) == NULL);

    HUX_GameControllerQuitMappings();
    HUX_ClearHints();
    HUX_free(text);
    check(HUX_GetNumAllocations() == before);
    return 0;
}
