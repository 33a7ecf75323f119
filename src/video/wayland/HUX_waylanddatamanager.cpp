/* Clipboard, primary selection and drops on Wayland: the offers the
   compositor makes, the sources this process offers, and the pipes the data
   moves through. The clipboard and the primary selection share one set of
   records; a flag tells which protocol a record speaks. */
#include "HUX_internal.h"

#include "HUX_waylandevents_c.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "core/unix/HUX_poll.h"
#include "events/HUX_events_c.h"
#include "video/HUX_uri_c.h"

#define TEXT_MIME "text/plain;charset=utf-8"
#define FILE_MIME "text/uri-list"

/* Every wait for the peer of a pipe; a longer silence ends the transfer. */
#define PIPE_TIMEOUT_MS 1000
#define PIPE_CHUNK 4096
/* The most a peer may send; a source that never stops ends there. */
#define PIPE_MAX_BYTES (64u << 20)

typedef struct Wayland_MimeData {
    char *mime;
    void *content; /* NULL in an offer's list, which only names types */
    size_t content_length;
    struct wl_list link;
} Wayland_MimeData;

struct Wayland_SelectionDevice;

typedef struct Wayland_SelectionOffer {
    void *proxy; /* wl_data_offer or zwp_primary_selection_offer_v1 */
    struct wl_list mime_types;
    struct Wayland_SelectionDevice *device;
    struct wl_list link; /* in the device's offers */
} Wayland_SelectionOffer;

typedef struct Wayland_SelectionSource {
    void *proxy; /* wl_data_source or zwp_primary_selection_source_v1 */
    struct wl_list mime_types;
    struct Wayland_SelectionDevice *device; /* while it is the device's selection */
    HUX_bool primary;
} Wayland_SelectionSource;

typedef struct Wayland_SelectionDevice {
    HUX_bool primary;
    void *proxy; /* wl_data_device or zwp_primary_selection_device_v1 */
    Wayland_VideoData *video_data;
    uint32_t dnd_serial;
    Wayland_SelectionOffer *dnd_offer;
    Wayland_SelectionOffer *clip_offer; /* may be the dnd_offer too */
    uint32_t last_serial; /* 0 until an input event gave one */
    Wayland_SelectionSource *own_source;
    struct wl_list offers; /* every offer made and not destroyed, taken up or not */
} Wayland_SelectionDevice;

struct Wayland_DataDevice : Wayland_SelectionDevice {
};
struct Wayland_PrimarySelectionDevice : Wayland_SelectionDevice {
};

/* The error texts of each kind: clipboard first, then primary selection. */
struct SelectionTexts {
    const char *create_source;
    const char *invalid_source;
    const char *invalid_device;
    const char *no_device;
};
static const SelectionTexts texts[2] = {
    { "Wayland unable to create data source", "Invalid data source", "Invalid Data Device",
      "Data device not initialized" },
    { "Wayland unable to create primary selection source", "Invalid primary selection source",
      "Invalid Primary Selection Device", "Primary selection device not initialized" },
};

static const char *const mime_conversion_list[4][2] = {
    { "text/plain", TEXT_MIME },
    { "TEXT", TEXT_MIME },
    { "UTF8_STRING", TEXT_MIME },
    { "STRING", TEXT_MIME },
};

/* ---- MIME lists ------------------------------------------------------------- */

static Wayland_MimeData *mime_data_list_find(struct wl_list *list, const char *mime)
{
    Wayland_MimeData *found = NULL;
    Wayland_MimeData *item;
    wl_list_for_each(item, list, link)
    {
        if (HUX_strcmp(item->mime, mime) == 0) {
            found = item;
            break;
        }
    }
    return found;
}

