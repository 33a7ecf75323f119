package org.zedoru.test;

/** The test's own natives (libhux_java_test_helper.so); texts are the library's bytes. */
final class HUXTestHelper {
    static {
        System.loadLibrary("hux_java_test_helper");
    }

    private HUXTestHelper() {
    }

    /** A virtual joystick whose motor and light requests are recorded; its device index or -1. */
    static native int attachVirtual(int type, int naxes, int nbuttons, int nhats, byte[] name);
    static native int setVirtualAxis(long joystick, int axis, int value);
    static native int setVirtualButton(long joystick, int button, int value);
    static native int setVirtualHat(long joystick, int hat, int value);

    /** What the motor and light callbacks answer from now on. */
    static native void setMotorResult(int result);
    /** The last request: the two 16-bit strengths as high and low half, or -1. */
    static native int lastMotors();
    static native int lastTriggerMotors();
    /** The last colour as 0xRRGGBB, or -1. */
    static native int lastLED();

    static native int pushQuit();
    /** A drop or extended text-editing event carrying a heap copy of the text. */
    static native int pushText(int type, byte[] text);

    static native byte[] getHint(String name);
    static native int numAllocations();

    /** Standard output of the process between the two calls. */
    static native boolean startCapture();
    static native byte[] endCapture();
}
