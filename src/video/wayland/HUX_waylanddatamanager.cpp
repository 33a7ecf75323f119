/* Clipboard, primary selection and drops on Wayland: the offers the
   compositor makes, the sources this process offers, and the pipes the data
   moves through. The clipboard and the primary selection share one set of
   records; a flag tells which protocol a record speaks. */
#include "HUX_internal.h"

#include "HUX_waylandevents.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "HUX_scoped.h"
#include "core/unix/HUX_poll.h"
#include "events/HUX_events_c.h"
#include "video/HUX_uri_c.h"

namespace {

// Moves text and dropped files between this process and other Wayland clients. Inwards, the
// compositor announces an offer, NewOffer records it, its types arrive, a selection or drag event
// takes it up, and ReceiveOffer reads the data from a pipe. Outwards, SetText fills a source,
// SetSelection makes it the selection, and SourceSend writes its content whenever a peer asks. A
// SelectionDevice ties these together: it lists the offers until nothing holds them, owns the
// current source, and keeps the input serial without which a selection is not yet announced.
constexpr const char *TEXT_MIME = "text/plain;charset=utf-8";
// The one type a drag is accepted for, and the one HandleDeviceDrop reads.
constexpr const char *FILE_MIME = "text/uri-list";

/* Every wait for the peer of a pipe; a longer silence ends the transfer. */
constexpr int PIPE_TIMEOUT_MS = 1000;
/* The whole of one transfer, either way: a peer that trickles its bytes
   ends there. */
constexpr int TRANSFER_TIMEOUT_MS = 5000;
// The most one read or write moves. On Linux this equals PIPE_BUF, an amount that a pipe reported
// as writable takes without blocking.
constexpr int PIPE_CHUNK = 4096;
/* The most a peer may send; a source that never stops ends there. */
constexpr unsigned PIPE_MAX_BYTES = 64u << 20;
/* The most types an offer keeps besides those read here; a compositor may
   name types without end. */
constexpr size_t MAX_OFFER_TYPES = 128;

// The node owns its name and its content, and FreeMimeList releases both. The content is raw bytes
// with no terminator counted or stored.
struct MimeData {
    char *mime;
    void *content; /* NULL in an offer's list, which only names types */
    size_t content_length;
    struct wl_list link;
};

struct SelectionDevice;

// Owned by the device's list of offers and also the user data of its proxy. It lives until
// SweepOffers finds that neither the selection nor the drag points to it.
struct SelectionOffer {
    void *proxy; /* wl_data_offer or zwp_primary_selection_offer_v1 */
    struct wl_list mime_types;
    // Equals the length of mime_types, so that AddOfferType can test the limit without walking the
    // list.
    size_t mime_count;
    struct SelectionDevice *device;
    struct wl_list link; /* in the device's offers */
};

// Something this process offers to others. It is the user data of its proxy and ends when the
// compositor cancels it, when SetSelection replaces it, or when ClearSelection withdraws it.
struct SelectionSource {
    void *proxy; /* wl_data_source or zwp_primary_selection_source_v1 */
    struct wl_list mime_types;
    struct SelectionDevice *device; /* while it is the device's selection */
    HUX_bool primary;
};

// One per protocol for the seat. dnd_offer and clip_offer only point into the offers list, so they
// have to be changed before SweepOffers runs; own_source is owned.
struct SelectionDevice {
    HUX_bool primary;
    void *proxy; /* wl_data_device or zwp_primary_selection_device_v1 */
    Wayland_VideoData *video_data;
    uint32_t dnd_serial;
    SelectionOffer *dnd_offer;
    SelectionOffer *clip_offer; /* may be the dnd_offer too */
    uint32_t last_serial;       /* 0 until an input event gave one */
    SelectionSource *own_source;
    struct wl_list offers; /* every offer made and not destroyed, taken up or not */
};

}  // namespace

// These two add no members: they give the input's fields types of their own, while the functions
// below work on the shared base for both protocols.
struct Wayland_DataDevice : SelectionDevice { };
struct Wayland_PrimarySelectionDevice : SelectionDevice { };

