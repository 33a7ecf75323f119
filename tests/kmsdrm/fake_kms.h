// Scripted DRM cards and GBM behind the KMS/DRM driver: a test-only symbol
// source that fills the driver's KMSDRM_ table, and the kernel-call table's
// directory and open calls for /dev/dri. A card node opens as one end of a
// socket pair, so the driver's poll waits on it for real; a completed page
// flip is a byte the fake writes to the other end. Scoped: everything goes
// back when it goes.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gbm.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include "core/linux/HUX_syscalls.h"
#include "video/kmsdrm/HUX_kmsdrmdyn.h"

namespace hux_test {

// Stands in for libdrm, GBM and the /dev/dri file calls, so that display code can run without
// hardware. A test fills a list of cards with connectors, encoders and CRTCs; constructing the
// fake redirects the calls to static functions that reach the one live instance through a static
// pointer. Those functions answer from the card data, change it when a mode, flip, gamma ramp or
// property is set, and log requests for the test to inspect. Opened descriptors map back to cards,
// and counters of live records, framebuffers and devices reveal anything not given back.
inline drmModeModeInfo Mode(uint16_t w, uint16_t h, uint32_t refresh, uint32_t type = DRM_MODE_TYPE_DRIVER)
{
    drmModeModeInfo m{};
    m.hdisplay = w;
    m.vdisplay = h;
    // The totals add fixed blanking of 160 columns and 30 rows, which keeps them larger than the
    // visible size, as in a real mode.
    m.htotal = (uint16_t)(w + 160);
    m.vtotal = (uint16_t)(h + 30);
    m.vrefresh = refresh;
    // The clock is in kHz. For 1920x1080 at 60: 2080 * 1110 * 60 / 1000 = 138528. The product is
    // taken in 64 bits so that a large mode cannot overflow before the division.
    m.clock = (uint32_t)((uint64_t)m.htotal * m.vtotal * refresh / 1000);
    m.type = type;
    snprintf(m.name, sizeof(m.name), "%ux%u", w, h);
    return m;
}

// encoder_id is the encoder in use now and possible_encoders the ones it could use. The property
// map is sorted by name, and that order decides the property ids.
struct FakeConnector {
    uint32_t id = 0;
    bool connected = true;
    std::vector<drmModeModeInfo> modes;
    uint32_t encoder_id = 0;
    std::vector<uint32_t> possible_encoders;
    std::map<std::string, uint64_t> props;
};
// possible_crtcs is a bit mask over positions in the card's CRTC list, not over ids: bit 0 stands
// for the first CRTC. Reordering crtcs therefore changes its meaning.
struct FakeEncoder {
    uint32_t id = 0;
    uint32_t crtc_id = 0;
    uint32_t possible_crtcs = 0;
};
// The gamma vector holds 256 red values, then 256 green, then 256 blue.
struct FakeCrtc {
    uint32_t id = 0;
    uint32_t fb = 0;
    bool mode_valid = true;
    drmModeModeInfo mode{};
    std::map<std::string, uint64_t> props;
    std::vector<uint16_t> gamma = std::vector<uint16_t>(768);  // empty: no ramp
};
// One device node and its state. The vectors are live: calls from the driver change the CRTCs and
// properties here, so a test can read the outcome from the card as well as from the logs.
struct FakeCard {
    std::string name;  // directory entry: "card0"
    bool can_open = true;
    bool resources_fail = false;
    bool master_elsewhere = false;  // drmAuthMagic gives -EACCES
    bool async_cap = false;
    bool async_query_fails = false;
    uint64_t cursor_w = 64, cursor_h = 64;
    std::vector<FakeConnector> connectors;
    std::vector<FakeEncoder> encoders;
    std::vector<FakeCrtc> crtcs;