static int mime_data_list_add(struct wl_list *list, const char *mime, const void *buffer, size_t length)
{
    void *copy = NULL;
    if (buffer && length > 0) {
        copy = HUX_malloc(length);
        if (!copy) {
            return HUX_OutOfMemory();
        }
        HUX_memcpy(copy, buffer, length);
    }
    Wayland_MimeData *node = mime_data_list_find(list, mime);
    if (!node) {
        node = (Wayland_MimeData *)HUX_calloc(1, sizeof(*node));
        if (!node) {
            HUX_free(copy);
            return HUX_OutOfMemory();
        }
        /* Only a node with its name joins the list. */
        node->mime = HUX_strdup(mime);
        if (!node->mime) {
            HUX_free(node);
            HUX_free(copy);
            return HUX_OutOfMemory();
        }
        wl_list_insert(list, &node->link);
    }
    if (copy) {
        HUX_free(node->content);
        node->content = copy;
        node->content_length = length;
    }
    return 0;
}

static void mime_data_list_free(struct wl_list *list)
{
    Wayland_MimeData *item, *next;
    wl_list_for_each_safe(item, next, list, link)
    {
        HUX_free(item->content);
        HUX_free(item->mime);
        HUX_free(item);
    }
    wl_list_init(list);
}

static const char *Wayland_convert_mime_type(const char *mime)
{
    for (const auto &pair : mime_conversion_list) {
        if (HUX_strcmp(mime, pair[0]) == 0) {
            return pair[1];
        }
    }
    return mime;
}

/* ---- pipes ------------------------------------------------------------------ */

/* Bytes written, 0 when everything was, -1 on error. */
static ssize_t write_pipe(int fd, const void *buffer, size_t total_length, size_t *pos)
{
    const int ready = HUX_IOReady(fd, HUX_IOR_WRITE, PIPE_TIMEOUT_MS);
    sigset_t sig_set, old_sig_set;
    sigemptyset(&sig_set);
    sigaddset(&sig_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sig_set, &old_sig_set);

    ssize_t bytes_written = 0;
    if (ready == 0) {
        bytes_written = HUX_SetError("Pipe timeout");
    } else if (ready < 0) {
        bytes_written = HUX_SetError("Pipe select error");
    } else if (total_length > *pos) {
        const size_t length = std::min(total_length - *pos, (size_t)PIPE_CHUNK);
        bytes_written = write(fd, (const char *)buffer + *pos, length);
        if (bytes_written > 0) {
            *pos += (size_t)bytes_written;
        }
    }

    const struct timespec zerotime = { 0, 0 };
    sigtimedwait(&sig_set, NULL, &zerotime);
    pthread_sigmask(SIG_SETMASK, &old_sig_set, NULL);
    return bytes_written;
}

/* What a pipe delivered so far; capacity grows by doubling. */
typedef struct PipeData {
    char *bytes;
    size_t length, capacity;
} PipeData;

/* Bytes read and appended, with a 0 after them when asked; 0 at the end,
   -1 on error. */
static ssize_t read_pipe(int fd, PipeData *in, HUX_bool null_terminate)
{
    const int ready = HUX_IOReady(fd, HUX_IOR_READ, PIPE_TIMEOUT_MS);
    if (ready == 0) {
        return HUX_SetError("Pipe timeout");
    }
    if (ready < 0) {
        return HUX_SetError("Pipe select error");
    }
    char temp[PIPE_CHUNK];
    const ssize_t bytes_read = read(fd, temp, sizeof(temp));
    if (bytes_read <= 0) {
        return bytes_read;
    }
    if ((size_t)bytes_read > PIPE_MAX_BYTES - in->length) {
        return HUX_SetError("Offered data exceeds %u bytes", PIPE_MAX_BYTES);
    }
    const size_t needed = in->length + (size_t)bytes_read + (null_terminate ? 1 : 0);
    if (needed > in->capacity) {
        const size_t capacity = std::max(needed, std::min(2 * in->capacity, (size_t)PIPE_MAX_BYTES + 1));
        char *grown = (char *)HUX_realloc(in->bytes, capacity);
        if (!grown) {
            return HUX_OutOfMemory();
        }
        in->bytes = grown;
        in->capacity = capacity;
    }
    HUX_memcpy(in->bytes + in->length, temp, (size_t)bytes_read);
    in->length += (size_t)bytes_read;
    if (null_terminate) {
        in->bytes[in->length] = '\0';
    }
    return bytes_read;
}