namespace {

/* The error texts of each kind: clipboard first, then primary selection. */
struct SelectionTexts {
    const char *create_source;
    const char *invalid_source;
    const char *invalid_device;
    const char *no_device;
};
// Indexed by the primary flag itself, which therefore has to be exactly 0 or 1.
constexpr SelectionTexts SELECTION_TEXTS[2] = {
    {"Wayland unable to create data source", "Invalid data source", "Invalid Data Device",
     "Data device not initialized"},
    {"Wayland unable to create primary selection source", "Invalid primary selection source",
     "Invalid Primary Selection Device", "Primary selection device not initialized"},
};

// Read in both directions: SetSelection offers the left name along with the right one, and
// ConvertMimeType turns a request for the left name back into the right one. One stored text thus
// answers to five names.
constexpr const char *MIME_CONVERSION_LIST[4][2] = {
    {"text/plain", TEXT_MIME},
    {"TEXT", TEXT_MIME},
    {"UTF8_STRING", TEXT_MIME},
    {"STRING", TEXT_MIME},
};

/* ---- MIME lists ------------------------------------------------------------- */

MimeData *FindMime(struct wl_list *list, const char *mime)
{
    // A separate result is needed because, after a full pass, the loop variable points at the list
    // head and not at an item. The comparison is exact, case included.
    MimeData *found = nullptr;
    MimeData *item;
    wl_list_for_each(item, list, link)
    {
        if (HUX_strcmp(item->mime, mime) == 0) {
            found = item;
            break;
        }
    }
    return found;
}

// Adds a type, or gives one that is already listed new content. Without a buffer, or with length
// 0, only the name is recorded and existing content stays. The content is copied before the list
// is touched, so running out of memory changes nothing: "abc" with length 3 is kept as three
// bytes.
int AddMime(struct wl_list *list, const char *mime, const void *buffer, size_t length)
{
    hux::HeapPtr<char[]> copy;
    if (buffer && length > 0) {
        copy.reset((char *)HUX_malloc(length));
        if (!copy) {
            return HUX_OutOfMemory();
        }
        HUX_memcpy(copy.get(), buffer, length);
    }
    MimeData *node = FindMime(list, mime);
    if (!node) {
        hux::HeapPtr<MimeData> created((MimeData *)HUX_calloc(1, sizeof(MimeData)));
        if (!created) {
            return HUX_OutOfMemory();
        }
        /* Only a node with its name joins the list. */
        created->mime = HUX_strdup(mime);
        if (!created->mime) {
            return HUX_OutOfMemory();
        }
        // From here the list owns the node, and FreeMimeList is what frees it.
        node = created.release();
        wl_list_insert(list, &node->link);
    }
    if (copy) {
        // Frees the content of a type that was already listed; in a new node this is null from the
        // calloc.
        HUX_free(node->content);
        node->content = copy.release();
        node->content_length = length;
    }
    return 0;
}

// Needs the safe loop, as each node is freed while the list is walked. The head is initialised
// again at the end, so the list can be filled or freed once more.
void FreeMimeList(struct wl_list *list)
{
    MimeData *item, *next;
    wl_list_for_each_safe(item, next, list, link)
    {
        HUX_free(item->content);
        HUX_free(item->mime);
        HUX_free(item);
    }
    wl_list_init(list);
}

// "UTF8_STRING" gives TEXT_MIME, while "image/png" comes back as it is. The result points into the
// table or is the argument itself, so there is nothing to free.
const char *ConvertMimeType(const char *mime)
{
    for (const auto &pair : MIME_CONVERSION_LIST) {
        if (HUX_strcmp(mime, pair[0]) == 0) {
            return pair[1];
        }
    }
    return mime;
}

/* ---- pipes ------------------------------------------------------------------ */

/* The end of a transfer that starts now, on the tick clock. */
uint64_t TransferDeadline(void)
{
    // Taken once per transfer and passed to every wait, so that many short waits cannot add up
    // past it. A start at tick 10000 gives 15000.
    return HUX_GetTicks64() + TRANSFER_TIMEOUT_MS;
}

/* Waits until the pipe is ready for the direction: 1, or -1 with the error
   set when the peer stays silent, the wait fails or the transfer's deadline
   has passed (looked at when the wait ends, as the peer's bytes are). */
int WaitForPipe(int fd, int direction, uint64_t deadline)
{
    const uint64_t now = HUX_GetTicks64();
    // With a deadline of 15000, a wait at 12000 gets the full 1000 ms, one at 14700 gets 300, and
    // one at or after 15000 gets 0 and ends in the deadline error below.
    const int wait = now < deadline ? (int)std::min<uint64_t>(deadline - now, PIPE_TIMEOUT_MS) : 0;
    const int ready = HUX_IOReady(fd, direction, wait);
    /* A wait cut short by the deadline that ends without the peer ends at it. */
    if (HUX_GetTicks64() >= deadline || (ready == 0 && wait < PIPE_TIMEOUT_MS)) {
        return HUX_SetError("Transfer took longer than %d ms", TRANSFER_TIMEOUT_MS);
    }
    // Reached only after a full PIPE_TIMEOUT_MS of silence with the deadline still ahead; a
    // shortened wait has already returned above.
    if (ready == 0) {
        return HUX_SetError("Pipe timeout");
    }
    if (ready < 0) {
        return HUX_SetError("Pipe select error");
    }
    return 1;
}

/* Bytes written, 0 when everything was, -1 on error. */
ssize_t WritePipe(int fd, const void *buffer, size_t total_length, size_t *pos, uint64_t deadline)
{
    // The caller repeats this until the result is no longer positive; pos carries the progress
    // from one call to the next.
    if (WaitForPipe(fd, HUX_IOR_WRITE, deadline) < 0) {
        return -1;
    }
    // Ends the caller's loop after the last piece. When each write is taken whole, 5000 bytes go
    // as 4096, then 904, and the third call returns 0.
    if (total_length <= *pos) {
        return 0;
    }
    /* A reader that went away raises no SIGPIPE in the process. */
    sigset_t sig_set, old_sig_set;
    sigemptyset(&sig_set);
    sigaddset(&sig_set, SIGPIPE);
    // Blocked for this thread only and only around the write; a broken pipe then shows as -1 from
    // write, which ends the transfer.
    pthread_sigmask(SIG_BLOCK, &sig_set, &old_sig_set);
    const size_t length = std::min(total_length - *pos, (size_t)PIPE_CHUNK);
    const ssize_t bytes_written = write(fd, (const char *)buffer + *pos, length);
    // A pipe may take less than it was given, so the position moves by what was really written.
    if (bytes_written > 0) {
        *pos += (size_t)bytes_written;
    }
    const struct timespec zerotime = {0, 0};
    // Takes a SIGPIPE the write may have left pending, without waiting when there is none. It has
    // to come before the old mask returns, or the signal would be delivered at that moment.
    sigtimedwait(&sig_set, nullptr, &zerotime);
    pthread_sigmask(SIG_SETMASK, &old_sig_set, nullptr);
    return bytes_written;
}

/* What a pipe delivered so far; capacity grows by doubling. */
struct PipeData {
    char *bytes;
    // length leaves out the terminator, while capacity includes the room for it.
    size_t length, capacity;
};

/* Bytes read and appended, with a 0 after them when asked; 0 at the end,
   -1 on error. */
ssize_t ReadPipe(int fd, PipeData *in, HUX_bool null_terminate, uint64_t deadline)
{
    // On every failure the bytes gathered so far stay in the PipeData, and freeing them is up to
    // the caller.
    if (WaitForPipe(fd, HUX_IOR_READ, deadline) < 0) {
        return -1;
    }
    char temp[PIPE_CHUNK];
    const ssize_t bytes_read = read(fd, temp, sizeof(temp));
    // 0 means that every write end is closed and the data is complete; a negative result is passed
    // on as an error.
    if (bytes_read <= 0) {
        return bytes_read;
    }
    // Written as a subtraction so that it cannot overflow: length never exceeds PIPE_MAX_BYTES,
    // because this test comes before every append.
    if ((size_t)bytes_read > PIPE_MAX_BYTES - in->length) {
        return HUX_SetError("Offered data exceeds %u bytes", PIPE_MAX_BYTES);
    }
    const size_t needed = in->length + (size_t)bytes_read + (null_terminate ? 1 : 0);
    if (needed > in->capacity) {
        // With a terminator and chunks of 4096 bytes, the first needs 4097 and gets just that, the
        // second needs 8193 and gets 2 * 4097 = 8194, and the third gets 16388. Doubling stops at
        // the limit plus one byte, which is room for the terminator.
        const size_t capacity = std::max(needed, std::min(2 * in->capacity, (size_t)PIPE_MAX_BYTES + 1));
        // Kept apart from in->bytes, since a failed realloc leaves the old block alive and the
        // caller still has to free it.
        char *grown = (char *)HUX_realloc(in->bytes, capacity);
        if (!grown) {
            return HUX_OutOfMemory();
        }
        in->bytes = grown;
        in->capacity = capacity;
    }
    HUX_memcpy(in->bytes + in->length, temp, (size_t)bytes_read);
    in->length += (size_t)bytes_read;
    // Written after each chunk and overwritten by the next, as length does not count it.
    if (null_terminate) {
        in->bytes[in->length] = '\0';
    }
    return bytes_read;
}

/* ---- sources ---------------------------------------------------------------- */

void SourceSend(SelectionSource *source, const char *mime_type, int fd)
{
    // A peer may ask for one of the names from the conversion list, while the content is stored
    // only under TEXT_MIME.
    MimeData *data = FindMime(&source->mime_types, ConvertMimeType(mime_type));
    if (!data || !data->content) {
        HUX_SetError("Invalid mime type");
        // The descriptor belongs to this process once the event delivers it, so it is closed on
        // this path too.
        close(fd);
        return;
    }
    size_t written = 0;
    const uint64_t deadline = TransferDeadline();
    // Runs inside event dispatch, so a slow reader holds that up, at most until the deadline. An
    // error ends the loop just as completion does.
    while (WritePipe(fd, data->content, data->content_length, &written, deadline) > 0) { }
    // The close tells the reader that the data has ended.
    close(fd);
}

// Accepts null. The proxy is destroyed before the record, because the record is the user data its
// listener would receive.
void DestroySource(SelectionSource *source)
{
    if (!source) {
        return;
    }
    // Only the current source clears the device's pointer. One that was never taken up has no
    // device and must leave the present selection alone.
    if (source->device && source->device->own_source == source) {
        source->device->own_source = nullptr;
    }
    if (source->primary) {
        zwp_primary_selection_source_v1_destroy((struct zwp_primary_selection_source_v1 *)source->proxy);
    } else {
        wl_data_source_destroy((struct wl_data_source *)source->proxy);
    }
    FreeMimeList(&source->mime_types);
    HUX_free(source);
}

void HandleSourceTarget(void *, struct wl_data_source *, const char *) { }

void HandleSourceSend(void *data, struct wl_data_source *, const char *mime_type, int32_t fd)
{
    SourceSend((SelectionSource *)data, mime_type, fd);
}

// The compositor has dropped this source, for instance because another client took the selection.
// With own_source cleared by DestroySource, GetText turns to the compositor's offer again.
void HandleSourceCancelled(void *data, struct wl_data_source *)
{
    DestroySource((SelectionSource *)data);
}

void HandleSourceDropPerformed(void *, struct wl_data_source *) { }

void HandleSourceDropFinished(void *, struct wl_data_source *) { }

void HandleSourceAction(void *, struct wl_data_source *, uint32_t) { }

// The order is that of the protocol's events. The empty handlers are needed: libwayland aborts
// when an event arrives for a listener slot that is null.
constexpr struct wl_data_source_listener DATA_SOURCE_LISTENER = {
    HandleSourceTarget,        HandleSourceSend,         HandleSourceCancelled,
    HandleSourceDropPerformed, HandleSourceDropFinished, HandleSourceAction,
};

void HandlePrimarySourceSend(void *data, struct zwp_primary_selection_source_v1 *, const char *mime_type, int32_t fd)
{
    SourceSend((SelectionSource *)data, mime_type, fd);
}

void HandlePrimarySourceCancelled(void *data, struct zwp_primary_selection_source_v1 *)
{
    DestroySource((SelectionSource *)data);
}

constexpr struct zwp_primary_selection_source_v1_listener PRIMARY_SELECTION_SOURCE_LISTENER = {
    HandlePrimarySourceSend,
    HandlePrimarySourceCancelled,
};

// The caller owns the result until SetSelection succeeds. Returns null with the error set when the
// compositor has no manager for this protocol or memory runs out.
SelectionSource *CreateSource(SelectionDevice *device)
{
    Wayland_VideoData *d = device->video_data;
    void *proxy = nullptr;
    if (device->primary) {
        if (d->primary_selection_device_manager) {
            proxy = zwp_primary_selection_device_manager_v1_create_source(d->primary_selection_device_manager);
        }
    } else if (d->data_device_manager) {
        proxy = wl_data_device_manager_create_data_source(d->data_device_manager);
    }
    if (!proxy) {
        HUX_SetError("%s", SELECTION_TEXTS[device->primary].create_source);
        return nullptr;
    }
    SelectionSource *source = (SelectionSource *)HUX_calloc(1, sizeof(*source));
    if (!source) {
        HUX_OutOfMemory();
        // No record holds the proxy yet, so it has to be destroyed here, by the call of its own
        // protocol.
        if (device->primary) {
            zwp_primary_selection_source_v1_destroy((struct zwp_primary_selection_source_v1 *)proxy);
        } else {
            wl_data_source_destroy((struct wl_data_source *)proxy);
        }
        return nullptr;
    }
    source->proxy = proxy;
    source->primary = device->primary;
    // The list is made valid before the listener is attached, since a handler searches or frees
    // it.
    wl_list_init(&source->mime_types);
    if (device->primary) {
        zwp_primary_selection_source_v1_add_listener((struct zwp_primary_selection_source_v1 *)proxy,
                                                     &PRIMARY_SELECTION_SOURCE_LISTENER, source);
    } else {
        wl_data_source_add_listener((struct wl_data_source *)proxy, &DATA_SOURCE_LISTENER, source);
    }
    return source;
}

/* ---- offers ----------------------------------------------------------------- */

void DestroyOffer(SelectionOffer *offer)
{
    if (!offer) {
        return;
    }
    // The two protocols have separate proxy types, and the device's flag tells which one the
    // untyped pointer holds.
    if (offer->device->primary) {
        zwp_primary_selection_offer_v1_destroy((struct zwp_primary_selection_offer_v1 *)offer->proxy);
    } else {
        wl_data_offer_destroy((struct wl_data_offer *)offer->proxy);
    }
    // Unlinks the offer from the device but leaves clip_offer and dnd_offer as they are;
    // SweepOffers calls this only for an offer that neither of them names.
    wl_list_remove(&offer->link);
    FreeMimeList(&offer->mime_types);
    HUX_free(offer);
}

/* Offers that neither the selection nor the drag holds go: one that was
   not taken up right after it was announced never will be. */
void SweepOffers(SelectionDevice *device)
{
    SelectionOffer *offer, *next;
    // DestroyOffer frees the current node, so the next one has to be fetched beforehand.
    wl_list_for_each_safe(offer, next, &device->offers, link)
    {
        if (offer != device->clip_offer && offer != device->dnd_offer) {
            DestroyOffer(offer);
        }
    }
}

HUX_bool OfferHasMime(SelectionOffer *offer, const char *mime)
{
    // No offer counts as an offer without the type, so callers need not test for null.
    return offer && FindMime(&offer->mime_types, mime) != nullptr;
}

/* The offer's data of the type; NULL when nothing arrived whole. */
void *ReceiveOffer(SelectionOffer *offer, size_t *length, const char *mime, HUX_bool null_terminate)
{
    *length = 0;
    if (!offer) {
        HUX_SetError("Invalid data offer");
        return nullptr;
    }
    if (!offer->device) {
        HUX_SetError("Data device not initialized");
        return nullptr;
    }
    int pipefd[2];
    // O_CLOEXEC matters for the end of the data: a child process that inherited the write end
    // would keep the pipe open. O_NONBLOCK leaves the waiting to WaitForPipe, where it is bounded.
    if (pipe2(pipefd, O_CLOEXEC | O_NONBLOCK) == -1) {
        HUX_SetError("Could not read pipe");
        return nullptr;
    }
    const uint64_t deadline = TransferDeadline();
    if (offer->device->primary) {
        zwp_primary_selection_offer_v1_receive((struct zwp_primary_selection_offer_v1 *)offer->proxy, mime, pipefd[1]);
    } else {
        wl_data_offer_receive((struct wl_data_offer *)offer->proxy, mime, pipefd[1]);
    }
    // The request only sits in libwayland's buffer until it is flushed; without this the peer
    // would not hear of it while the loop below waits.
    wl_display_flush(offer->device->video_data->display);
    // Our own write end has to close, or the read would never see the end of the data. The request
    // carries its own duplicate of the descriptor.
    close(pipefd[1]);

    PipeData in = {nullptr, 0, 0};
    ssize_t result;
    while ((result = ReadPipe(pipefd[0], &in, null_terminate, deadline)) > 0) { }
    close(pipefd[0]);
    if (result < 0) {
        /* A cut text is no text. */
        HUX_free(in.bytes);
        return nullptr;
    }
    *length = in.length;
    // The caller frees this. It is null with length 0 when the peer closed the pipe without
    // sending a byte.
    return in.bytes;
}

/* Past MAX_OFFER_TYPES only the types read here are kept. */
void AddOfferType(SelectionOffer *offer, const char *mime)
{
    // Skipping duplicates keeps mime_count right and the list bounded: with 128 types kept,
    // "image/png" is dropped, while the text and file types can still join once each, so 130 is
    // the most.
    if (FindMime(&offer->mime_types, mime) ||
        (offer->mime_count >= MAX_OFFER_TYPES && HUX_strcmp(mime, TEXT_MIME) != 0 &&
         HUX_strcmp(mime, FILE_MIME) != 0)) {
        return;
    }
    if (AddMime(&offer->mime_types, mime, nullptr, 0) == 0) {
        offer->mime_count++;
    }
}

void HandleOfferType(void *data, struct wl_data_offer *, const char *mime_type)
{
    AddOfferType((SelectionOffer *)data, mime_type);
}

void HandleOfferSourceActions(void *, struct wl_data_offer *, uint32_t) { }

void HandleOfferAction(void *, struct wl_data_offer *, uint32_t) { }

constexpr struct wl_data_offer_listener DATA_OFFER_LISTENER = {
    HandleOfferType,
    HandleOfferSourceActions,
    HandleOfferAction,
};

void HandlePrimaryOfferType(void *data, struct zwp_primary_selection_offer_v1 *, const char *mime_type)
{
    AddOfferType((SelectionOffer *)data, mime_type);
}

constexpr struct zwp_primary_selection_offer_v1_listener PRIMARY_SELECTION_OFFER_LISTENER = {
    HandlePrimaryOfferType,
};

SelectionOffer *NewOffer(SelectionDevice *device, void *proxy)
{
    /* An offer is taken up right after it is announced or never: those
       before it that neither the selection nor the drag holds go now, so
       that a compositor announcing without end keeps no more. */
    SweepOffers(device);
    SelectionOffer *offer = hux::HeapObject<SelectionOffer>();
    // The proxy then stays without a record, and OfferRecord destroys it when a later event names
    // it.
    if (!offer) {
        return nullptr;
    }
    offer->proxy = proxy;
    offer->device = device;
    wl_list_init(&offer->mime_types);
    // From here the device owns the record, though neither clip_offer nor dnd_offer points to it
    // yet; the next sweep removes it unless an event takes it up first.
    wl_list_insert(&device->offers, &offer->link);
    return offer;
}

/* The record of an offer the compositor names; an offer that got none when
   it came (no memory then) goes here, as the event that names it is the
   last one about it. */
SelectionOffer *OfferRecord(void *proxy, void *record, void (*destroy)(void *))
{
    // The record is the user data that was set along with the listener. A null proxy comes with a
    // null record and passes through as no offer.
    if (proxy && !record) {
        destroy(proxy);
    }
    return (SelectionOffer *)record;
}

// This and the next function give the two typed destroy calls one signature, so that OfferRecord
// can take either.
void DestroyDataOffer(void *proxy)
{
    wl_data_offer_destroy((struct wl_data_offer *)proxy);
}

void DestroyPrimarySelectionOffer(void *proxy)
{
    zwp_primary_selection_offer_v1_destroy((struct zwp_primary_selection_offer_v1 *)proxy);
}

/* The selection offer changed: the old one goes unless the drag holds it,
   and the clipboard is announced as updated even when nothing changed. */
void SetSelectionOffer(SelectionDevice *device, SelectionOffer *offer)
{
    // Set before the sweep, so that the new offer is kept and the old one is no longer held. Null
    // stands for a selection that is now empty.
    device->clip_offer = offer;
    SweepOffers(device);
    HUX_SendClipboardUpdate();
}

/* ---- the selection ---------------------------------------------------------- */

void SendSetSelection(SelectionDevice *device, SelectionSource *source, uint32_t serial)
{
    // A null source withdraws the selection. The serial ties the request to an input event, which
    // a compositor can demand before it honours the request.
    if (device->primary) {
        zwp_primary_selection_device_v1_set_selection(
            (struct zwp_primary_selection_device_v1 *)device->proxy,
            source ? (struct zwp_primary_selection_source_v1 *)source->proxy : nullptr, serial);
    } else {
        wl_data_device_set_selection((struct wl_data_device *)device->proxy,
                                     source ? (struct wl_data_source *)source->proxy : nullptr, serial);
    }
}

// Withdraws only what this process offers: when another client owns the selection, own_source is
// null and nothing is sent.
int ClearSelection(SelectionDevice *device)
{
    if (!device || !device->proxy) {
        // Without a device there is no flag to read, so the clipboard's text is used.
        return HUX_SetError("%s", SELECTION_TEXTS[device ? device->primary : 0].invalid_device);
    }
    if (device->own_source) {
        SendSetSelection(device, nullptr, 0);
        DestroySource(device->own_source);
        device->own_source = nullptr;
    }
    return 0;
}

void SourceOffer(SelectionSource *source, const char *mime)
{
    if (source->primary) {
        zwp_primary_selection_source_v1_offer((struct zwp_primary_selection_source_v1 *)source->proxy, mime);
    } else {
        wl_data_source_offer((struct wl_data_source *)source->proxy, mime);
    }
}

// On success the device owns the source; on failure it still belongs to the caller, which has to
// destroy it, as SetText does.
int SetSelection(SelectionDevice *device, SelectionSource *source)
{
    if (!device) {
        return HUX_SetError("%s", SELECTION_TEXTS[source ? source->primary : 0].invalid_device);
    }
    if (!source) {
        return HUX_SetError("Invalid source");
    }
    size_t count = 0;
    MimeData *item;
    wl_list_for_each(item, &source->mime_types, link)
    {
        // The types are named before the source becomes the selection, so that other clients get
        // the whole list. A source holding TEXT_MIME goes out under that name and the four others
        // from the conversion list.
        SourceOffer(source, item->mime);
        for (const auto &pair : MIME_CONVERSION_LIST) {
            if (HUX_strcmp(item->mime, pair[1]) == 0) {
                SourceOffer(source, pair[0]);
            }
        }
        ++count;
    }
    // A source without types cannot be offered; the selection this process held before is
    // withdrawn all the same.
    if (count == 0) {
        ClearSelection(device);
        return HUX_SetError("No mime data");
    }
    // Without a serial nothing is sent yet. The source is still stored below, and SetDeviceSerial
    // announces it with the first serial.
    if (device->last_serial) {
        SendSetSelection(device, source, device->last_serial);
    }
    // The old source goes only after the new one has been sent, so it is not destroyed while still
    // the selection. The second test keeps a source that is set again from being destroyed.
    if (device->own_source && device->own_source != source) {
        DestroySource(device->own_source);
    }
    // Has to follow the destruction above, which clears own_source.
    device->own_source = source;
    source->device = device;
    return 0;
}

int SetDeviceSerial(SelectionDevice *device, uint32_t serial)
{
    if (!device) {
        return -1;
    }
    // Looked at before the new serial is stored, as 0 marks that none has come so far.
    const HUX_bool first = device->last_serial == 0;
    device->last_serial = serial;
    /* A selection set before any input event is announced now. */
    if (first && serial && device->own_source) {
        SendSetSelection(device, device->own_source, serial);
    }
    return 0;
}

}  // namespace