    // The pointer leads into the vector, so it holds only until crtcs is next resized.
    FakeCrtc *Crtc(uint32_t id)
    {
        for (auto &c : crtcs)
            if (c.id == id) return &c;
        return nullptr;
    }
};

// A card with one monitor: connector 30 on encoder 20 on CRTC 10, showing
// its first mode with framebuffer 7.
inline FakeCard Monitor(const std::string &name,
                        std::vector<drmModeModeInfo> modes = {
                            Mode(1920, 1080, 60, DRM_MODE_TYPE_DRIVER | DRM_MODE_TYPE_PREFERRED), Mode(1024, 768, 60),
                            Mode(1280, 720, 60)})
{
    FakeCard card;
    card.name = name;
    FakeConnector c;
    c.id = 30;
    c.modes = modes;
    c.encoder_id = 20;
    c.possible_encoders = {20};
    card.connectors.push_back(c);
    // Mask 0x1 allows the encoder on the first CRTC in the list, the one added below.
    card.encoders.push_back({20, 10, 0x1});
    FakeCrtc crtc;
    crtc.id = 10;
    crtc.fb = 7;
    // With an empty mode list the CRTC gets a zeroed mode, since there is no first mode to show.
    crtc.mode = modes.empty() ? drmModeModeInfo{} : modes[0];
    // As the only property of CRTC 10, it gets the id 10 * 100 + 0 = 1000.
    crtc.props["VRR_ENABLED"] = 0;
    card.crtcs.push_back(crtc);
    return card;
}

// Switching a CRTC off is logged too, with framebuffer and connector 0 and a zeroed mode.
struct SetCrtcCall {
    uint32_t crtc, fb, connector;
    drmModeModeInfo mode;
};
// with_hot_spot tells which of the two cursor calls was made; for the one without it, hot_x and
// hot_y are 0.
struct CursorCall {
    bool with_hot_spot;
    uint32_t crtc, handle, w, h;
    int hot_x, hot_y;
};
struct PropertySet {
    uint32_t object;
    std::string name;
    uint64_t value;
};

// A buffer handed out under the opaque type gbm_bo; the fakes cast it back. The destroy callback
// runs when the buffer goes, as with a real one.
struct FakeBo {
    uint32_t w, h, stride, format, flags, handle;
    void *user = nullptr;
    void (*destroy)(struct gbm_bo *, void *) = nullptr;
    std::vector<uint8_t> written;
    bool locked = false;
};
// Owns its buffers, which are made on demand when locked and freed together with the surface.
struct FakeSurface {
    uint32_t w, h;
    std::vector<FakeBo *> bos;
};

// Only one instance may exist at a time, because the C callbacks have no context argument and find
// it through current_. Keep it alive until the driver has closed its cards and freed its objects.
class FakeKMS {
public:
    // Open descriptors remember a card by its index here, so do not remove or reorder cards while
    // one is open.
    std::vector<FakeCard> cards;  // in directory order
    bool dir_missing = false;

    // What the driver did.
    std::vector<std::string> opened;  // every open of a card node, in order
    std::vector<SetCrtcCall> set_crtc;
    std::vector<uint32_t> flip_flags;
    std::vector<PropertySet> property_sets;
    std::vector<CursorCall> cursors;
    std::vector<std::pair<int, int>> moves;
    std::vector<FakeSurface *> surfaces_made;                  // live surfaces, newest last
    // Stays complete after surfaces are destroyed, unlike surfaces_made, so sizes can still be
    // checked after a teardown.
    std::vector<std::pair<uint32_t, uint32_t>> surface_sizes;  // of every surface made
    // Buffers made directly, not through a surface, and not yet destroyed.
    std::vector<FakeBo *> cursor_bos;
    int framebuffers = 0;  // added and not yet removed
    int gbm_devices = 0;
    int set_master_calls = 0;

    bool hold_flips = false;     // completions wait for DeliverFlips
    // Set this to imitate hardware that pads its rows: a 64 pixel wide buffer otherwise has a
    // stride of 256 bytes.
    uint32_t cursor_stride = 0;  // of cursor buffers; 0: width x 4

    FakeKMS()
    {
        // Must come before the hooks go in, as each of them dereferences this pointer.
        current_ = this;
        HUX_syscalls.open = Open;
        HUX_syscalls.close = Close;
        HUX_syscalls.opendir = OpenDir;
        HUX_syscalls.readdir = ReadDir;
        HUX_syscalls.closedir = CloseDir;
        HUX_KMSDRM_SetSymbolSource(Lookup);
    }
    ~FakeKMS()
    {
        HUX_KMSDRM_SetSymbolSource(nullptr);
        // Restores the whole table to its defaults, not to what it held before, so any other
        // override made in the meantime goes too.
        HUX_syscalls = HUX_default_syscalls;
        // Closes both ends for cards still open. The plain close is used because the descriptors
        // are being dropped along with the map.
        for (auto &f : files_) {
            close(f.first);
            close(f.second.peer);
        }
        current_ = nullptr;
    }
    FakeKMS(const FakeKMS &) = delete;
    FakeKMS &operator=(const FakeKMS &) = delete;

    // Records the driver holds now: every one it fetched must go back.
    int live_records() const { return live_; }
    // Counts descriptors, so a card opened twice counts as two.
    int open_cards() const { return (int)files_.size(); }
    FakeCard &Card(int index) { return cards[index]; }

    // A name missing from the symbol source.
    std::string missing_symbol;