/* ---- sources ---------------------------------------------------------------- */

static void Wayland_source_send(Wayland_SelectionSource *source, const char *mime_type, int fd)
{
    Wayland_MimeData *data = mime_data_list_find(&source->mime_types, Wayland_convert_mime_type(mime_type));
    if (!data || !data->content) {
        HUX_SetError("Invalid mime type");
        close(fd);
        return;
    }
    size_t written = 0;
    while (write_pipe(fd, data->content, data->content_length, &written) > 0) {
    }
    close(fd);
}

static void Wayland_data_source_destroy(Wayland_SelectionSource *source)
{
    if (!source) {
        return;
    }
    if (source->device && source->device->own_source == source) {
        source->device->own_source = NULL;
    }
    if (source->primary) {
        zwp_primary_selection_source_v1_destroy((struct zwp_primary_selection_source_v1 *)source->proxy);
    } else {
        wl_data_source_destroy((struct wl_data_source *)source->proxy);
    }
    mime_data_list_free(&source->mime_types);
    HUX_free(source);
}

static void data_source_handle_target(void *data, struct wl_data_source *source, const char *mime_type)
{
    (void)data;
    (void)source;
    (void)mime_type;
}

static void data_source_handle_send(void *data, struct wl_data_source *source, const char *mime_type, int32_t fd)
{
    (void)source;
    Wayland_source_send((Wayland_SelectionSource *)data, mime_type, fd);
}

static void data_source_handle_cancelled(void *data, struct wl_data_source *source)
{
    (void)source;
    Wayland_data_source_destroy((Wayland_SelectionSource *)data);
}

static void data_source_handle_dnd_drop_performed(void *data, struct wl_data_source *source)
{
    (void)data;
    (void)source;
}

static void data_source_handle_dnd_finished(void *data, struct wl_data_source *source)
{
    (void)data;
    (void)source;
}

static void data_source_handle_action(void *data, struct wl_data_source *source, uint32_t action)
{
    (void)data;
    (void)source;
    (void)action;
}

static const struct wl_data_source_listener data_source_listener = {
    data_source_handle_target,        data_source_handle_send,        data_source_handle_cancelled,
    data_source_handle_dnd_drop_performed, data_source_handle_dnd_finished, data_source_handle_action,
};

static void primary_selection_source_send(void *data, struct zwp_primary_selection_source_v1 *source,
                                          const char *mime_type, int32_t fd)
{
    (void)source;
    Wayland_source_send((Wayland_SelectionSource *)data, mime_type, fd);
}

static void primary_selection_source_cancelled(void *data, struct zwp_primary_selection_source_v1 *source)
{
    (void)source;
    Wayland_data_source_destroy((Wayland_SelectionSource *)data);
}

static const struct zwp_primary_selection_source_v1_listener primary_selection_source_listener = {
    primary_selection_source_send,
    primary_selection_source_cancelled,
};

