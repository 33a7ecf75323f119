package org.zedoru;

import java.io.File;

/**
 * The natives of libHUX.so: start-up, hints, the error text, events,
 * joysticks and game controllers. Handles are the addresses of open objects,
 * 0 for none; they stay valid until their last close or the end of their
 * subsystem.
 */
public final class HUX {
    static {
        load();
    }

    private HUX() {
    }

    /** Loads the first libHUX.so found in a folder of "java.library.path". */
    private static void load() {
        String name = System.mapLibraryName("HUX");
        String path = System.getProperty("java.library.path", "");
        for (String dir : path.split(File.pathSeparator)) {
            File file = new File(dir.isEmpty() ? "." : dir, name);
            if (file.isFile()) {
                System.load(file.getAbsolutePath());
                return;
            }
        }
        throw new UnsatisfiedLinkError("no " + name + " in java.library.path: " + path);
    }

    // Start-up, hints, errors and events.
    public static native int HUX_Init(int flags);
    public static native int HUX_InitSubSystem(int flags);
    public static native void HUX_QuitSubSystem(int flags);
    public static native int HUX_WasInit(int flags);
    public static native void HUX_Quit();
    public static native boolean HUX_SetHint(String name, String value);
    public static native String HUX_GetError();
    public static native void HUX_PumpEvents();
    /** Copies the next event's type and timestamp into the int fields "type" and "timestamp" of the object. */
    public static native boolean HUX_PollEvent(Object event);

    // Joysticks.
    public static native int HUX_JOYSTICK_AXIS_MIN();
    public static native int HUX_JOYSTICK_AXIS_MAX();
    public static native int HUX_NumJoysticks();
    public static native String HUX_JoystickNameForIndex(int deviceIndex);
    public static native int HUX_JoystickGetDeviceInstanceID(int deviceIndex);
    public static native int HUX_JoystickGetDeviceProductVersion(int deviceIndex);
    public static native long HUX_JoystickOpen(int deviceIndex);
    public static native long HUX_JoystickFromInstanceID(int instanceId);
    public static native void HUX_JoystickClose(long joystick);
    public static native void HUX_JoystickUpdate();
    public static native int HUX_JoystickEventState(int state);
    public static native boolean HUX_JoystickGetAttached(long joystick);
    public static native int HUX_JoystickInstanceID(long joystick);
    public static native String HUX_JoystickName(long joystick);
    public static native String HUX_JoystickGUIDString(long joystick);
    public static native int HUX_JoystickNumAxes(long joystick);
    public static native int HUX_JoystickNumBalls(long joystick);
    public static native int HUX_JoystickNumButtons(long joystick);
    public static native int HUX_JoystickNumHats(long joystick);
    public static native int HUX_JoystickGetAxis(long joystick, int axis);
    public static native int HUX_JoystickGetButton(long joystick, int button);
    public static native int HUX_JoystickGetHat(long joystick, int hat);
    /** Strengths are the low 16 bits; the duration is unsigned milliseconds. */
    public static native boolean HUX_JoystickRumble(long joystick, int lowFrequency, int highFrequency, int durationMs);
    public static native boolean HUX_JoystickRumbleTriggers(long joystick, int left, int right, int durationMs);
    public static native boolean HUX_JoystickHasRumble(long joystick);
    public static native boolean HUX_JoystickHasRumbleTriggers(long joystick);
    public static native boolean HUX_JoystickHasLED(long joystick);
    /** Colours are the low 8 bits. */
    public static native boolean HUX_JoystickSetLED(long joystick, int red, int green, int blue);

    // Game controllers.
    public static native boolean HUX_IsGameController(int deviceIndex);
    public static native String HUX_GameControllerNameForIndex(int deviceIndex);
    public static native long HUX_GameControllerOpen(int deviceIndex);
    public static native long HUX_GameControllerFromInstanceID(int instanceId);
    public static native long HUX_GameControllerFromPlayerIndex(int playerIndex);
    public static native void HUX_GameControllerClose(long controller);
    public static native void HUX_GameControllerUpdate();
    public static native int HUX_GameControllerEventState(int state);
    public static native int HUX_GameControllerAddMapping(String mapping);
    /** Prints its progress on standard output; the number of mappings added, or -1. */
    public static native int HUX_GameControllerAddMappingsFromFile(String path);
    public static native String HUX_GameControllerGetStringForAxis(int axis);
    public static native String HUX_GameControllerGetStringForButton(int button);
    public static native boolean HUX_GameControllerGetAttached(long controller);
    public static native long HUX_GameControllerGetJoystick(long controller);
    public static native String HUX_GameControllerName(long controller);
    public static native String HUX_GameControllerPath(long controller);
    public static native int HUX_GameControllerGetType(long controller);
    public static native int HUX_GameControllerGetPlayerIndex(long controller);
    public static native void HUX_GameControllerSetPlayerIndex(long controller, int playerIndex);
    public static native int HUX_GameControllerGetAxis(long controller, int axis);
    public static native int HUX_GameControllerGetButton(long controller, int button);
    public static native boolean HUX_GameControllerRumble(long controller, int lowFrequency, int highFrequency,
            int durationMs);
    public static native boolean HUX_GameControllerRumbleTriggers(long controller, int left, int right, int durationMs);
    public static native boolean HUX_GameControllerHasSensor(long controller, int type);
    public static native int HUX_GameControllerSetSensorEnabled(long controller, int type, boolean enabled);
    public static native boolean HUX_GameControllerIsSensorEnabled(long controller, int type);
    public static native float HUX_GameControllerGetSensorDataRate(long controller, int type);
    /** Writes at most count values, never more than the array holds; 0 or -1. */
    public static native int HUX_GameControllerGetSensorData(long controller, int type, float[] values, int count);
}