    // Lets held completions through and ends the holding, so later flips complete at once. It only
    // makes the descriptors readable; the handlers run when the driver next handles events. One
    // byte per descriptor is enough, since handling takes the whole queue.
    void DeliverFlips()
    {
        hold_flips = false;
        for (auto &f : files_) {
            if (!f.second.flips.empty()) Signal(f.second);
        }
    }
    size_t pending_flips() const
    {
        size_t n = 0;
        for (auto &f : files_) n += f.second.flips.size();
        return n;
    }

private:
    // Keyed in files_ by the descriptor the driver holds; peer is the other end of the pair, which
    // the fake keeps for writing.
    struct File {
        int card;
        int peer;
        std::vector<void *> flips;  // user data of queued flips
    };
    // Passed to the driver as a DIR pointer. All entries are added before it is handed out, so
    // pointers returned by ReadDir stay valid until the directory is closed.
    struct Dir {
        std::vector<dirent> entries;
        size_t next = 0;
    };

    static FakeKMS &K() { return *current_; }
    // Null for a descriptor that was not opened here, which the calls below turn into an error or
    // a null record.
    static FakeCard *CardOf(int fd)
    {
        auto it = K().files_.find(fd);
        return it == K().files_.end() ? nullptr : &K().cards[it->second.card];
    }
    static void Signal(File &f)
    {
        const char byte = 1;
        (void)!write(f.peer, &byte, 1);
    }
    template <typename T>
    static T *New()
    {
        // Counts records so that live_records can show one that was never freed. The memory comes
        // zeroed, so fields that a getter leaves alone read as 0 or null.
        ++K().live_;
        return (T *)calloc(1, sizeof(T));
    }
    static void Free(void *p)
    {
        // A null pointer is accepted and leaves the count unchanged.
        if (p) {
            --K().live_;
            free(p);
        }
    }

    static int Open(const char *path, int flags)
    {
        const std::string p = path;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Other paths go to the real open.
        if (p.rfind("/dev/dri/", 0) != 0) return HUX_default_syscalls.open(path, flags);
        // Logged before any check, so refused and failed attempts appear as well.
        K().opened.push_back(p);
        for (size_t i = 0; i < K().cards.size(); ++i) {
            if ("/dev/dri/" + K().cards[i].name == p) {
                // A card opens only for reading and writing and with close-on-exec. A caller that
                // drops either flag gets EACCES, just like a card marked as not openable.
                if (!K().cards[i].can_open || (flags & O_ACCMODE) != O_RDWR || !(flags & O_CLOEXEC))
                    return errno = EACCES, -1;
                int pair[2];
                if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
                // The driver gets the first end and the fake keeps the second, so bytes written to
                // the peer wake a poll on the card.
                K().files_[pair[0]] = File{(int)i, pair[1], {}};
                return pair[0];
            }
        }
        return errno = ENOENT, -1;
    }
    static int Close(int fd)
    {
        auto it = K().files_.find(fd);
        if (it == K().files_.end()) return HUX_default_syscalls.close(fd);
        // The peer goes with the card, and so do flips still queued for it. fd is a copy, so it
        // can still be closed after the map entry is erased.
        close(it->second.peer);
        K().files_.erase(it);
        return close(fd);
    }
    static DIR *OpenDir(const char *path)
    {
        // Matches the exact text, trailing slash included; any other spelling reaches the real
        // directory.
        if (std::string(path) != "/dev/dri/") return HUX_default_syscalls.opendir(path);
        if (K().dir_missing) return (DIR *)(errno = ENOENT, nullptr);
        auto dir = std::make_unique<Dir>();
        // Entries that are not cards come first, so a reader has to filter by name and cannot take
        // the first entries it sees. Opening one of them fails with ENOENT.
        for (const char *name : {".", "..", "by-path", "renderD128"}) Add(*dir, name);
        for (auto &c : K().cards) Add(*dir, c.name);
        // Held by pointer, so the address given to the driver stays the same when the vector
        // grows.
        K().dirs_.push_back(std::move(dir));
        return (DIR *)K().dirs_.back().get();
    }
    static void Add(Dir &dir, const std::string &name)
    {
        dirent d{};
        snprintf(d.d_name, sizeof(d.d_name), "%s", name.c_str());
        dir.entries.push_back(d);
    }
    static dirent *ReadDir(DIR *d)
    {
        for (auto &dir : K().dirs_) {
            // Null marks the end of the list. Each Dir has its own position, so several listings
            // can be open at once.
            if (dir.get() == (Dir *)d) return dir->next < dir->entries.size() ? &dir->entries[dir->next++] : nullptr;
        }
        return HUX_default_syscalls.readdir(d);
    }
    static int CloseDir(DIR *d)
    {
        auto &dirs = K().dirs_;
        for (auto it = dirs.begin(); it != dirs.end(); ++it) {
            if (it->get() == (Dir *)d) {
                dirs.erase(it);
                return 0;
            }
        }
        return HUX_default_syscalls.closedir(d);
    }