static Wayland_SelectionSource *Wayland_data_source_create(Wayland_SelectionDevice *device)
{
    Wayland_VideoData *d = device->video_data;
    void *proxy = NULL;
    if (device->primary) {
        if (d->primary_selection_device_manager) {
            proxy = zwp_primary_selection_device_manager_v1_create_source(d->primary_selection_device_manager);
        }
    } else if (d->data_device_manager) {
        proxy = wl_data_device_manager_create_data_source(d->data_device_manager);
    }
    if (!proxy) {
        HUX_SetError("%s", texts[device->primary].create_source);
        return NULL;
    }
    Wayland_SelectionSource *source = (Wayland_SelectionSource *)HUX_calloc(1, sizeof(*source));
    if (!source) {
        HUX_OutOfMemory();
        if (device->primary) {
            zwp_primary_selection_source_v1_destroy((struct zwp_primary_selection_source_v1 *)proxy);
        } else {
            wl_data_source_destroy((struct wl_data_source *)proxy);
        }
        return NULL;
    }
    source->proxy = proxy;
    source->primary = device->primary;
    wl_list_init(&source->mime_types);
    if (device->primary) {
        zwp_primary_selection_source_v1_add_listener((struct zwp_primary_selection_source_v1 *)proxy,
                                                     &primary_selection_source_listener, source);
    } else {
        wl_data_source_add_listener((struct wl_data_source *)proxy, &data_source_listener, source);
    }
    return source;
}

/* ---- offers ----------------------------------------------------------------- */

static void Wayland_data_offer_destroy(Wayland_SelectionOffer *offer)
{
    if (!offer) {
        return;
    }
    if (offer->device->primary) {
        zwp_primary_selection_offer_v1_destroy((struct zwp_primary_selection_offer_v1 *)offer->proxy);
    } else {
        wl_data_offer_destroy((struct wl_data_offer *)offer->proxy);
    }
    wl_list_remove(&offer->link);
    mime_data_list_free(&offer->mime_types);
    HUX_free(offer);
}

/* Offers that neither the selection nor the drag holds go: one that was
   not taken up right after it was announced never will be. */
static void SweepOffers(Wayland_SelectionDevice *device)
{
    Wayland_SelectionOffer *offer, *next;
    wl_list_for_each_safe(offer, next, &device->offers, link)
    {
        if (offer != device->clip_offer && offer != device->dnd_offer) {
            Wayland_data_offer_destroy(offer);
        }
    }
}

static HUX_bool Wayland_data_offer_has_mime(Wayland_SelectionOffer *offer, const char *mime)
{
    return offer && mime_data_list_find(&offer->mime_types, mime) != NULL;
}

/* The offer's data of the type; NULL when nothing arrived whole. */
static void *Wayland_data_offer_receive(Wayland_SelectionOffer *offer, size_t *length, const char *mime,
                                        HUX_bool null_terminate)
{
    *length = 0;
    if (!offer) {
        HUX_SetError("Invalid data offer");
        return NULL;
    }
    if (!offer->device) {
        HUX_SetError("Data device not initialized");
        return NULL;
    }
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC | O_NONBLOCK) == -1) {
        HUX_SetError("Could not read pipe");
        return NULL;
    }
    if (offer->device->primary) {
        zwp_primary_selection_offer_v1_receive((struct zwp_primary_selection_offer_v1 *)offer->proxy, mime,
                                               pipefd[1]);
    } else {
        wl_data_offer_receive((struct wl_data_offer *)offer->proxy, mime, pipefd[1]);
    }
    wl_display_flush(offer->device->video_data->display);
    close(pipefd[1]);

    PipeData in = { NULL, 0, 0 };
    ssize_t result;
    while ((result = read_pipe(pipefd[0], &in, null_terminate)) > 0) {
    }
    close(pipefd[0]);
    if (result < 0) {
        /* A cut text is no text. */
        HUX_free(in.bytes);
        return NULL;
    }
    *length = in.length;
    return in.bytes;
}

static void data_offer_handle_offer(void *data, struct wl_data_offer *offer, const char *mime_type)
{
    (void)offer;
    mime_data_list_add(&((Wayland_SelectionOffer *)data)->mime_types, mime_type, NULL, 0);
}

static void data_offer_handle_source_actions(void *data, struct wl_data_offer *offer, uint32_t actions)
{
    (void)data;
    (void)offer;
    (void)actions;
}

static void data_offer_handle_actions(void *data, struct wl_data_offer *offer, uint32_t action)
{
    (void)data;
    (void)offer;
    (void)action;
}

