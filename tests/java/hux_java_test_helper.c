/* What the Java test needs beyond the natives: virtual joysticks whose
   callbacks record what reaches them, events with texts, the library's view
   of a hint and of its heap, and standard output captured around a call.
   Texts go in and out as byte arrays, so the test sees the library's bytes
   without the VM's conversions. */
#include <jni.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "HUX.h"
#include "org_zedoru_test_HUXTestHelper.h"

/* What the last rumble, trigger rumble and light requests asked for, and
   what the requests answer. */
enum { RUMBLE, RUMBLE_TRIGGERS, LED, REQUESTS };
/* Shared by all virtual joysticks, so a later request of the same kind overwrites an earlier one.
   -1 means that none has been recorded yet. */
static jint last_request[REQUESTS] = {-1, -1, -1};
/* 0 until setRequestResult changes it. */
static int request_result;

static int Rumble(void *userdata, uint16_t low, uint16_t high)
{
    (void)userdata;
    /* Packs both strengths into one jint: low 0x1234 and high 0x5678 give 0x12345678. The cast
       comes first because a uint16_t is promoted to int, where shifting 0x8000 or more by 16 would
       overflow. */
    last_request[RUMBLE] = (jint)(((uint32_t)low << 16) | high);
    return request_result;
}

static int RumbleTriggers(void *userdata, uint16_t left, uint16_t right)
{
    (void)userdata;
    last_request[RUMBLE_TRIGGERS] = (jint)(((uint32_t)left << 16) | right);
    return request_result;
}

static int SetLED(void *userdata, uint8_t red, uint8_t green, uint8_t blue)
{
    (void)userdata;
    /* Red 0x12, green 0x34 and blue 0x56 give 0x123456; 24 bits fit in an int without a cast. */
    last_request[LED] = (jint)((red << 16) | (green << 8) | blue);
    return request_result;
}

/* A NUL-terminated heap copy of a byte array, from HUX_malloc; NULL for a
   null array. */
static char *Bytes(JNIEnv *env, jbyteArray bytes)
{
    /* Null stays distinct from an empty array, which becomes "". The caller releases the copy with
       HUX_free. */
    if (!bytes) {
        return NULL;
    }
    jsize length = (*env)->GetArrayLength(env, bytes);
    char *text = HUX_malloc((size_t)length + 1);
    if (text) {
        (*env)->GetByteArrayRegion(env, bytes, 0, length, (jbyte *)text);
        text[length] = '\0';
    }
    return text;
}

static jbyteArray NewBytes(JNIEnv *env, const char *text, size_t length)
{
    /* On failure the VM has an exception pending, and the null is passed on to Java. The length is
       explicit, so the text needs no terminator. */
    jbyteArray bytes = (*env)->NewByteArray(env, (jsize)length);
    if (bytes) {
        (*env)->SetByteArrayRegion(env, bytes, 0, (jsize)length, (const jbyte *)text);
    }
    return bytes;
}

JNIEXPORT jint JNICALL Java_org_zedoru_test_HUXTestHelper_attachVirtual(JNIEnv *env, jclass cls, jint type, jint naxes,
                                                                        jint nbuttons, jint nhats, jbyteArray name)
{
    (void)cls;
    HUX_VirtualJoystickDesc desc;
    /* Leaves the callbacks and fields not set below at zero. */
    memset(&desc, 0, sizeof(desc));
    desc.version = HUX_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = (uint16_t)type;
    desc.naxes = (uint16_t)naxes;
    desc.nbuttons = (uint16_t)nbuttons;
    desc.nhats = (uint16_t)nhats;
    desc.Rumble = Rumble;
    desc.RumbleTriggers = RumbleTriggers;
    desc.SetLED = SetLED;
    char *text = Bytes(env, name);
    desc.name = text;
    int index = HUX_JoystickAttachVirtualEx(&desc);
    /* The name is released whether or not the attach succeeded. */
    HUX_free(text);
    return index;
}

JNIEXPORT jint JNICALL Java_org_zedoru_test_HUXTestHelper_setVirtualAxis(JNIEnv *env, jclass cls, jlong joystick,
                                                                         jint axis, jint value)
{
    (void)env;
    (void)cls;
    /* The jlong carries the native pointer; intptr_t brings it to pointer width first. The value
       is cut to 16 bits, so 40000 arrives as -25536, and tests should stay within -32768 to 32767. */
    return HUX_JoystickSetVirtualAxis((HUX_Joystick *)(intptr_t)joystick, axis, (int16_t)value);
}

JNIEXPORT jint JNICALL Java_org_zedoru_test_HUXTestHelper_setVirtualButton(JNIEnv *env, jclass cls, jlong joystick,
                                                                           jint button, jint value)
{
    (void)env;
    (void)cls;
    return HUX_JoystickSetVirtualButton((HUX_Joystick *)(intptr_t)joystick, button, (uint8_t)value);
}