    // libdrm.
    static int SetMaster(int) { return ++K().set_master_calls, 0; }
    // Tells whether another process holds the card: -EACCES means it does, 0 means the caller may
    // act as master.
    static int AuthMagic(int fd, drm_magic_t)
    {
        FakeCard *card = CardOf(fd);
        return card && card->master_elsewhere ? -EACCES : 0;
    }
    static int GetCap(int fd, uint64_t cap, uint64_t *value)
    {
        FakeCard *card = CardOf(fd);
        if (!card) return -EBADF;
        switch (cap) {
        case DRM_CAP_ASYNC_PAGE_FLIP:
            // A failed query is a different case from a successful one that reports 0, so it has
            // its own switch.
            if (card->async_query_fails) return -EINVAL;
            *value = card->async_cap;
            return 0;
        case DRM_CAP_CURSOR_WIDTH: *value = card->cursor_w; return 0;
        case DRM_CAP_CURSOR_HEIGHT: *value = card->cursor_h; return 0;
        }
        return -EINVAL;
    }
    template <typename T>
    static T *Copy(const std::vector<T> &items)
    {
        // The extra element keeps an empty list from asking for zero bytes. These arrays are not
        // counted as records, so they must be released with free and not with Free.
        T *out = (T *)calloc(items.size() + 1, sizeof(T));
        std::copy(items.begin(), items.end(), out);
        return out;
    }
    static drmModeResPtr GetResources(int fd)
    {
        FakeCard *card = CardOf(fd);
        if (!card || card->resources_fail) return nullptr;
        drmModeRes *res = New<drmModeRes>();
        std::vector<uint32_t> connectors, encoders, crtcs;
        for (auto &c : card->connectors) connectors.push_back(c.id);
        for (auto &e : card->encoders) encoders.push_back(e.id);
        // Listed in vector order, because encoder masks refer to CRTCs by position in this array.
        for (auto &c : card->crtcs) crtcs.push_back(c.id);
        res->count_connectors = (int)connectors.size();
        res->connectors = Copy(connectors);
        res->count_encoders = (int)encoders.size();
        res->encoders = Copy(encoders);
        res->count_crtcs = (int)crtcs.size();
        res->crtcs = Copy(crtcs);
        return res;
    }
    static void FreeResources(drmModeResPtr res)
    {
        if (!res) return;
        // The arrays came from Copy and go back uncounted; only the record itself lowers the live
        // count.
        free(res->connectors);
        free(res->encoders);
        free(res->crtcs);
        Free(res);
    }
    static drmModeConnectorPtr GetConnector(int fd, uint32_t id)
    {
        FakeCard *card = CardOf(fd);
        if (!card) return nullptr;
        for (auto &c : card->connectors) {
            if (c.id != id) continue;
            drmModeConnector *out = New<drmModeConnector>();
            out->connector_id = c.id;
            out->encoder_id = c.encoder_id;
            // A disconnected connector still returns a record, with its modes, so the caller has
            // to look at this field. Null is kept for an unknown id or descriptor.
            out->connection = c.connected ? DRM_MODE_CONNECTED : DRM_MODE_DISCONNECTED;
            out->count_modes = (int)c.modes.size();
            out->modes = Copy(c.modes);
            out->count_encoders = (int)c.possible_encoders.size();
            out->encoders = Copy(c.possible_encoders);
            return out;
        }
        return nullptr;
    }
    static void FreeConnector(drmModeConnectorPtr c)
    {
        if (!c) return;
        free(c->modes);
        free(c->encoders);
        Free(c);
    }
    static drmModeEncoderPtr GetEncoder(int fd, uint32_t id)
    {
        FakeCard *card = CardOf(fd);
        if (!card) return nullptr;
        for (auto &e : card->encoders) {
            if (e.id != id) continue;
            drmModeEncoder *out = New<drmModeEncoder>();
            out->encoder_id = e.id;
            out->crtc_id = e.crtc_id;
            out->possible_crtcs = e.possible_crtcs;
            return out;
        }
        return nullptr;
    }
    static void FreeEncoder(drmModeEncoderPtr e) { Free(e); }
    static drmModeCrtcPtr GetCrtc(int fd, uint32_t id)
    {
        FakeCard *card = CardOf(fd);
        FakeCrtc *crtc = card ? card->Crtc(id) : nullptr;
        if (!crtc) return nullptr;
        drmModeCrtc *out = New<drmModeCrtc>();
        out->crtc_id = crtc->id;
        out->buffer_id = crtc->fb;
        out->mode_valid = crtc->mode_valid;
        if (crtc->mode_valid) out->mode = crtc->mode;
        // Reported even for a CRTC without a ramp, so the lack of one shows only when the gamma
        // call fails.
        out->gamma_size = 256;
        return out;
    }
    static void FreeCrtc(drmModeCrtcPtr c) { Free(c); }
    static int SetCrtc(int fd, uint32_t crtc_id, uint32_t fb, uint32_t, uint32_t, uint32_t *connectors, int count,
                       drmModeModeInfoPtr mode)
    {
        FakeCard *card = CardOf(fd);
        FakeCrtc *crtc = card ? card->Crtc(crtc_id) : nullptr;
        // No framebuffer, no connectors and no mode together mean switching off; a partial mix
        // falls through to the error checks.
        if (crtc && !fb && !count && !mode) {  // off
            K().set_crtc.push_back({crtc_id, 0, 0, {}});
            crtc->fb = 0;
            crtc->mode_valid = false;
            return 0;
        }
        if (!crtc || count != 1) return -EINVAL;
        if (!fb) return -ENOENT;  // a mode needs a framebuffer
        // Exactly one connector is accepted, so the first element is the whole list. Refused calls
        // have returned by now and are not logged.
        K().set_crtc.push_back({crtc_id, fb, connectors[0], *mode});
        crtc->fb = fb;
        crtc->mode = *mode;
        return 0;
    }
    static int PageFlip(int fd, uint32_t crtc_id, uint32_t fb, uint32_t flags, void *data)
    {
        auto it = K().files_.find(fd);
        FakeCrtc *crtc = it == K().files_.end() ? nullptr : K().cards[it->second.card].Crtc(crtc_id);
        if (!crtc) return -EINVAL;
        K().flip_flags.push_back(flags);
        // The new framebuffer counts as shown as soon as the flip is queued, not when it
        // completes.
        crtc->fb = fb;
        // The user data waits here until HandleEvent passes it to the handler. With hold_flips set
        // no byte is sent, so a poll on the card keeps waiting.
        it->second.flips.push_back(data);
        if (!K().hold_flips) Signal(it->second);
        return 0;
    }
    static int HandleEvent(int fd, drmEventContextPtr ctx)
    {
        auto it = K().files_.find(fd);
        if (it == K().files_.end()) return -1;
        char bytes[16];
        (void)!recv(fd, bytes, sizeof(bytes), MSG_DONTWAIT);
        std::vector<void *> flips;
        // The queue is emptied before any handler runs. A handler that queues another flip then
        // adds to a fresh list, with its own byte already waiting, and does not disturb the loop
        // below.
        flips.swap(it->second.flips);
        // Frame number and time are passed as 0; only the descriptor and the user data carry
        // meaning.
        for (void *data : flips) ctx->page_flip_handler(fd, 0, 0, 0, data);
        return 0;
    }
    static int AddFB(int, uint32_t, uint32_t, uint8_t depth, uint8_t bpp, uint32_t, uint32_t, uint32_t *id)
    {
        // Only 24-bit colour in 32-bit pixels is accepted. Ids start at 101, so they cannot be
        // confused with framebuffer 7 of the default monitor.
        if (depth != 24 || bpp != 32) return -EINVAL;
        *id = 100 + (uint32_t)++K().next_fb_;
        ++K().framebuffers;
        return 0;
    }
    static int RmFB(int, uint32_t) { return --K().framebuffers, 0; }
    static int GetGamma(int fd, uint32_t crtc_id, uint32_t size, uint16_t *r, uint16_t *g, uint16_t *b)
    {
        FakeCard *card = CardOf(fd);
        FakeCrtc *crtc = card ? card->Crtc(crtc_id) : nullptr;
        // The full ramp of 768 values matches only size 256; with an empty ramp that size fails,
        // which is how a CRTC without gamma looks.
        if (!crtc || crtc->gamma.size() != 3 * size) return -EINVAL;
        std::copy_n(crtc->gamma.begin(), 256, r);
        std::copy_n(crtc->gamma.begin() + 256, 256, g);
        std::copy_n(crtc->gamma.begin() + 512, 256, b);
        return 0;
    }
    static int SetGamma(int fd, uint32_t crtc_id, uint32_t size, uint16_t *r, uint16_t *g, uint16_t *b)
    {
        FakeCard *card = CardOf(fd);
        FakeCrtc *crtc = card ? card->Crtc(crtc_id) : nullptr;
        if (!crtc || crtc->gamma.size() != 3 * size) return -EINVAL;
        // Written back into the card in the same red, green, blue layout, so a later read or the
        // test sees the new ramp.
        std::copy_n(r, 256, crtc->gamma.begin());
        std::copy_n(g, 256, crtc->gamma.begin() + 256);
        std::copy_n(b, 256, crtc->gamma.begin() + 512);
        return 0;
    }
    static int SetCursor(int fd, uint32_t crtc, uint32_t handle, uint32_t w, uint32_t h)
    {
        if (!CardOf(fd)) return -EBADF;
        K().cursors.push_back({false, crtc, handle, w, h, 0, 0});
        return 0;
    }
    static int SetCursor2(int fd, uint32_t crtc, uint32_t handle, uint32_t w, uint32_t h, int32_t x, int32_t y)
    {
        if (!CardOf(fd)) return -EBADF;
        K().cursors.push_back({true, crtc, handle, w, h, x, y});
        return 0;
    }
    static int MoveCursor(int fd, uint32_t, int x, int y)
    {
        if (!CardOf(fd)) return -EBADF;
        K().moves.push_back({x, y});
        return 0;
    }