static const struct wl_data_offer_listener data_offer_listener = {
    data_offer_handle_offer,
    data_offer_handle_source_actions,
    data_offer_handle_actions,
};

static void primary_selection_offer_handle_offer(void *data, struct zwp_primary_selection_offer_v1 *offer,
                                                 const char *mime_type)
{
    (void)offer;
    mime_data_list_add(&((Wayland_SelectionOffer *)data)->mime_types, mime_type, NULL, 0);
}

static const struct zwp_primary_selection_offer_v1_listener primary_selection_offer_listener = {
    primary_selection_offer_handle_offer,
};

static Wayland_SelectionOffer *NewOffer(Wayland_SelectionDevice *device, void *proxy)
{
    Wayland_SelectionOffer *offer = (Wayland_SelectionOffer *)HUX_calloc(1, sizeof(*offer));
    if (!offer) {
        HUX_OutOfMemory();
        return NULL;
    }
    offer->proxy = proxy;
    offer->device = device;
    wl_list_init(&offer->mime_types);
    wl_list_insert(&device->offers, &offer->link);
    return offer;
}

/* The record of an offer the compositor names; an offer that got none when
   it came (no memory then) goes here, as the event that names it is the
   last one about it. */
static Wayland_SelectionOffer *OfferRecord(void *proxy, void *record, void (*destroy)(void *))
{
    if (proxy && !record) {
        destroy(proxy);
    }
    return (Wayland_SelectionOffer *)record;
}

static void DestroyDataOffer(void *proxy)
{
    wl_data_offer_destroy((struct wl_data_offer *)proxy);
}

static void DestroyPrimarySelectionOffer(void *proxy)
{
    zwp_primary_selection_offer_v1_destroy((struct zwp_primary_selection_offer_v1 *)proxy);
}

/* The selection offer changed: the old one goes unless the drag holds it,
   and the clipboard is announced as updated even when nothing changed. */
static void SetSelectionOffer(Wayland_SelectionDevice *device, Wayland_SelectionOffer *offer)
{
    device->clip_offer = offer;
    SweepOffers(device);
    HUX_SendClipboardUpdate();
}

/* ---- the selection ---------------------------------------------------------- */

static void SendSetSelection(Wayland_SelectionDevice *device, Wayland_SelectionSource *source, uint32_t serial)
{
    if (device->primary) {
        zwp_primary_selection_device_v1_set_selection(
            (struct zwp_primary_selection_device_v1 *)device->proxy,
            source ? (struct zwp_primary_selection_source_v1 *)source->proxy : NULL, serial);
    } else {
        wl_data_device_set_selection((struct wl_data_device *)device->proxy,
                                     source ? (struct wl_data_source *)source->proxy : NULL, serial);
    }
}

static int Wayland_data_device_clear_selection(Wayland_SelectionDevice *device)
{
    if (!device || !device->proxy) {
        return HUX_SetError("%s", texts[device ? device->primary : 0].invalid_device);
    }
    if (device->own_source) {
        SendSetSelection(device, NULL, 0);
        Wayland_data_source_destroy(device->own_source);
        device->own_source = NULL;
    }
    return 0;
}

static void SourceOffer(Wayland_SelectionSource *source, const char *mime)
{
    if (source->primary) {
        zwp_primary_selection_source_v1_offer((struct zwp_primary_selection_source_v1 *)source->proxy, mime);
    } else {
        wl_data_source_offer((struct wl_data_source *)source->proxy, mime);
    }
}

