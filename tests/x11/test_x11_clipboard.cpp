// The X11 clipboard against a second client on its own connection and
// thread: the library as owner serving it, and as requester reading it.
#include "x11_input_test.h"

#include <atomic>

#include "hux_test_threads.h"

namespace hux_x11_test {
namespace {

// Another program's side of a selection.
class Peer {
public:
    explicit Peer(const std::string &display)
        : dpy_(XOpenDisplay(display.c_str()))
    {
        window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(dpy_, window_, PropertyChangeMask);
        // The round trip makes sure the window exists on the server before another client can be
        // told its id.
        XSync(dpy_, False);
    }
    ~Peer()
    {
        // The thread uses dpy_, so it must have ended before the connection is closed.
        Stop();
        XCloseDisplay(dpy_);
    }
    Atom Atom_(const char *name) { return XInternAtom(dpy_, name, False); }

    // Takes the selection and answers requests in a thread: with the text
    // in the given type (in format 32, one item a byte), or not at all.
    void Own(const char *selection, const std::string &text, const char *type, bool answer = true, int format = 8)
    {
        const Atom sel = Atom_(selection), reply_type = Atom_(type);
        XSetSelectionOwner(dpy_, sel, window_, CurrentTime);
        // The server has handled the change of owner when Own returns, so a read that follows
        // finds this peer.
        XSync(dpy_, False);
        running_ = true;
        // The text is captured by value because the thread outlives the call. Until Stop, the
        // thread takes the events of dpy_, so Request on the same peer would compete with it for
        // them. A second Own needs a Stop first, as assigning over a joinable std::thread ends the
        // process.
        thread_ = std::thread([this, text, reply_type, answer, format] {
            // Xlib takes format 32 data as an array of long, whatever the size of a long, so each
            // character is widened to one. The number of items is text.size() in both formats.
            const std::vector<long> items(text.begin(), text.end());
            const unsigned char *data =
                format == 32 ? (const unsigned char *)items.data() : (const unsigned char *)text.data();
            while (running_) {
                // Xlib may already have read events into its own queue, and poll would not report
                // those, so the queue is emptied before each wait.
                while (XPending(dpy_)) {
                    XEvent e;
                    XNextEvent(dpy_, &e);
                    // A silent owner still takes requests off the queue but drops them, so the
                    // requestor hears nothing.
                    if (e.type != SelectionRequest || !answer) continue;
                    const XSelectionRequestEvent &req = e.xselectionrequest;
                    // The property is written before the notification goes out, because the
                    // requestor reads it as soon as it is notified.
                    XChangeProperty(dpy_, req.requestor, req.property, reply_type, format, PropModeReplace, data,
                                    (int)text.size());
                    XEvent reply;
                    memset(&reply, 0, sizeof(reply));
                    reply.xselection.type = SelectionNotify;
                    reply.xselection.requestor = req.requestor;
                    reply.xselection.selection = req.selection;
                    reply.xselection.target = req.target;
                    reply.xselection.property = req.property;
                    reply.xselection.time = req.time;
                    XSendEvent(dpy_, req.requestor, False, 0, &reply);
                    XFlush(dpy_);
                }
                // Until a request comes, looking at running_ now and then.
                struct pollfd input = {ConnectionNumber(dpy_), POLLIN, 0};
                poll(&input, 1, 20);
            }
        });
    }

    void Stop()
    {
        // Calling this again, or without Own, does no harm: the destructor does so after a test's
        // own Stop. The window lives on, so the peer still owns the selection but no longer
        // answers.
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }

    // Asks the owner for a target while the library pumps on this thread.
    struct Answer {
        // Also true for a refusal, which arrives as a notification with property None. It stays
        // false only if the wait ran out.
        bool answered = false;
        Atom property = None, type = None;
        int format = 0;
        std::string bytes;
        std::vector<Atom> atoms;
    };
    Answer Request(const char *selection, const char *target)
    {
        Answer answer;
        const Atom prop = Atom_("PEER_PROP");
        XConvertSelection(dpy_, Atom_(selection), Atom_(target), prop, window_, CurrentTime);
        XFlush(dpy_);
        // The library serves requests from its event pump on this same thread, so the wait has to
        // pump it; merely blocking for the reply would never see one.
        WaitFor([&] {
            HUX_PumpEvents();
            XEvent e;
            while (XCheckTypedWindowEvent(dpy_, window_, SelectionNotify, &e)) {
                answer.answered = true;
                answer.property = e.xselection.property;
            }
            return answer.answered;
        });
        if (answer.property != None) {
            unsigned char *data = nullptr;
            unsigned long n = 0, left = 0;
            // The length is in units of four bytes, so up to 4 MiB are read. True deletes the
            // property once it is read to the end, so the next Request does not find old data.
            XGetWindowProperty(dpy_, window_, prop, 0, 1 << 20, True, AnyPropertyType, &answer.type, &answer.format, &n,
                               &left, &data);
            if (data) {
                if (answer.format == 8) answer.bytes.assign((char *)data, n);
                // Format 32 items come back as longs, the size of an Atom, so they can be copied
                // as they are.
                if (answer.format == 32) answer.atoms.assign((Atom *)data, (Atom *)data + n);
                XFree(data);
            }
        }
        return answer;
    }

