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

    static final int RUMBLE = 0;
    static final int RUMBLE_TRIGGERS = 1;
    static final int LED = 2;

    /** What the rumble and light callbacks answer from now on. */
    static native void setRequestResult(int result);
    /**
     * What the last request of a kind asked for, or -1: two 16-bit strengths
     * as high and low half, or a colour as 0xRRGGBB.
     */
    static native int lastRequest(int request);

    static native int pushQuit();
    /** A drop or extended text-editing event carrying a heap copy of the text. */
    static native int pushText(int type, byte[] text);

    static native byte[] getHint(String name);
    static native int numAllocations();

    /** Standard output of the process between the two calls. */
    static native boolean startCapture();
    static native byte[] endCapture();
}