    // Properties: id = object id * 100 + position in the object's list.
    static std::map<std::string, uint64_t> *PropsOf(FakeCard &card, uint32_t object, uint32_t type)
    {
        if (type == DRM_MODE_OBJECT_CRTC) {
            FakeCrtc *crtc = card.Crtc(object);
            return crtc ? &crtc->props : nullptr;
        }
        if (type == DRM_MODE_OBJECT_CONNECTOR) {
            for (auto &c : card.connectors)
                if (c.id == object) return &c.props;
        }
        return nullptr;
    }
    static drmModeObjectPropertiesPtr GetObjectProperties(int fd, uint32_t object, uint32_t type)
    {
        FakeCard *card = CardOf(fd);
        // Reads the live map, so values changed through SetObjectProperty show up in the next
        // query.
        auto *props = card ? PropsOf(*card, object, type) : nullptr;
        if (!props) return nullptr;
        drmModeObjectProperties *out = New<drmModeObjectProperties>();
        std::vector<uint32_t> ids;
        std::vector<uint64_t> values;
        for (auto &p : *props) {
            // The size before the push is the position: the first two properties of connector 30
            // get 3000 and 3001. Since ids are split again by 100, an object can have at most 100
            // properties.
            ids.push_back(object * 100 + (uint32_t)ids.size());
            values.push_back(p.second);
        }
        out->count_props = (uint32_t)ids.size();
        out->props = Copy(ids);
        out->prop_values = Copy(values);
        return out;
    }
    static void FreeObjectProperties(drmModeObjectPropertiesPtr p)
    {
        if (!p) return;
        free(p->props);
        free(p->prop_values);
        Free(p);
    }
    // The name of property id on some object of the card.
    static const std::string *PropName(FakeCard &card, uint32_t id, uint32_t *object = nullptr)
    {
        // Undoes the numbering: 3001 / 100 is object 30, and 3001 % 100 is the second name in
        // sorted order. object is written only on a match.
        auto find = [&](uint32_t obj, std::map<std::string, uint64_t> &props) -> const std::string * {
            if (id / 100 != obj || id % 100 >= props.size()) return nullptr;
            auto it = props.begin();
            std::advance(it, id % 100);
            if (object) *object = obj;
            return &it->first;
        };
        // CRTCs are searched first, so a connector sharing an id with a CRTC would have its
        // properties hidden; keep ids distinct across both kinds.
        for (auto &c : card.crtcs)
            if (auto *n = find(c.id, c.props)) return n;
        for (auto &c : card.connectors)
            if (auto *n = find(c.id, c.props)) return n;
        return nullptr;
    }
    static drmModePropertyPtr GetProperty(int fd, uint32_t id)
    {
        FakeCard *card = CardOf(fd);
        const std::string *name = card ? PropName(*card, id) : nullptr;
        if (!name) return nullptr;
        drmModePropertyRes *out = New<drmModePropertyRes>();
        out->prop_id = id;
        snprintf(out->name, sizeof(out->name), "%s", name->c_str());
        return out;
    }
    static void FreeProperty(drmModePropertyPtr p) { Free(p); }
    static int SetObjectProperty(int fd, uint32_t object, uint32_t type, uint32_t id, uint64_t value)
    {
        FakeCard *card = CardOf(fd);
        uint32_t owner = 0;
        const std::string *name = card ? PropName(*card, id, &owner) : nullptr;
        // The id has to belong to the object named in the call; a valid id of another object is
        // refused and not logged.
        if (!name || owner != object) return -EINVAL;
        K().property_sets.push_back({object, *name, value});
        (*PropsOf(*card, object, type))[*name] = value;
        return 0;
    }