// The result for each device is ignored: a seat may have only one of the two, or none, and
// SetDeviceSerial does nothing without a device.
HUX_INTERNAL void Wayland_SetInputSerial(Wayland_Input *input, uint32_t serial)
{
    SetDeviceSerial(input->data_device, serial);
    SetDeviceSerial(input->primary_selection_device, serial);
}

/* ---- drops ------------------------------------------------------------------ */

namespace {

void HandleDeviceOffer(void *data, struct wl_data_device *, struct wl_data_offer *id)
{
    SelectionOffer *offer = NewOffer((SelectionDevice *)data, id);
    if (!offer) {
        return;
    }
    // Attached while the announcement is being handled, because the events naming the types follow
    // it and need the record as user data.
    wl_data_offer_add_listener(id, &DATA_OFFER_LISTENER, offer);
}

void HandleDeviceEnter(void *data, struct wl_data_device *, uint32_t serial, struct wl_surface *, wl_fixed_t,
                       wl_fixed_t, struct wl_data_offer *id)
{
    SelectionDevice *dev = (SelectionDevice *)data;
    dev->dnd_serial = serial;
    // A drag without data has no offer, so there is nothing to accept or refuse.
    if (!id) {
        return;
    }
    /* An enter without a leave before it replaces the drag. */
    dev->dnd_offer = OfferRecord(id, wl_data_offer_get_user_data(id), DestroyDataOffer);
    SweepOffers(dev);
    if (!dev->dnd_offer) {
        return;
    }
    const HUX_bool has_files = OfferHasMime(dev->dnd_offer, FILE_MIME);
    // Accepting with a null type tells the source that nothing here takes the data.
    wl_data_offer_accept(id, serial, has_files ? FILE_MIME : nullptr);
    // Older versions of the interface lack this request, and sending it on them would be a
    // protocol error.
    if (wl_data_offer_get_version(id) >= WL_DATA_OFFER_SET_ACTIONS_SINCE_VERSION) {
        const uint32_t action = has_files ? WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY : 0;
        wl_data_offer_set_actions(id, action, action);
    }
}

// The drag lets go of its offer, and the sweep destroys it unless the clipboard holds the same
// one.
void HandleDeviceLeave(void *data, struct wl_data_device *)
{
    SelectionDevice *dev = (SelectionDevice *)data;
    dev->dnd_offer = nullptr;
    SweepOffers(dev);
}

void HandleDeviceMotion(void *, struct wl_data_device *, uint32_t, wl_fixed_t, wl_fixed_t) { }

void HandleDeviceDrop(void *data, struct wl_data_device *)
{
    SelectionDevice *dev = (SelectionDevice *)data;
    if (!dev->dnd_offer) {
        return;
    }
    size_t length;
    // Blocks until the source has sent everything or the transfer times out; on failure no drop
    // event is sent at all. The terminator is needed by the tokeniser below.
    char *buffer = (char *)ReceiveOffer(dev->dnd_offer, &length, FILE_MIME, HUX_TRUE);
    if (!buffer) {
        return;
    }
    char *saveptr = nullptr;
    for (char *token = HUX_strtokr(buffer, "\r\n", &saveptr); token; token = HUX_strtokr(nullptr, "\r\n", &saveptr)) {
        const char *path = HUX_URIToLocal(token);
        // Entries that do not yield a local path are passed over.
        if (path) {
            HUX_SendDropFile(nullptr, path);
        }
    }
    // Sent once after the whole list, even when no entry gave a path.
    HUX_SendDropComplete(nullptr);
    HUX_free(buffer);
}

void HandleDeviceSelection(void *data, struct wl_data_device *, struct wl_data_offer *id)
{
    // A null id means the selection was cleared; the user data is asked for only when there is a
    // proxy to ask.
    SetSelectionOffer((SelectionDevice *)data,
                      OfferRecord(id, id ? wl_data_offer_get_user_data(id) : nullptr, DestroyDataOffer));
}

constexpr struct wl_data_device_listener DATA_DEVICE_LISTENER = {
    HandleDeviceOffer,  HandleDeviceEnter, HandleDeviceLeave,
    HandleDeviceMotion, HandleDeviceDrop,  HandleDeviceSelection,
};

void HandlePrimaryDeviceOffer(void *data, struct zwp_primary_selection_device_v1 *,
                              struct zwp_primary_selection_offer_v1 *id)
{
    SelectionOffer *offer = NewOffer((SelectionDevice *)data, id);
    if (!offer) {
        return;
    }
    zwp_primary_selection_offer_v1_add_listener(id, &PRIMARY_SELECTION_OFFER_LISTENER, offer);
}

void HandlePrimaryDeviceSelection(void *data, struct zwp_primary_selection_device_v1 *,
                                  struct zwp_primary_selection_offer_v1 *id)
{
    SetSelectionOffer(
        (SelectionDevice *)data,
        OfferRecord(id, id ? zwp_primary_selection_offer_v1_get_user_data(id) : nullptr, DestroyPrimarySelectionOffer));
}

constexpr struct zwp_primary_selection_device_v1_listener PRIMARY_SELECTION_DEVICE_LISTENER = {
    HandlePrimaryDeviceOffer,
    HandlePrimaryDeviceSelection,
};

}  // namespace

