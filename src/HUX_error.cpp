/* Per-thread error text. */
#include "HUX_internal.h"

#include "HUX_error_c.h"

#include <atomic>
#include <stdlib.h>

#include "HUX_scoped.h"

namespace {

/* Stands in a thread's slot while its record is being made. */
void *const MAKING_MARKER = (void *)~(uintptr_t)0;

/* The slot id of the records, made once. */
std::atomic<HUX_TLSID> errbuf_id{0};
HUX_SpinLock errbuf_id_lock = 0;

/* Set on the thread that makes the slot id: a text that the making sets
   comes back here and must not wait for the lock it holds. Other threads
   wait for the id. */
__thread bool making_errbuf_id __attribute__((tls_model("initial-exec"))) = false;

/* Set while this thread makes its record: a text that the making itself
   sets (a slot table that cannot grow) is dropped. */
__thread bool making_record __attribute__((tls_model("initial-exec"))) = false;

/* This thread's record as its slot holds it, for the fast path; the record's
   destructor clears it. */
__thread HUX_ErrBuf *thread_errbuf __attribute__((tls_model("initial-exec"))) = nullptr;

/* Set while this thread echoes its error text to the log: a text that the
   logging sets (a failing call in the output function) is dropped, so it
   neither recurses nor replaces the text being reported. */
__thread bool logging_error __attribute__((tls_model("initial-exec"))) = false;

char static_text[128];
HUX_ErrBuf static_errbuf;
/* Keeps nothing: takes the texts that the making of a record sets about
   itself, so that they do not overwrite the static record's text. */
HUX_ErrBuf discard_errbuf;

HUX_TLSID GetErrBufID(void)
{
    HUX_TLSID id = errbuf_id.load(std::memory_order_acquire);
    if (HUX_likely(id) || making_errbuf_id) {
        return id;
    }
    const hux::SpinLockGuard lock(&errbuf_id_lock);
    id = errbuf_id.load(std::memory_order_relaxed);
    if (!id) {
        making_errbuf_id = true;
        id = HUX_TLSCreate();
        making_errbuf_id = false;
        errbuf_id.store(id, std::memory_order_release);
    }
    return id;
}

HUX_ErrBuf *MakeErrBuf(HUX_TLSID id)
{
    making_record = true;
    HUX_ErrBuf *buf = nullptr;
    /* The marker reserves the slot, so storing the record cannot fail. */
    if (HUX_TLSSet(id, MAKING_MARKER, nullptr) == 0) {
        /* The C library's own allocator: the record outlives a change of the
           allocation hooks. */
        buf = (HUX_ErrBuf *)realloc(nullptr, sizeof(*buf));
        if (buf) {
            HUX_zerop(buf);
            buf->realloc_func = realloc;
            buf->free_func = free;
            HUX_TLSSet(id, buf, HUX_FreeErrBuf);
            thread_errbuf = buf;
        } else {
            HUX_TLSSet(id, nullptr, nullptr);
        }
    }
    making_record = false;
    return buf ? buf : HUX_GetStaticErrBuf();
}

}  // namespace

HUX_INTERNAL HUX_ErrBuf *HUX_GetStaticErrBuf(void)
{
    static_errbuf.str = static_text;
    static_errbuf.len = sizeof(static_text);
    static_errbuf.realloc_func = nullptr;
    static_errbuf.free_func = nullptr;
    return &static_errbuf;
}

HUX_INTERNAL void HUX_FreeErrBuf(void *data)
{
    HUX_ErrBuf *buf = (HUX_ErrBuf *)data;
    if (buf == thread_errbuf) {
        thread_errbuf = nullptr;
    }
    if (buf->str) {
        buf->free_func(buf->str);
    }
    buf->free_func(buf);
}

HUX_INTERNAL HUX_ErrBuf *HUX_GetErrBuf(void)
{
    if (HUX_likely(thread_errbuf)) {
        return thread_errbuf;
    }
    const HUX_TLSID id = GetErrBufID();
    if (!id) {
        return HUX_GetStaticErrBuf();
    }
    void *value = HUX_TLSGet(id);
    if (HUX_likely(value && value != MAKING_MARKER)) {
        return (HUX_ErrBuf *)value;
    }
    if (value == MAKING_MARKER) {
        return HUX_GetStaticErrBuf();
    }
    if (making_record) {
        return &discard_errbuf; /* the marker itself could not be stored */
    }
    return MakeErrBuf(id);
}

int HUX_SetError(const char *fmt, ...)
{
    if (!fmt || HUX_unlikely(logging_error)) {
        return -1;
    }
    HUX_ErrBuf *buf = HUX_GetErrBuf();
    buf->error = 1;

    /* The text is made apart from the record first: an argument may point
       into the record's own text. A lone "%s", as the exported entry passes
       its finished text, is copied as it stands. */
    char local[256];
    const char *text = local;
    size_t need;  /* bytes of the whole text, terminator included */
    size_t avail; /* bytes of it at text */
    va_list ap;
    if (fmt[0] == '%' && fmt[1] == 's' && fmt[2] == '\0') {
        va_start(ap, fmt);
        text = va_arg(ap, const char *);
        va_end(ap);
        if (!text) {
            text = "(null)";
        }
        need = avail = HUX_strlen(text) + 1;
    } else {
        va_start(ap, fmt);
        const int n = HUX_vsnprintf(local, sizeof(local), fmt, ap);
        va_end(ap);
        if (n < 0) {
            return -1;
        }
        need = (size_t)n + 1;
        avail = need < sizeof(local) ? need : sizeof(local);
    }

    bool stored = false;
    if ((need > buf->len || need > avail) && buf->realloc_func) {
        /* A new buffer, never smaller than the old one. */
        const size_t size = need > buf->len ? need : buf->len;
        char *str = (char *)buf->realloc_func(nullptr, size);
        if (str) {
            if (need <= avail) {
                HUX_memcpy(str, text, need);
            } else {
                va_start(ap, fmt);
                HUX_vsnprintf(str, need, fmt, ap);
                va_end(ap);
            }
            if (buf->str) {
                buf->free_func(buf->str);
            }
            buf->str = str;
            buf->len = size;
            stored = true;
        }
    }
    if (!stored && buf->str) {
        /* Cut to the buffer when it cannot grow. */
        const size_t kept = (avail < buf->len ? avail : buf->len) - 1;
        HUX_memmove(buf->str, text, kept);
        buf->str[kept] = '\0';
    }

    if (buf->str) {
        logging_error = true;
        if (HUX_LogGetPriority(HUX_LOG_CATEGORY_ERROR) <= HUX_LOG_PRIORITY_DEBUG) {
            HUX_LogDebug(HUX_LOG_CATEGORY_ERROR, "%s", buf->str);
        }
        logging_error = false;
    }
    return -1;
}

const char *HUX_GetError(void)
{
    const HUX_ErrBuf *buf = HUX_GetErrBuf();
    return (buf->error && buf->str) ? buf->str : "";
}

char *HUX_GetErrorMsg(char *errstr, int maxlen)
{
    if (errstr && maxlen > 0) {
        HUX_strlcpy(errstr, HUX_GetError(), (size_t)maxlen);
    }
    return errstr;
}

void HUX_ClearError(void)
{
    HUX_GetErrBuf()->error = 0;
}

int HUX_Error(int code)
{
    static const char *const texts[] = {
        "Out of memory",
        "Error reading from datastream",
        "Error writing to datastream",
        "Error seeking in datastream",
        "That operation is not supported",
    };
    const unsigned index = (unsigned)code;
    return HUX_SetError(index < HUX_arraysize(texts) ? texts[index] : "Unknown HUX error");
}