    // GBM.
    static struct gbm_device *CreateDevice(int fd)
    {
        if (!CardOf(fd)) return nullptr;
        ++K().gbm_devices;
        // A made-up, non-null handle. It must never be dereferenced; the fakes that receive it
        // ignore it.
        return (struct gbm_device *)(intptr_t)(0x6000 + fd);
    }
    static void DestroyDevice(struct gbm_device *) { --K().gbm_devices; }
    // Other formats are reported as unsupported, which fits LockFront, where buffers are ARGB8888
    // too.
    static int FormatSupported(struct gbm_device *, uint32_t format, uint32_t) { return format == GBM_FORMAT_ARGB8888; }
    static FakeBo *NewBo(uint32_t w, uint32_t h, uint32_t stride, uint32_t format, uint32_t flags)
    {
        // Handles count up from 1, which leaves 0 free for its usual meaning of no cursor image.
        return new FakeBo{w, h, stride, format, flags, (uint32_t)++K().next_handle_};
    }
    static void DestroyFakeBo(FakeBo *bo)
    {
        // The callback runs first because it receives the buffer and may still read it or its user
        // data.
        if (bo->destroy) bo->destroy((struct gbm_bo *)bo, bo->user);
        delete bo;
    }
    static struct gbm_bo *BoCreate(struct gbm_device *, uint32_t w, uint32_t h, uint32_t format, uint32_t flags)
    {
        FakeBo *bo = NewBo(w, h, K().cursor_stride ? K().cursor_stride : w * 4, format, flags);
        K().cursor_bos.push_back(bo);
        return (struct gbm_bo *)bo;
    }
    static void BoDestroy(struct gbm_bo *b)
    {
        auto &list = K().cursor_bos;
        // Taken off the list while the pointer is still valid; DestroyFakeBo then frees it.
        list.erase(std::remove(list.begin(), list.end(), (FakeBo *)b), list.end());
        DestroyFakeBo((FakeBo *)b);
    }
    static uint32_t BoWidth(struct gbm_bo *b) { return ((FakeBo *)b)->w; }
    static uint32_t BoHeight(struct gbm_bo *b) { return ((FakeBo *)b)->h; }
    static uint32_t BoStride(struct gbm_bo *b) { return ((FakeBo *)b)->stride; }
    static uint32_t BoFormat(struct gbm_bo *b) { return ((FakeBo *)b)->format; }
    static union gbm_bo_handle BoHandle(struct gbm_bo *b)
    {
        union gbm_bo_handle h;
        // Clears the full 64 bits first, because the handle fills only half of the union.
        h.u64 = 0;
        h.u32 = ((FakeBo *)b)->handle;
        return h;
    }
    static int BoWrite(struct gbm_bo *b, const void *data, size_t size)
    {
        FakeBo *bo = (FakeBo *)b;
        // The bytes are kept even when the call then fails, so a test can see what was sent.
        // Success needs exactly stride * height: 256 * 64 = 16384 for a 64x64 buffer without
        // padding.
        bo->written.assign((const uint8_t *)data, (const uint8_t *)data + size);
        return size == (size_t)bo->stride * bo->h ? 0 : -1;
    }
    static struct gbm_device *BoDevice(struct gbm_bo *) { return nullptr; }
    // Replaces earlier data without running its callback; only the last pair set is used when the
    // buffer is destroyed.
    static void BoSetUserData(struct gbm_bo *b, void *data, void (*destroy)(struct gbm_bo *, void *))
    {
        ((FakeBo *)b)->user = data;
        ((FakeBo *)b)->destroy = destroy;
    }
    static void *BoGetUserData(struct gbm_bo *b) { return ((FakeBo *)b)->user; }
    static struct gbm_surface *SurfaceCreate(struct gbm_device *, uint32_t w, uint32_t h, uint32_t, uint32_t)
    {
        FakeSurface *s = new FakeSurface{w, h, {}};
        K().surfaces_made.push_back(s);
        K().surface_sizes.push_back({w, h});
        return (struct gbm_surface *)s;
    }
    static void SurfaceDestroy(struct gbm_surface *surface)
    {
        FakeSurface *s = (FakeSurface *)surface;
        // Frees locked buffers as well and runs their callbacks, so no buffer of this surface may
        // be used afterwards.
        for (FakeBo *bo : s->bos) DestroyFakeBo(bo);
        auto &list = K().surfaces_made;
        list.erase(std::remove(list.begin(), list.end(), s), list.end());
        delete s;
    }
    // Three buffers per surface, as GBM keeps them.
    static struct gbm_bo *LockFront(struct gbm_surface *surface)
    {
        FakeSurface *s = (FakeSurface *)surface;
        for (FakeBo *bo : s->bos) {
            // Released buffers are reused before new ones are made, so user data attached to a
            // buffer is still there when it comes round again.
            if (!bo->locked) return bo->locked = true, (struct gbm_bo *)bo;
        }
        // With all three locked the call fails, so a caller that never releases buffers gets null
        // on its fourth lock.
        if (s->bos.size() >= 3) return nullptr;
        FakeBo *bo = NewBo(s->w, s->h, s->w * 4, GBM_FORMAT_ARGB8888, 0);
        bo->locked = true;
        s->bos.push_back(bo);
        return (struct gbm_bo *)bo;
    }
    static void Release(struct gbm_surface *, struct gbm_bo *b) { ((FakeBo *)b)->locked = false; }