/* ---- devices ---------------------------------------------------------------- */

HUX_INTERNAL void Wayland_CreateDataDevice(Wayland_VideoData *d)
{
    Wayland_Input *input = d->seat_input;
    // Does nothing until both the seat and the manager are there, or when the device already
    // exists, so it can be called again whenever one of them turns up.
    if (!input || !input->seat || !d->data_device_manager || input->data_device) {
        return;
    }
    // The zeroed record matters: last_serial 0 means that no input has come yet, and the offers
    // and the source start out null.
    Wayland_DataDevice *device = (Wayland_DataDevice *)HUX_calloc(1, sizeof(*device));
    if (!device) {
        return;
    }
    struct wl_data_device *proxy = wl_data_device_manager_get_data_device(d->data_device_manager, input->seat);
    if (!proxy) {
        HUX_free(device);
        return;
    }
    device->primary = HUX_FALSE;
    device->proxy = proxy;
    device->video_data = d;
    // Initialised before the listener is attached, as the first offer is inserted into this list.
    wl_list_init(&device->offers);
    wl_data_device_add_listener(proxy, &DATA_DEVICE_LISTENER, device);
    input->data_device = device;
}

// Takes the same steps as Wayland_CreateDataDevice for the other protocol. The flag set here
// decides which protocol's calls the shared functions make on the untyped proxies, so it must
// match the proxy stored beside it.
HUX_INTERNAL void Wayland_CreatePrimarySelectionDevice(Wayland_VideoData *d)
{
    Wayland_Input *input = d->seat_input;
    if (!input || !input->seat || !d->primary_selection_device_manager || input->primary_selection_device) {
        return;
    }
    Wayland_PrimarySelectionDevice *device = (Wayland_PrimarySelectionDevice *)HUX_calloc(1, sizeof(*device));
    if (!device) {
        return;
    }
    struct zwp_primary_selection_device_v1 *proxy =
        zwp_primary_selection_device_manager_v1_get_device(d->primary_selection_device_manager, input->seat);
    if (!proxy) {
        HUX_free(device);
        return;
    }
    device->primary = HUX_TRUE;
    device->proxy = proxy;
    device->video_data = d;
    wl_list_init(&device->offers);
    zwp_primary_selection_device_v1_add_listener(proxy, &PRIMARY_SELECTION_DEVICE_LISTENER, device);
    input->primary_selection_device = device;
}

