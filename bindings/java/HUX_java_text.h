/* Texts between Java and the library. The library speaks standard UTF-8;
   the Java VM's string functions speak its modified UTF-8, which writes a
   character beyond U+FFFF as two 3-byte surrogates and U+0000 as C0 80. */
#ifndef HUX_java_text_h_
#define HUX_java_text_h_

#include <jni.h>
#include <stddef.h>

/* Rewrite a NUL-terminated text into out (NUL-terminated; null to only
   measure) and give its length; *changed tells whether it differs from the
   input. Standard to modified: characters beyond U+FFFF become surrogate
   pairs, every longest ill-formed start of a sequence one U+FFFD. Modified
   to standard: surrogate pairs become 4-byte sequences, a lone surrogate
   U+FFFD, and the text ends at an encoded U+0000. The output of the second
   is never longer than its input. */
size_t HUX_UTF8ToModifiedUTF8(const char *in, char *out, bool *changed);
size_t HUX_ModifiedUTF8ToUTF8(const char *in, char *out, bool *changed);

/* A String argument pinned for the length of one call. */
struct HUX_JavaText {
    jstring string;
    const char *pinned; /* modified UTF-8, from GetStringUTFChars */
    const char *text;   /* standard UTF-8: the pinned bytes or a copy */
    char *heap;         /* the copy when it did not fit in small */
    char small[128];
};

/* Pins the string and gives its standard UTF-8 text in text->text; false
   for a null string, one the VM cannot pin, or no memory for the copy. */
bool HUX_PinJavaText(JNIEnv *env, jstring string, HUX_JavaText *text);
void HUX_ReleaseJavaText(JNIEnv *env, HUX_JavaText *text);

/* A new Java string of a library text; null for NULL. */
jstring HUX_NewJavaString(JNIEnv *env, const char *text);

#endif