static int Wayland_data_device_set_selection(Wayland_SelectionDevice *device, Wayland_SelectionSource *source)
{
    if (!device) {
        return HUX_SetError("%s", texts[source ? source->primary : 0].invalid_device);
    }
    if (!source) {
        return HUX_SetError("Invalid source");
    }
    size_t count = 0;
    Wayland_MimeData *item;
    wl_list_for_each(item, &source->mime_types, link)
    {
        SourceOffer(source, item->mime);
        for (const auto &pair : mime_conversion_list) {
            if (HUX_strcmp(item->mime, pair[1]) == 0) {
                SourceOffer(source, pair[0]);
            }
        }
        ++count;
    }
    if (count == 0) {
        Wayland_data_device_clear_selection(device);
        return HUX_SetError("No mime data");
    }
    if (device->last_serial) {
        SendSetSelection(device, source, device->last_serial);
    }
    if (device->own_source && device->own_source != source) {
        Wayland_data_source_destroy(device->own_source);
    }
    device->own_source = source;
    source->device = device;
    return 0;
}

static int Wayland_data_device_set_serial(Wayland_SelectionDevice *device, uint32_t serial)
{
    if (!device) {
        return -1;
    }
    const HUX_bool first = device->last_serial == 0;
    device->last_serial = serial;
    /* A selection set before any input event is announced now. */
    if (first && serial && device->own_source) {
        SendSetSelection(device, device->own_source, serial);
    }
    return 0;
}

HUX_INTERNAL void Wayland_SetInputSerial(Wayland_Input *input, uint32_t serial)
{
    Wayland_data_device_set_serial(input->data_device, serial);
    Wayland_data_device_set_serial(input->primary_selection_device, serial);
}

/* ---- drops ------------------------------------------------------------------ */

static void data_device_handle_data_offer(void *data, struct wl_data_device *device, struct wl_data_offer *id)
{
    (void)device;
    Wayland_SelectionOffer *offer = NewOffer((Wayland_SelectionDevice *)data, id);
    if (!offer) {
        return;
    }
    wl_data_offer_add_listener(id, &data_offer_listener, offer);
}

static void data_device_handle_enter(void *data, struct wl_data_device *device, uint32_t serial,
                                     struct wl_surface *surface, wl_fixed_t x, wl_fixed_t y,
                                     struct wl_data_offer *id)
{
    (void)device;
    (void)surface;
    (void)x;
    (void)y;
    Wayland_SelectionDevice *dev = (Wayland_SelectionDevice *)data;
    dev->dnd_serial = serial;
    if (!id) {
        return;
    }
    /* An enter without a leave before it replaces the drag. */
    dev->dnd_offer = OfferRecord(id, wl_data_offer_get_user_data(id), DestroyDataOffer);
    SweepOffers(dev);
    if (!dev->dnd_offer) {
        return;
    }
    const HUX_bool has_files = Wayland_data_offer_has_mime(dev->dnd_offer, FILE_MIME);
    wl_data_offer_accept(id, serial, has_files ? FILE_MIME : NULL);
    if (wl_data_offer_get_version(id) >= WL_DATA_OFFER_SET_ACTIONS_SINCE_VERSION) {
        const uint32_t action = has_files ? WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY : 0;
        wl_data_offer_set_actions(id, action, action);
    }
}

static void data_device_handle_leave(void *data, struct wl_data_device *device)
{
    (void)device;
    Wayland_SelectionDevice *dev = (Wayland_SelectionDevice *)data;
    dev->dnd_offer = NULL;
    SweepOffers(dev);
}

static void data_device_handle_motion(void *data, struct wl_data_device *device, uint32_t time, wl_fixed_t x,
                                      wl_fixed_t y)
{
    (void)data;
    (void)device;
    (void)time;
    (void)x;
    (void)y;
}

static void data_device_handle_drop(void *data, struct wl_data_device *device)
{
    (void)device;
    Wayland_SelectionDevice *dev = (Wayland_SelectionDevice *)data;
    if (!dev->dnd_offer) {
        return;
    }
    size_t length;
    char *buffer = (char *)Wayland_data_offer_receive(dev->dnd_offer, &length, FILE_MIME, HUX_TRUE);
    if (!buffer) {
        return;
    }
    char *saveptr = NULL;
    for (char *token = HUX_strtokr(buffer, "\r\n", &saveptr); token; token = HUX_strtokr(NULL, "\r\n", &saveptr)) {
        const char *path = HUX_URIToLocal(token);
        if (path) {
            HUX_SendDropFile(NULL, path);
        }
    }
    HUX_SendDropComplete(NULL);
    HUX_free(buffer);
}