    std::string Name(Atom atom)
    {
        char *name = XGetAtomName(dpy_, atom);
        std::string s = name ? name : "";
        XFree(name);
        return s;
    }

private:
    Display *dpy_;
    Window window_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

class X11Clipboard : public X11InputTest {
protected:
    // Takes over the string from the library and frees it, so a call can be passed straight in. A
    // null result shows as "(null)" and cannot be mistaken for empty text.
    std::string Text(char *text)
    {
        std::string s = text ? text : "(null)";
        HUX_free(text);
        return s;
    }
};

TEST_F(X11Clipboard, OfferedTextIsServedFromTheLibrary)
{
    StartXvfb();
    StartVideo();
    Peer peer(server_->name());
    ASSERT_EQ(HUX_SetClipboardText("h\xC3\xA9llo"), 0) << HUX_GetError();
    // The second text replaces the first, and the peer must see only this one.
    ASSERT_EQ(HUX_SetClipboardText("hello \xC3\xA9"), 0);
    EXPECT_EQ(XGetSelectionOwner(dpy(), client().Intern("CLIPBOARD")), video()->clipboard_window);

    Peer::Answer targets = peer.Request("CLIPBOARD", "TARGETS");
    ASSERT_TRUE(targets.answered);
    std::vector<std::string> names;
    for (Atom a : targets.atoms) names.push_back(peer.Name(a));
    EXPECT_EQ(names,
              (std::vector<std::string>{"TARGETS", "UTF8_STRING", "text/plain", "text/plain;charset=utf-8", "TEXT"}));

    for (const char *target : {"UTF8_STRING", "text/plain", "text/plain;charset=utf-8", "TEXT"}) {
        SCOPED_TRACE(target);
        Peer::Answer text = peer.Request("CLIPBOARD", target);
        EXPECT_EQ(text.bytes, "hello \xC3\xA9");
        EXPECT_EQ(peer.Name(text.type), "UTF8_STRING");
        EXPECT_EQ(text.format, 8);
    }
    // A target that is not offered must still be answered, with property None, or the requestor
    // would wait until its time is up.
    Peer::Answer none = peer.Request("CLIPBOARD", "image/png");
    ASSERT_TRUE(none.answered);
    EXPECT_EQ(none.property, (Atom)None);

    // Reading back needs no conversion; nothing is left on the root window.
    EXPECT_EQ(Text(HUX_GetClipboardText()), "hello \xC3\xA9");
    int count = 0;
    Atom *props = XListProperties(dpy(), client().root(), &count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(client().AtomName(props[i]).find("HUX_"), std::string::npos);
    if (props) XFree(props);

    // Primary selection apart.
    ASSERT_EQ(HUX_SetPrimarySelectionText("primary"), 0);
    SyncLibrary();  // the new owner is in before the peer asks
    EXPECT_EQ(peer.Request("PRIMARY", "UTF8_STRING").bytes, "primary");
    // Setting the primary selection must not have replaced the clipboard text.
    EXPECT_EQ(peer.Request("CLIPBOARD", "UTF8_STRING").bytes, "hello \xC3\xA9");
}

TEST_F(X11Clipboard, AnotherOwnersTextIsRead)
{
    StartXvfb();
    StartVideo();
    Peer peer(server_->name());
    peer.Own("CLIPBOARD", "from peer \xE2\x82\xAC", "UTF8_STRING");
    EXPECT_EQ(Text(HUX_GetClipboardText()), "from peer \xE2\x82\xAC");
    EXPECT_TRUE(HUX_HasClipboardText());
    peer.Stop();

    // An answer in another type reads as "".
    Peer latin(server_->name());
    latin.Own("PRIMARY", "latin", "STRING");
    EXPECT_EQ(Text(HUX_GetPrimarySelectionText()), "");
    latin.Stop();

    // So does one in another format.
    Peer wide(server_->name());
    wide.Own("PRIMARY", "wide", "UTF8_STRING", true, 32);
    EXPECT_EQ(Text(HUX_GetPrimarySelectionText()), "");
}

// The default error handler would end the process: in a child.
TEST_F(X11Clipboard, ARequestorThatIsGoneGetsNoAnswer)
{
    RunInChild([this] {
        StartXvfb();
        StartVideo();
        ASSERT_EQ(HUX_SetClipboardText("mine"), 0) << HUX_GetError();
        // Created and destroyed at once, so the id is well formed but names no window, and writing
        // a property to it raises BadWindow.
        const Window gone = XCreateSimpleWindow(dpy(), client().root(), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(dpy(), gone);
        XEvent e;
        memset(&e, 0, sizeof(e));
        e.xselectionrequest.type = SelectionRequest;
        e.xselectionrequest.owner = video()->clipboard_window;
        e.xselectionrequest.requestor = gone;
        e.xselectionrequest.selection = client().Intern("CLIPBOARD");
        e.xselectionrequest.property = client().Intern("PEER_PROP");
        for (const char *target : {"UTF8_STRING", "TARGETS"}) {
            e.xselectionrequest.target = client().Intern(target);
            // With an empty event mask, the event goes to the client that created the destination
            // window, here the clipboard window, so the library sees it as a request.
            XSendEvent(dpy(), video()->clipboard_window, False, 0, &e);
        }
        XSync(dpy(), False);
        SyncLibrary();
        Drain(50);

        Peer peer(server_->name());
        // A proper request afterwards shows that the library survived and still serves its text.
        EXPECT_EQ(peer.Request("CLIPBOARD", "UTF8_STRING").bytes, "mine");
    });
}

TEST_F(X11Clipboard, WithoutOwnerCutBufferZeroIsRead)
{
    StartXvfb();
    StartVideo();
    // XStoreBytes fills cut buffer 0, and on this newly started server no client has taken
    // CLIPBOARD.
    XStoreBytes(dpy(), "cut", 3);
    XSync(dpy(), False);
    EXPECT_EQ(Text(HUX_GetClipboardText()), "cut");
}

TEST_F(X11Clipboard, LosingTheSelectionReportsOneUpdate)
{
    StartXvfb();
    StartVideo();
    ASSERT_EQ(HUX_SetPrimarySelectionText("mine"), 0);
    SyncLibrary();
    // Clears events from taking the selection, so the count below covers only its loss.
    Drain(50);
    Peer peer(server_->name());
    peer.Own("PRIMARY", "theirs", "UTF8_STRING");
    EXPECT_EQ(Only(Drain(200), HUX_CLIPBOARDUPDATE).size(), 1u);
}

TEST_F(X11Clipboard, ASilentOwnerTimesOutOnceAndKeepsItsSelection)
{
    StartXvfb();
    StartVideo();
    Peer peer(server_->name());
    peer.Own("CLIPBOARD", "never sent", "UTF8_STRING", false);
    const Window owner = XGetSelectionOwner(dpy(), client().Intern("CLIPBOARD"));

    // The lower bound shows that the library really waited for the owner, the upper one that it
    // gave up in time.
    hux_test::Stopwatch first;
    EXPECT_EQ(Text(HUX_GetClipboardText()), "");
    EXPECT_STREQ(HUX_GetError(), "Selection timeout");
    EXPECT_GE(first.ElapsedMs(), 1000);
    EXPECT_LT(first.ElapsedMs(), 3000);
    EXPECT_EQ(XGetSelectionOwner(dpy(), client().Intern("CLIPBOARD")), owner) << "another program's clipboard stays";

    // The same owner is still silent, yet this read must return at once instead of waiting out the
    // timeout again.
    hux_test::Stopwatch second;
    EXPECT_EQ(Text(HUX_GetClipboardText()), "");
    EXPECT_LT(second.ElapsedMs(), 100);
}

}  // namespace
}  // namespace hux_x11_test