namespace {

// The proxy and the flag are still needed to withdraw the selection and destroy the offers, so the
// device's own proxy goes after them and the record last. Accepts null.
void DestroyDevice(SelectionDevice *device)
{
    if (!device) {
        return;
    }
    ClearSelection(device);
    // With both pointers cleared the sweep takes every offer that is left.
    device->clip_offer = device->dnd_offer = nullptr;
    SweepOffers(device);
    if (device->primary) {
        zwp_primary_selection_device_v1_destroy((struct zwp_primary_selection_device_v1 *)device->proxy);
    } else if (wl_data_device_get_version((struct wl_data_device *)device->proxy) >=
               WL_DATA_DEVICE_RELEASE_SINCE_VERSION) {
        // Release is a request that tells the compositor, but older versions of the interface do
        // not have it; there only the local proxy is destroyed.
        wl_data_device_release((struct wl_data_device *)device->proxy);
    } else {
        wl_data_device_destroy((struct wl_data_device *)device->proxy);
    }
    HUX_free(device);
}

}  // namespace

// The fields are cleared so that later serials pass over the devices, and so that they can be
// created anew.
HUX_INTERNAL void Wayland_DestroyDataDevices(Wayland_Input *input)
{
    DestroyDevice(input->data_device);
    input->data_device = nullptr;
    DestroyDevice(input->primary_selection_device);
    input->primary_selection_device = nullptr;
}