static void data_device_handle_selection(void *data, struct wl_data_device *device, struct wl_data_offer *id)
{
    (void)device;
    SetSelectionOffer((Wayland_SelectionDevice *)data,
                      OfferRecord(id, id ? wl_data_offer_get_user_data(id) : NULL, DestroyDataOffer));
}

static const struct wl_data_device_listener data_device_listener = {
    data_device_handle_data_offer, data_device_handle_enter, data_device_handle_leave,
    data_device_handle_motion,     data_device_handle_drop,  data_device_handle_selection,
};

static void primary_selection_device_handle_offer(void *data, struct zwp_primary_selection_device_v1 *device,
                                                  struct zwp_primary_selection_offer_v1 *id)
{
    (void)device;
    Wayland_SelectionOffer *offer = NewOffer((Wayland_SelectionDevice *)data, id);
    if (!offer) {
        return;
    }
    zwp_primary_selection_offer_v1_add_listener(id, &primary_selection_offer_listener, offer);
}

static void primary_selection_device_handle_selection(void *data, struct zwp_primary_selection_device_v1 *device,
                                                      struct zwp_primary_selection_offer_v1 *id)
{
    (void)device;
    SetSelectionOffer(
        (Wayland_SelectionDevice *)data,
        OfferRecord(id, id ? zwp_primary_selection_offer_v1_get_user_data(id) : NULL, DestroyPrimarySelectionOffer));
}

static const struct zwp_primary_selection_device_v1_listener primary_selection_device_listener = {
    primary_selection_device_handle_offer,
    primary_selection_device_handle_selection,
};

/* ---- devices ---------------------------------------------------------------- */

HUX_INTERNAL void Wayland_CreateDataDevice(Wayland_VideoData *d)
{
    Wayland_Input *input = d->seat_input;
    if (!input || !input->seat || !d->data_device_manager || input->data_device) {
        return;
    }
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
    wl_list_init(&device->offers);
    wl_data_device_add_listener(proxy, &data_device_listener, device);
    input->data_device = device;
}

HUX_INTERNAL void Wayland_CreatePrimarySelectionDevice(Wayland_VideoData *d)
{
    Wayland_Input *input = d->seat_input;
    if (!input || !input->seat || !d->primary_selection_device_manager || input->primary_selection_device) {
        return;
    }
    Wayland_PrimarySelectionDevice *device =
        (Wayland_PrimarySelectionDevice *)HUX_calloc(1, sizeof(*device));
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
    zwp_primary_selection_device_v1_add_listener(proxy, &primary_selection_device_listener, device);
    input->primary_selection_device = device;
}

static void DestroyDevice(Wayland_SelectionDevice *device)
{
    if (!device) {
        return;
    }
    Wayland_data_device_clear_selection(device);
    device->clip_offer = device->dnd_offer = NULL;
    SweepOffers(device);
    if (device->primary) {
        zwp_primary_selection_device_v1_destroy((struct zwp_primary_selection_device_v1 *)device->proxy);
    } else if (wl_data_device_get_version((struct wl_data_device *)device->proxy) >=
               WL_DATA_DEVICE_RELEASE_SINCE_VERSION) {
        wl_data_device_release((struct wl_data_device *)device->proxy);
    } else {
        wl_data_device_destroy((struct wl_data_device *)device->proxy);
    }
    HUX_free(device);
}

HUX_INTERNAL void Wayland_DestroyDataDevices(Wayland_Input *input)
{
    DestroyDevice(input->data_device);
    input->data_device = NULL;
    DestroyDevice(input->primary_selection_device);
    input->primary_selection_device = NULL;
}