    static void *Lookup(const char *name)
    {
        // Built once on first use and shared by every instance; the functions find their state
        // through current_, so the table holds none.
        static const std::map<std::string, void *> table = {
            {"drmModeFreeResources", (void *)FreeResources},
            {"drmModeFreeFB", (void *)Free},
            {"drmModeFreeCrtc", (void *)FreeCrtc},
            {"drmModeFreeConnector", (void *)FreeConnector},
            {"drmModeFreeEncoder", (void *)FreeEncoder},
            {"drmGetCap", (void *)GetCap},
            {"drmSetMaster", (void *)SetMaster},
            {"drmAuthMagic", (void *)AuthMagic},
            {"drmModeGetResources", (void *)GetResources},
            {"drmModeAddFB", (void *)AddFB},
            {"drmModeAddFB2", (void *)Unused},
            {"drmModeRmFB", (void *)RmFB},
            {"drmModeGetFB", (void *)Unused},
            {"drmModeGetCrtc", (void *)GetCrtc},
            {"drmModeSetCrtc", (void *)SetCrtc},
            {"drmModeCrtcGetGamma", (void *)GetGamma},
            {"drmModeCrtcSetGamma", (void *)SetGamma},
            {"drmModeSetCursor", (void *)SetCursor},
            {"drmModeSetCursor2", (void *)SetCursor2},
            {"drmModeMoveCursor", (void *)MoveCursor},
            {"drmModeGetEncoder", (void *)GetEncoder},
            {"drmModeGetConnector", (void *)GetConnector},
            {"drmHandleEvent", (void *)HandleEvent},
            {"drmModePageFlip", (void *)PageFlip},
            {"drmSetClientCap", (void *)Unused},
            {"drmModeGetPlaneResources", (void *)Unused},
            {"drmModeGetPlane", (void *)Unused},
            {"drmModeObjectGetProperties", (void *)GetObjectProperties},
            {"drmModeObjectSetProperty", (void *)SetObjectProperty},
            {"drmModeGetProperty", (void *)GetProperty},
            {"drmModeFreeProperty", (void *)FreeProperty},
            {"drmModeFreeObjectProperties", (void *)FreeObjectProperties},
            {"drmModeFreePlane", (void *)Unused},
            {"drmModeFreePlaneResources", (void *)Unused},
            {"drmModeSetPlane", (void *)Unused},
            {"gbm_device_is_format_supported", (void *)FormatSupported},
            {"gbm_device_destroy", (void *)DestroyDevice},
            {"gbm_create_device", (void *)CreateDevice},
            {"gbm_bo_get_width", (void *)BoWidth},
            {"gbm_bo_get_height", (void *)BoHeight},
            {"gbm_bo_get_stride", (void *)BoStride},
            {"gbm_bo_get_format", (void *)BoFormat},
            {"gbm_bo_get_handle", (void *)BoHandle},
            {"gbm_bo_write", (void *)BoWrite},
            {"gbm_bo_get_device", (void *)BoDevice},
            {"gbm_bo_set_user_data", (void *)BoSetUserData},
            {"gbm_bo_get_user_data", (void *)BoGetUserData},
            {"gbm_bo_destroy", (void *)BoDestroy},
            {"gbm_bo_create", (void *)BoCreate},
            {"gbm_surface_create", (void *)SurfaceCreate},
            {"gbm_surface_destroy", (void *)SurfaceDestroy},
            {"gbm_surface_lock_front_buffer", (void *)LockFront},
            {"gbm_surface_release_buffer", (void *)Release},
        };
        auto it = table.find(name);
        // A name outside the table and the one named by missing_symbol look the same to the
        // loader, so a test can imitate an older library without changing the table.
        return it == table.end() || K().missing_symbol == name ? nullptr : it->second;
    }
    // Gives the loader an address for symbols that have no behaviour here; a call reports -ENOSYS.
    static int Unused() { return -ENOSYS; }

    // Inline, so the header can be included in several source files and they still share one
    // pointer.
    static inline FakeKMS *current_ = nullptr;
    std::map<int, File> files_;
    std::vector<std::unique_ptr<Dir>> dirs_;
    int live_ = 0;
    int next_fb_ = 0;
    int next_handle_ = 0;
};

}  // namespace hux_test