HUX_INTERNAL void Wayland_AddDataDeviceManager(Wayland_VideoData *d, uint32_t id, uint32_t version)
{
    // Binds at most version 3: a compositor offering 5 gives 3 and one offering 1 gives 1, which
    // is why set_actions and release check the version first.
    d->data_device_manager =
        Wayland_Bind<struct wl_data_device_manager>(d, id, &wl_data_device_manager_interface, std::min(version, 3u));
    Wayland_CreateDataDevice(d);
}

HUX_INTERNAL void Wayland_AddPrimarySelectionDeviceManager(Wayland_VideoData *d, uint32_t id, uint32_t)
{
    // Bound at version 1 whatever the compositor announces, so the version argument is not used.
    d->primary_selection_device_manager = Wayland_Bind<struct zwp_primary_selection_device_manager_v1>(
        d, id, &zwp_primary_selection_device_manager_v1_interface, 1);
    Wayland_CreatePrimarySelectionDevice(d);
}

/* ---- the video device's clipboard slots --------------------------------------- */

namespace {

// Separates two reasons for a null result: valid is false, with the error set, when the driver is
// not running; it is true when there is merely no seat or no device for this protocol.
SelectionDevice *DeviceOf(HUX_VideoDevice *_this, HUX_bool primary, HUX_bool *valid)
{
    *valid = _this && _this->driverdata;
    if (!*valid) {
        HUX_SetError("Video driver uninitialized");
        return nullptr;
    }
    Wayland_Input *input = ((Wayland_VideoData *)_this->driverdata)->seat_input;
    if (!input) {
        return nullptr;
    }
    return primary ? (SelectionDevice *)input->primary_selection_device : (SelectionDevice *)input->data_device;
}

int SetText(HUX_VideoDevice *_this, const char *text, HUX_bool primary)
{
    HUX_bool valid;
    SelectionDevice *device = DeviceOf(_this, primary, &valid);
    if (!valid) {
        return -1;
    }
    // A compositor without this protocol is not an error: the text is dropped and the call
    // succeeds.
    if (!device) {
        return 0;
    }
    // Null and empty text both withdraw the selection rather than offer a source without content.
    if (!text || !*text) {
        return ClearSelection(device);
    }
    SelectionSource *source = CreateSource(device);
    if (!source) {
        return -1;
    }
    // Copies the text without its terminator, so peers receive exactly its bytes and the caller
    // keeps its own string.
    if (AddMime(&source->mime_types, TEXT_MIME, text, HUX_strlen(text)) < 0) {
        DestroySource(source);
        return -1;
    }
    const int status = SetSelection(device, source);
    if (status < 0) {
        // SetSelection did not take the source over, so it is still ours to destroy.
        DestroySource(source);
    }
    return status;
}

char *GetText(HUX_VideoDevice *_this, HUX_bool primary)
{
    HUX_bool valid;
    SelectionDevice *device = DeviceOf(_this, primary, &valid);
    if (!valid) {
        return nullptr;
    }
    char *text = nullptr;
    size_t length = 0;
    if (device) {
        // Our own text is copied directly. Through a pipe, this process would have to run
        // SourceSend for the data while it sits waiting in ReceiveOffer.
        MimeData *own = device->own_source ? FindMime(&device->own_source->mime_types, TEXT_MIME) : nullptr;
        if (own && own->content) {
            // One byte more than the content, which is stored without a terminator.
            text = (char *)HUX_malloc(own->content_length + 1);
            if (text) {
                HUX_memcpy(text, own->content, own->content_length);
                text[own->content_length] = '\0';
            } else {
                HUX_OutOfMemory();
            }
        } else if (OfferHasMime(device->clip_offer, TEXT_MIME)) {
            // Waits on the peer that owns the selection, for at most about TRANSFER_TIMEOUT_MS.
            text = (char *)ReceiveOffer(device->clip_offer, &length, TEXT_MIME, HUX_TRUE);
        }
    }
    // No device, no text and a failed transfer all end in a freshly allocated string, so the
    // caller has one to free in these cases too.
    return text ? text : HUX_strdup("");
}

// Looks in the same places as GetText and in the same order, but moves no data, so a true result
// does not promise that a later read succeeds. valid needs no test here, as the device is null
// whenever it is false.
HUX_bool HasText(HUX_VideoDevice *_this, HUX_bool primary)
{
    HUX_bool valid;
    SelectionDevice *device = DeviceOf(_this, primary, &valid);
    if (!device) {
        return HUX_FALSE;
    }
    if (device->own_source && FindMime(&device->own_source->mime_types, TEXT_MIME)) {
        return HUX_TRUE;
    }
    return OfferHasMime(device->clip_offer, TEXT_MIME);
}

}  // namespace

// This and the five functions after it only fix the flag that chooses between the clipboard and
// the primary selection.
HUX_INTERNAL int Wayland_SetClipboardText(HUX_VideoDevice *_this, const char *text)
{
    return SetText(_this, text, HUX_FALSE);
}

HUX_INTERNAL char *Wayland_GetClipboardText(HUX_VideoDevice *_this)
{
    return GetText(_this, HUX_FALSE);
}

HUX_INTERNAL HUX_bool Wayland_HasClipboardText(HUX_VideoDevice *_this)
{
    return HasText(_this, HUX_FALSE);
}

HUX_INTERNAL int Wayland_SetPrimarySelectionText(HUX_VideoDevice *_this, const char *text)
{
    return SetText(_this, text, HUX_TRUE);
}

HUX_INTERNAL char *Wayland_GetPrimarySelectionText(HUX_VideoDevice *_this)
{
    return GetText(_this, HUX_TRUE);
}

HUX_INTERNAL HUX_bool Wayland_HasPrimarySelectionText(HUX_VideoDevice *_this)
{
    return HasText(_this, HUX_TRUE);
}