JNIEXPORT jint JNICALL Java_org_zedoru_test_HUXTestHelper_setVirtualHat(JNIEnv *env, jclass cls, jlong joystick,
                                                                        jint hat, jint value)
{
    (void)env;
    (void)cls;
    return HUX_JoystickSetVirtualHat((HUX_Joystick *)(intptr_t)joystick, hat, (uint8_t)value);
}

JNIEXPORT void JNICALL Java_org_zedoru_test_HUXTestHelper_setRequestResult(JNIEnv *env, jclass cls, jint result)
{
    (void)env;
    (void)cls;
    /* Applies to later requests of all three kinds, on every virtual joystick. */
    request_result = result;
}

JNIEXPORT jint JNICALL Java_org_zedoru_test_HUXTestHelper_lastRequest(JNIEnv *env, jclass cls, jint request)
{
    (void)env;
    (void)cls;
    /* The index follows the enum: 0 for rumble, 1 for trigger rumble, 2 for the light. The Java
       side must use the same order. */
    return request >= 0 && request < REQUESTS ? last_request[request] : -1;
}

JNIEXPORT jint JNICALL Java_org_zedoru_test_HUXTestHelper_pushQuit(JNIEnv *env, jclass cls)
{
    (void)env;
    (void)cls;
    HUX_Event event;
    memset(&event, 0, sizeof(event));
    event.type = HUX_QUIT;
    return HUX_PushEvent(&event);
}

/* A drop or extended text-editing event; the queue owns its text. */
JNIEXPORT jint JNICALL Java_org_zedoru_test_HUXTestHelper_pushText(JNIEnv *env, jclass cls, jint type, jbyteArray bytes)
{
    (void)cls;
    HUX_Event event;
    memset(&event, 0, sizeof(event));
    event.type = (uint32_t)type;
    char *text = Bytes(env, bytes);
    /* The text pointer sits in a different member for each kind of event. Any type other than
       HUX_TEXTEDITING_EXT is treated as a drop. */
    if (type == HUX_TEXTEDITING_EXT) {
        event.texteditingext.text = text;
    } else {
        event.drop.file = text;
    }
    int result = HUX_PushEvent(&event);
    /* Only a positive result means that the event was queued. Otherwise the text still belongs to
       this function and would leak. */
    if (result <= 0) {
        HUX_free(text);
    }
    return result;
}

JNIEXPORT jbyteArray JNICALL Java_org_zedoru_test_HUXTestHelper_getHint(JNIEnv *env, jclass cls, jstring name)
{
    (void)cls;
    const char *pinned = (*env)->GetStringUTFChars(env, name, NULL);
    if (!pinned) {
        return NULL;
    }
    const char *value = HUX_GetHint(pinned);
    (*env)->ReleaseStringUTFChars(env, name, pinned);
    /* An unset hint gives null, an empty one an empty array. */
    return value ? NewBytes(env, value, strlen(value)) : NULL;
}

JNIEXPORT jint JNICALL Java_org_zedoru_test_HUXTestHelper_numAllocations(JNIEnv *env, jclass cls)
{
    (void)env;
    (void)cls;
    return HUX_GetNumAllocations();
}

/* Standard output goes to a scratch file between the two calls. */
static int saved_stdout = -1;
/* Non-null only while a capture is running; endCapture relies on this to return null when none was
   started. */
static FILE *capture;

JNIEXPORT jboolean JNICALL Java_org_zedoru_test_HUXTestHelper_startCapture(JNIEnv *env, jclass cls)
{
    (void)env;
    (void)cls;
    /* Text already buffered must reach the real output before the descriptor changes, or it would
       end up in the capture. */
    fflush(stdout);
    capture = tmpfile();
    if (!capture) {
        return JNI_FALSE;
    }
    /* Keeps the original output under another descriptor, so that endCapture can put it back. */
    saved_stdout = dup(STDOUT_FILENO);
    if (saved_stdout < 0 || dup2(fileno(capture), STDOUT_FILENO) < 0) {
        fclose(capture);
        capture = NULL;
        return JNI_FALSE;
    }
    return JNI_TRUE;
}

JNIEXPORT jbyteArray JNICALL Java_org_zedoru_test_HUXTestHelper_endCapture(JNIEnv *env, jclass cls)
{
    (void)cls;
    if (!capture) {
        return NULL;
    }
    /* The flush must come before the descriptor is restored, or the last captured text would go to
       the real output. */
    fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    /* The redirected descriptor shares its file offset with capture, so the position is the number
       of bytes written. It has to be read before the rewind. */
    long length = ftell(capture);
    /* At least one byte, since malloc(0) may return NULL even when nothing is wrong. */
    char *text = malloc(length > 0 ? (size_t)length : 1);
    rewind(capture);
    size_t got = text ? fread(text, 1, (size_t)length, capture) : 0;
    fclose(capture);
    capture = NULL;
    /* The text is not terminated; got gives its length. If the allocation failed, got is 0 and the
       result is an empty array. */
    jbyteArray bytes = NewBytes(env, text ? text : "", got);
    free(text);
    return bytes;
}