HUX_INTERNAL void Wayland_AddDataDeviceManager(Wayland_VideoData *d, uint32_t id, uint32_t version)
{
    d->data_device_manager = (struct wl_data_device_manager *)wl_registry_bind(
        d->registry, id, &wl_data_device_manager_interface, std::min(version, 3u));
    Wayland_CreateDataDevice(d);
}

HUX_INTERNAL void Wayland_AddPrimarySelectionDeviceManager(Wayland_VideoData *d, uint32_t id,
                                                               uint32_t version)
{
    (void)version;
    d->primary_selection_device_manager = (struct zwp_primary_selection_device_manager_v1 *)wl_registry_bind(
        d->registry, id, &zwp_primary_selection_device_manager_v1_interface, 1);
    Wayland_CreatePrimarySelectionDevice(d);
}

/* ---- the video device's clipboard slots --------------------------------------- */

static Wayland_SelectionDevice *DeviceOf(HUX_VideoDevice *_this, HUX_bool primary, HUX_bool *valid)
{
    *valid = _this && _this->driverdata;
    if (!*valid) {
        HUX_SetError("Video driver uninitialized");
        return NULL;
    }
    Wayland_Input *input = ((Wayland_VideoData *)_this->driverdata)->seat_input;
    if (!input) {
        return NULL;
    }
    return primary ? (Wayland_SelectionDevice *)input->primary_selection_device
                   : (Wayland_SelectionDevice *)input->data_device;
}

static int SetText(HUX_VideoDevice *_this, const char *text, HUX_bool primary)
{
    HUX_bool valid;
    Wayland_SelectionDevice *device = DeviceOf(_this, primary, &valid);
    if (!valid) {
        return -1;
    }
    if (!device) {
        return 0;
    }
    if (!text || !*text) {
        return Wayland_data_device_clear_selection(device);
    }
    Wayland_SelectionSource *source = Wayland_data_source_create(device);
    if (!source) {
        return -1;
    }
    if (mime_data_list_add(&source->mime_types, TEXT_MIME, text, HUX_strlen(text)) < 0) {
        Wayland_data_source_destroy(source);
        return -1;
    }
    const int status = Wayland_data_device_set_selection(device, source);
    if (status < 0) {
        Wayland_data_source_destroy(source);
    }
    return status;
}

static char *GetText(HUX_VideoDevice *_this, HUX_bool primary)
{
    HUX_bool valid;
    Wayland_SelectionDevice *device = DeviceOf(_this, primary, &valid);
    if (!valid) {
        return NULL;
    }
    char *text = NULL;
    size_t length = 0;
    if (device) {
        Wayland_MimeData *own = device->own_source ? mime_data_list_find(&device->own_source->mime_types, TEXT_MIME)
                                                   : NULL;
        if (own && own->content) {
            text = (char *)HUX_malloc(own->content_length + 1);
            if (text) {
                HUX_memcpy(text, own->content, own->content_length);
                text[own->content_length] = '\0';
            } else {
                HUX_OutOfMemory();
            }
        } else if (Wayland_data_offer_has_mime(device->clip_offer, TEXT_MIME)) {
            text = (char *)Wayland_data_offer_receive(device->clip_offer, &length, TEXT_MIME, HUX_TRUE);
        }
    }
    return text ? text : HUX_strdup("");
}

static HUX_bool HasText(HUX_VideoDevice *_this, HUX_bool primary)
{
    HUX_bool valid;
    Wayland_SelectionDevice *device = DeviceOf(_this, primary, &valid);
    if (!device) {
        return HUX_FALSE;
    }
    if (device->own_source && mime_data_list_find(&device->own_source->mime_types, TEXT_MIME)) {
        return HUX_TRUE;
    }
    return Wayland_data_offer_has_mime(device->clip_offer, TEXT_MIME);
}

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
