// Drops onto an X11 window from an XDND source of the test's own, and the
// URI forms a drop can carry.
#include "x11_input_test.h"

#include <algorithm>

#include "video/HUX_uri_c.h"
#include "video/x11/HUX_x11dnd.h"

namespace hux_x11_test {
namespace {

// Plays the source side of a drag and drop against a window of the library in the same process,
// and checks the file and text events that come out. X11Drop holds the source window and speaks
// the protocol: enter with the offered types, position, drop, the selection transfer, and the
// replies of the target. Since both sides share a process, a wait has to pump the library's
// events, or the target would not answer. Drop() runs a whole exchange and collects the texts in
// dropped_, while the refusal tests send single messages. The URI tests call the parsing functions
// directly.
std::string HostName()
{
    // gethostname may leave a cut-off name without a terminator; the zeroed buffer and the length
    // of one less guarantee it.
    char name[256] = {0};
    gethostname(name, sizeof(name) - 1);
    return name;
}

TEST(X11Uri, LocalPathsOfDroppedUris)
{
    const std::string host = HostName();
    // The cases are built from the machine's real name: a host is accepted when it matches in
    // full, not when one is merely the start of the other.
    const struct {
        std::string uri;
        const char *path;  // nullptr: none
    } cases[] = {
        {"file:///home/u/a%20b.txt", "/home/u/a b.txt"},
        {"file:/tmp/x", "/tmp/x"},
        {"file://" + host + "/tmp/x", "/tmp/x"},
        {"file://" + host + "x/tmp/x", nullptr},              // longer than the host name
        {"file://" + host.substr(0, 1) + "/tmp/x", nullptr},  // only its start
        {"file://elsewhere.invalid/tmp/x", nullptr},
        {"http://host/x", nullptr},
        {"//tmp/y", "/tmp/y"},
        {"/" + host + "/y", "/y"},
        {"/home/u/x", nullptr},
        {"relative/path", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri);
        // The function takes a char pointer it may write through, so it gets a terminated copy.
        // The copy must outlive the checks, since the result may point into it.
        std::vector<char> buf(c.uri.begin(), c.uri.end());
        buf.push_back('\0');
        const char *path = HUX_URIToLocal(buf.data());
        if (c.path) {
            ASSERT_NE(path, nullptr);
            EXPECT_STREQ(path, c.path);
        } else {
            EXPECT_EQ(path, nullptr) << path;
        }
    }
}

TEST(X11Uri, PercentDecoding)
{
    // An escape cut short by the end of the string is dropped, so "abc%4" gives "abc". A complete
    // one with a digit that is not hexadecimal stays as it is.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {{"abc%4", "abc"}, {"abc%", "abc"},      {"%zz", "%zz"},    {"%4z", "%4z"},
                 {"%41", "A"},     {"a%2fb%2F", "a/b/"}, {"plain", "plain"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        char buf[32];
        snprintf(buf, sizeof(buf), "%s", c.in);
        // The length 0 makes the function measure the string itself; it returns the decoded
        // length, 4 for "a%2fb%2F".
        EXPECT_EQ(HUX_URIDecode(buf, 0), (int)strlen(c.out));
        EXPECT_STREQ(buf, c.out);
    }
    // Cleared first, so EINVAL must come from this call.
    errno = 0;
    EXPECT_EQ(HUX_URIDecode(nullptr, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    char buf[] = "x";
    // A negative length is refused even with a valid buffer.
    EXPECT_EQ(HUX_URIDecode(buf, -1), -1);
}

// An XDND source on the test's connection.
class X11Drop : public X11InputTest {
protected:
    void SetUpDrop()
    {
        StartXvfb();
        StartVideo();
        window_ = CreateWindow(0, 0, 100, 100, HUX_WINDOW_SHOWN);
        ASSERT_NE(window_, nullptr);
        HUX_EventState(HUX_DROPFILE, HUX_ENABLE);
        HUX_EventState(HUX_DROPTEXT, HUX_ENABLE);
        // The window is not mapped; it is an address for replies. An event sent with an empty mask
        // goes to the client that created the window, so the library's messages arrive on this
        // connection.
        source_ = XCreateSimpleWindow(dpy(), client().root(), 0, 0, 1, 1, 0, 0, 0);
        XSync(dpy(), False);
        // Throws away the events of the window's creation, so they do not mix with those of a
        // drop.
        Drain(50);
    }

    // In the messages sent here l0 is the source window, the address the target replies to.
    void Message(const char *type, long l0, long l1, long l2 = 0, long l3 = 0, long l4 = 0)
    {
        XEvent e = ClientMessage32(XWindow(window_), type, l0);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        Send(XWindow(window_), e);
    }

    // The next message of that type that reached the source.
    bool Reply(const char *type, XClientMessageEvent *out)
    {
        const Atom want = client().Intern(type);
        return WaitFor([&] {
            XEvent e;
            // Does not block, and removes what it finds: replies of other types that come before
            // the wanted one are lost.
            while (XCheckTypedWindowEvent(dpy(), source_, ClientMessage, &e))
                if (e.xclient.message_type == want) {
                    *out = e.xclient;
                    return true;
                }
            // The library sends its reply from here; without the pump the wait would run out.
            HUX_PumpEvents();
            return false;
        });
    }

    // Offers the types, drops at time 1234 and serves the data; the
    // conversion request the library made is kept.
    std::vector<HUX_Event> Drop(int version, const std::vector<const char *> &types, const std::string &data,
                                XSelectionRequestEvent *request = nullptr)
    {
        std::vector<HUX_Event> events;
        // As owner of the selection, the source window receives the library's conversion request.
        XSetSelectionOwner(dpy(), client().Intern("XdndSelection"), source_, CurrentTime);
        long t[3] = {0, 0, 0};
        // The enter message has room for three types; more need XdndTypeList. Unused places stay
        // 0, which is no atom.
        for (size_t i = 0; i < types.size() && i < 3; ++i) t[i] = (long)client().Intern(types[i]);
        // The version sits in the top byte, so 5 becomes 0x05000000. The lowest bit is clear: the
        // types are in the message itself.
        Message("XdndEnter", (long)source_, (long)version << 24, t[0], t[1], t[2]);
        // The pointer position is packed as x in the upper and y in the lower 16 bits.
        Message("XdndPosition", (long)source_, 0, (10 << 16) | 10, CurrentTime,
                (long)client().Intern("XdndActionCopy"));
        XClientMessageEvent status;
        EXPECT_TRUE(Reply("XdndStatus", &status));
        EXPECT_EQ(status.data.l[0], (long)XWindow(window_));
        // 1 says that the target accepts a drop here.
        EXPECT_EQ(status.data.l[1], 1);
        Message("XdndDrop", (long)source_, 0, 1234);
        XEvent e;
        const bool asked = WaitFor([&] {
            HUX_PumpEvents();
            return XCheckTypedWindowEvent(dpy(), source_, SelectionRequest, &e) == True;
        });
        EXPECT_TRUE(asked);
        // The check above does not end the function, and without a request there is nothing to
        // answer.
        if (!asked) return events;
        if (request) *request = e.xselectionrequest;
        const XSelectionRequestEvent req = e.xselectionrequest;
        // The data must be in the property before the notification goes out, because that is the
        // signal to read it.
        SetBytes(req.requestor, req.property, req.target, data);
        XEvent notify;
        memset(&notify, 0, sizeof(notify));
        notify.xselection.type = SelectionNotify;
        notify.xselection.requestor = req.requestor;
        notify.xselection.selection = req.selection;
        notify.xselection.target = req.target;
        notify.xselection.property = req.property;
        notify.xselection.time = req.time;
        // With an empty mask the event reaches the creator of the requestor window, the library's
        // connection.
        XSendEvent(dpy(), req.requestor, False, 0, &notify);
        XSync(dpy(), False);
        XClientMessageEvent finished;
        EXPECT_TRUE(Reply("XdndFinished", &finished));
        // 1 reports a completed drop. The oversized drop passes through here too, so it is also
        // reported as completed.
        EXPECT_EQ(finished.data.l[1], 1);
        for (const HUX_Event &ev : Drain(50)) {
            events.push_back(ev);
            // The text is copied because the next step frees it. Callers read dropped_; drop.file
            // in the returned events is no longer valid.
            if (ev.type == HUX_DROPFILE || ev.type == HUX_DROPTEXT)
                dropped_.push_back(ev.drop.file ? ev.drop.file : "");
            if (ev.type == HUX_DROPFILE || ev.type == HUX_DROPTEXT) HUX_free(ev.drop.file);
        }
        return events;
    }

    // Replaces a property with bytes, in requests of at most 4 MiB.
    void SetBytes(Window w, Atom property, Atom type, const std::string &data)
    {
        // The server limits the size of a request, so large data goes in pieces: 64 MiB takes 16
        // requests, one byte more takes 17.
        constexpr size_t CHUNK = 4u << 20;
        size_t done = 0;
        // The body runs at least once, so empty data still replaces the old property with an empty
        // one.
        do {
            const size_t n = std::min(CHUNK, data.size() - done);
            XChangeProperty(dpy(), w, property, type, 8, done ? PropModeAppend : PropModeReplace,
                            (const unsigned char *)data.data() + done, (int)n);
            done += n;
        } while (done < data.size());
        XSync(dpy(), False);
    }

    // Offers the types through XdndTypeList; whether the position is accepted.
    bool OfferTypeList(Atom type, int format, const std::vector<long> &types)
    {
        const Atom list = client().Intern("XdndTypeList");
        if (format == 32) {
            XChangeProperty(dpy(), source_, list, type, 32, PropModeReplace, (const unsigned char *)types.data(),
                            (int)types.size());
        } else {
            // The same atoms cut into bytes, lowest first: four types become 16 items of format 8.
            std::vector<unsigned char> bytes;
            for (const long t : types)
                for (int i = 0; i < 4; ++i) bytes.push_back((unsigned char)(t >> (8 * i)));
            XChangeProperty(dpy(), source_, list, type, 8, PropModeReplace, bytes.data(), (int)bytes.size());
        }
        // The set lowest bit tells the target to read the types from XdndTypeList, which is why
        // the property is written first.
        Message("XdndEnter", (long)source_, (5L << 24) | 1);
        Message("XdndPosition", (long)source_, 0, 0, CurrentTime, 0);
        XClientMessageEvent status;
        EXPECT_TRUE(Reply("XdndStatus", &status));
        return status.data.l[1] == 1;
    }

    // A window id that was in use and is gone.
    Window GoneWindow()
    {
        const Window w = XCreateSimpleWindow(dpy(), client().root(), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(dpy(), w);
        // The library talks over another connection, so the window must be gone on the server
        // before its id is used.
        XSync(dpy(), False);
        return w;
    }

    HUX_Window *window_ = nullptr;
    Window source_ = None;
    // Grows with each Drop(); a test that drops twice clears it or compares the total.
    std::vector<std::string> dropped_;
};

TEST_F(X11Drop, AUriListGivesItsFilesAndOneCompletion)
{
    SetUpDrop();
    XSelectionRequestEvent req;
    const std::vector<HUX_Event> events =
        Drop(5, {"text/uri-list"}, "file:///tmp/a%20b\r\nhttp://x/y\r\nfile:/tmp/c\r\n", &req);
    // Three lines give two files: the http address has no local path and produces no event.
    EXPECT_EQ(Only(events, HUX_DROPFILE).size(), 2u);
    EXPECT_EQ(Only(events, HUX_DROPCOMPLETE).size(), 1u);
    EXPECT_EQ(dropped_, (std::vector<std::string>{"/tmp/a b", "/tmp/c"}));
    EXPECT_EQ(client().AtomName(req.target), "text/uri-list");
    // The conversion carries the time from the drop message, not the current one.
    EXPECT_EQ(req.time, 1234u);
}

TEST_F(X11Drop, PlainTextListedFirstWinsAndGivesItsLines)
{
    SetUpDrop();
    XSelectionRequestEvent req;
    // Both types are wanted, so the order of the offer decides. The last line counts although no
    // newline follows it.
    const std::vector<HUX_Event> events = Drop(5, {"text/plain", "text/uri-list"}, "one\ntwo", &req);
    EXPECT_EQ(client().AtomName(req.target), "text/plain");
    EXPECT_EQ(Only(events, HUX_DROPTEXT).size(), 2u);
    EXPECT_EQ(dropped_, (std::vector<std::string>{"one", "two"}));
}

TEST_F(X11Drop, VersionZeroConvertsAtCurrentTime)
{
    SetUpDrop();
    XSelectionRequestEvent req;
    Drop(0, {"text/uri-list"}, "file:///tmp/z", &req);
    // The message still carries 1234 in the place of the time, but for version 0 it must be
    // ignored.
    EXPECT_NE(req.time, 1234u);
    EXPECT_EQ(dropped_, (std::vector<std::string>{"/tmp/z"}));
}

TEST_F(X11Drop, NoWantedTypeIsRefused)
{
    SetUpDrop();
    Message("XdndEnter", (long)source_, 5L << 24, (long)client().Intern("image/png"));
    Message("XdndPosition", (long)source_, 0, 0, CurrentTime, 0);
    XClientMessageEvent status;
    ASSERT_TRUE(Reply("XdndStatus", &status));
    EXPECT_EQ(status.data.l[1], 0);
    // The source drops in spite of the refusal; it must still get an answer, one that reports
    // failure, and the application no completion.
    Message("XdndDrop", (long)source_, 0, 1234);
    XClientMessageEvent finished;
    ASSERT_TRUE(Reply("XdndFinished", &finished));
    EXPECT_EQ(finished.data.l[1], 0);
    EXPECT_TRUE(Only(Drain(50), HUX_DROPCOMPLETE).empty());
}

TEST_F(X11Drop, TypeListsAreReadOnlyAsAtoms)
{
    SetUpDrop();
    // The one wanted type comes last, so it is found only if the list is read to its end.
    const long types[4] = {(long)client().Intern("image/png"), (long)client().Intern("text/html"),
                           (long)client().Intern("application/x-other"), (long)client().Intern("text/uri-list")};
    // The three cases name the same atoms and differ in the property's type or item size, so a
    // refusal can have no other cause.
    const struct {
        const char *what;
        Atom type;
        int format;
        bool accepted;
    } cases[] = {
        {"atoms", XA_ATOM, 32, true},
        {"cardinals", XA_CARDINAL, 32, false},
        {"the atoms' bytes", XA_ATOM, 8, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OfferTypeList(c.type, c.format, std::vector<long>(types, types + 4)), c.accepted);
    }
}

// Each type costs a round trip for its name: a source's list is read only
// so far.
TEST_F(X11Drop, TypeListsAreReadUpToTheirFirst1024Types)
{
    SetUpDrop();
    // Positions count from 0: 1023 is the 1024th type and still read, 1024 is the first one beyond
    // the limit.
    for (const size_t position : {1023u, 1024u}) {
        SCOPED_TRACE(position);
        // Unwanted types fill the list up to the wanted one, so acceptance depends on its
        // position.
        std::vector<long> types(position + 1, (long)client().Intern("image/png"));
        types[position] = (long)client().Intern("text/uri-list");
        EXPECT_EQ(OfferTypeList(XA_ATOM, 32, types), position < 1024);
    }
}

// Drop data is read up to 64 MiB; more is not read at all, and the drop
// ends without events.
TEST_F(X11Drop, DataBeyond64MiBIsNotRead)
{
    SetUpDrop();
    const size_t cap = 64u << 20;
    std::string text(cap, 'x');
    // Exactly at the limit, and without a newline: the whole text arrives as one line.
    std::vector<HUX_Event> events = Drop(5, {"text/plain"}, text);
    EXPECT_EQ(Only(events, HUX_DROPCOMPLETE).size(), 1u);
    ASSERT_EQ(dropped_.size(), 1u);
    EXPECT_EQ(dropped_[0].size(), cap);
    // Drop() appends, so the first text is cleared before the next drop.
    dropped_.clear();

    // One byte over the limit.
    text.push_back('x');
    events = Drop(5, {"text/plain"}, text);
    EXPECT_TRUE(Only(events, HUX_DROPTEXT).empty());
    EXPECT_TRUE(Only(events, HUX_DROPCOMPLETE).empty());
}

// The default error handler would end the process: in a child.
TEST_F(X11Drop, ASourceThatIsGoneGetsNoDrop)
{
    RunInChild([this] {
        SetUpDrop();
        // Requests that name this window raise BadWindow, both when its type list is read and when
        // a reply is sent to it.
        const Window gone = GoneWindow();
        const long copy = (long)client().Intern("XdndActionCopy");
        Message("XdndEnter", (long)gone, (5L << 24) | 1);  // its types in XdndTypeList
        Message("XdndPosition", (long)gone, 0, (10 << 16) | 10, CurrentTime, copy);
        Message("XdndDrop", (long)gone, 0, 1234);
        // Offered by a real source, answered to one that is gone.
        Message("XdndEnter", (long)source_, 5L << 24, (long)client().Intern("text/uri-list"));
        Message("XdndPosition", (long)gone, 0, (10 << 16) | 10, CurrentTime, copy);
        // The position came from the other window, so nothing was accepted for this source and its
        // drop is refused.
        Message("XdndDrop", (long)source_, 0, 1234);
        const std::vector<HUX_Event> events = Drain(100);
        EXPECT_TRUE(Only(events, HUX_DROPFILE).empty());
        EXPECT_TRUE(Only(events, HUX_DROPCOMPLETE).empty());
        XClientMessageEvent finished;
        ASSERT_TRUE(Reply("XdndFinished", &finished));
        EXPECT_EQ(finished.data.l[1], 0) << "refused";

        // A regular drop afterwards shows that the broken exchanges left no state behind that
        // spoils the next one.
        Drop(5, {"text/uri-list"}, "file:///tmp/after");
        EXPECT_EQ(dropped_, (std::vector<std::string>{"/tmp/after"}));
    });
}

}  // namespace
}  // namespace hux_x11_test
