// The IBus and Fcitx signal handlers on messages built with libdbus: the
// text and editing events they send, and the signals they ignore.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hux_test_dbus.h"
#include "hux_alloc_check.h"
#include "ime_test_util.h"
#include "core/linux/HUX_ime.h"

namespace {

using hux_test::Texts;

// The names that the signals and the peer are built from. The handlers are called directly, so
// these names need no real service behind them; ctx_path serves the Fcitx cases too. A name with a
// leading colon, like service_owner, is a connection's unique bus name.
const char ibus_ic[] = "org.freedesktop.IBus.InputContext";
const char fcitx_ic[] = "org.fcitx.Fcitx.InputContext1";
const char ctx_path[] = "/org/freedesktop/IBus/InputContext_3";
const char service_owner[] = ":1.42";

// One bus and the event queue for the whole program.
class Handlers : public ::testing::Test {
protected:
    // Runs once, before the first SetUp. The addresses must be in the environment before HUX_Init
    // and HUX_DBus_GetContext, or the library could connect to the user's own buses.
    static void SetUpTestSuite()
    {
        bus = new hux_test::TestBus;
        setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", hux_test::DeadBusAddress().c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete bus;
        bus = nullptr;
    }
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, but TearDown still follows.
        ASSERT_EQ(HUX_Init(HUX_INIT_EVENTS), 0) << HUX_GetError();
        dbus = HUX_DBus_GetContext();
        ASSERT_NE(dbus, nullptr);
        // Both event types are enabled explicitly, so the expected texts do not depend on their
        // default state.
        HUX_EventState(HUX_TEXTINPUT, HUX_ENABLE);
        HUX_EventState(HUX_TEXTEDITING, HUX_ENABLE);
    }
    void TearDown() override { HUX_Quit(); }

    static hux_test::TestBus *bus;
    // Fetched anew for each test, because TearDown shuts the library down in between.
    HUX_DBusContext *dbus = nullptr;
};
hux_test::TestBus *Handlers::bus = nullptr;

using Builder = std::function<void(DBusMessageIter *)>;

// The numbers of one IBusAttribute in wire order. The cases treat start and end as character
// offsets with end exclusive: {3, 1, 2, 5} marks characters 2, 3 and 4. Entries of type 3 give the
// reported range, those of type 1 are passed over.
struct Attribute {
    uint32_t type, value, start, end;
};

// An IBus text: a variant of ("IBusText", {}, text, variant of
// ("IBusAttrList", {}, [variant of ("IBusAttribute", {}, type, value, start, end)])).
void AppendIBusText(DBusMessageIter *iter, const char *text, const std::vector<Attribute> &attrs = {},
                    const char *name = "IBusText")
{
    // Opens a variant and the struct in it, then writes the two fields that the three IBus objects
    // share: the type name and an empty dictionary. Both iterators come from the caller, because
    // they must stay alive until close_struct ends the containers.
    auto open_struct = [](DBusMessageIter *outer, DBusMessageIter *variant, DBusMessageIter *st, const char *sig,
                          const char *type_name) {
        // A variant has to announce its full content signature when it is opened. The struct
        // inside takes nullptr, since libdbus derives its signature from the fields appended.
        dbus_message_iter_open_container(outer, DBUS_TYPE_VARIANT, sig, variant);
        dbus_message_iter_open_container(variant, DBUS_TYPE_STRUCT, nullptr, st);
        // libdbus takes the address of the value, which for a string is the address of the char
        // pointer.
        dbus_message_iter_append_basic(st, DBUS_TYPE_STRING, &type_name);
        DBusMessageIter dict;
        dbus_message_iter_open_container(st, DBUS_TYPE_ARRAY, "{sv}", &dict);
        dbus_message_iter_close_container(st, &dict);
    };
    // Closes in the reverse order of opening, as libdbus requires: the struct first, then the
    // variant around it.
    auto close_struct = [](DBusMessageIter *outer, DBusMessageIter *variant, DBusMessageIter *st) {
        dbus_message_iter_close_container(variant, st);
        dbus_message_iter_close_container(outer, variant);
    };
    // One variant and struct pair for the text and one for the attribute list. The text's pair
    // stays open while the list is written, as the list is the text's last field.
    DBusMessageIter tv, ts, lv, ls, array;
    open_struct(iter, &tv, &ts, "(sa{sv}sv)", name);
    dbus_message_iter_append_basic(&ts, DBUS_TYPE_STRING, &text);
    open_struct(&ts, &lv, &ls, "(sa{sv}av)", "IBusAttrList");
    dbus_message_iter_open_container(&ls, DBUS_TYPE_ARRAY, "v", &array);
    for (const Attribute &a : attrs) {
        DBusMessageIter av, as;
        open_struct(&array, &av, &as, "(sa{sv}uuuu)", "IBusAttribute");
        for (uint32_t v : {a.type, a.value, a.start, a.end}) dbus_message_iter_append_basic(&as, DBUS_TYPE_UINT32, &v);
        close_struct(&array, &av, &as);
    }
    dbus_message_iter_close_container(&ls, &array);
    close_struct(&ts, &lv, &ls);
    close_struct(iter, &tv, &ts);
}

void AppendUInt32(DBusMessageIter *iter, uint32_t v)
{
    dbus_message_iter_append_basic(iter, DBUS_TYPE_UINT32, &v);
}

// Takes dbus_bool_t and not bool, because libdbus reads a 32-bit value from the address.
void AppendBool(DBusMessageIter *iter, dbus_bool_t v)
{
    dbus_message_iter_append_basic(iter, DBUS_TYPE_BOOLEAN, &v);
}

// One piece of an Fcitx pre-edit. The cases expect a highlight for formats 0x10 and 0x18, which
// share the bit 0x10, and none for 0.
struct Part {
    const char *text;
    int32_t format;
};

// Fcitx's formatted pre-edit: [(text, format)], then the cursor byte
// unless it is negative.
Builder FcitxPreedit(const std::vector<Part> &parts, int32_t cursor)
{
    // Captures by value, because the builder runs after the braced list that made the parts is
    // gone. Only the pointers in the parts are copied, so the texts must outlive the builder; the
    // cases use literals.
    return [parts, cursor](DBusMessageIter *iter) {
        DBusMessageIter array;
        dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "(si)", &array);
        for (const Part &p : parts) {
            DBusMessageIter st;
            dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &st);
            dbus_message_iter_append_basic(&st, DBUS_TYPE_STRING, &p.text);
            dbus_message_iter_append_basic(&st, DBUS_TYPE_INT32, &p.format);
            dbus_message_iter_close_container(&array, &st);
        }
        dbus_message_iter_close_container(iter, &array);
        if (cursor >= 0) dbus_message_iter_append_basic(iter, DBUS_TYPE_INT32, &cursor);
    };
}

// One signal and what must come of it. The fields are filled by position, so a case that changes a
// late one spells out those before it. handled is about whether the signal is the back end's own:
// a malformed signal from the right sender is still handled, though it sends no text.
struct Case {
    const char *name;
    const char *member;
    Builder args;
    // The events as strings: "input TEXT" for a commit, and "edit TEXT START LENGTH" for a
    // pre-edit, with -1 for a number that is not known.
    Texts expected;
    bool extended = false;
    const char *sender = service_owner;
    const char *path = ctx_path;
    const char *interface = nullptr;  // the back end's
    bool handled = true;
};

// The caller owns the message and must unref it. A null sender leaves the message without one, and
// an empty args leaves it without arguments.
DBusMessage *Signal(const Case &c, const char *interface)
{
    DBusMessage *msg = dbus_message_new_signal(c.path, c.interface ? c.interface : interface, c.member);
    dbus_message_set_sender(msg, c.sender);
    DBusMessageIter iter;
    dbus_message_iter_init_append(msg, &iter);
    if (c.args) c.args(&iter);
    return msg;
}

void RunCases(HUX_DBusContext *dbus, const std::vector<Case> &cases, const char *interface, const char *service,
              DBusHandlerResult (*handler)(HUX_DBusContext *, DBusMessage *, const HUX_IME_Peer *))
{
    // A sender may match either the service name or its current owner; the IBus cases try both.
    const HUX_IME_Peer peer = {ctx_path, service, service_owner};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set to "1" or "0" for every case, so that no case inherits the mode of the one before.
        HUX_SetHint("HUX_IME_SUPPORT_EXTENDED_TEXT", c.extended ? "1" : "0");
        DBusMessage *msg = Signal(c, interface);
        EXPECT_EQ(handler(dbus, msg, &peer),
                  c.handled ? DBUS_HANDLER_RESULT_HANDLED : DBUS_HANDLER_RESULT_NOT_YET_HANDLED);
        dbus_message_unref(msg);
        // Checked for refused signals too: they must leave no text behind. Emptying the queue here
        // also keeps one case's events out of the next.
        EXPECT_EQ(hux_test::TakeTexts(), c.expected);
    }
}

TEST_F(Handlers, IBusSignals)
{
    // Text is sent in pieces of at most 31 bytes, so 70 bytes arrive as 31 + 31 + 8.
    const std::string seventy(70, 'x');
    // 30 + 2 = 32 bytes. A cut after 31 would split the two-byte character, so the first piece
    // must stop at 30 and the second carry the whole character.
    const std::string thirty_and_e = std::string(30, 'a') + "\xC3\xA9";
    const std::vector<Case> cases = {
        {"a 70-byte commit",
         "CommitText",
         [&](DBusMessageIter *i) { AppendIBusText(i, seventy.c_str()); },
         {"input " + std::string(31, 'x'), "input " + std::string(31, 'x'), "input " + std::string(8, 'x')}},
        {"a commit cut before a character",
         "CommitText",
         [&](DBusMessageIter *i) { AppendIBusText(i, thirty_and_e.c_str()); },
         {"input " + std::string(30, 'a'), "input \xC3\xA9"}},
        {"a wrong struct name",
         "CommitText",
         [](DBusMessageIter *i) { AppendIBusText(i, "lost", {}, "IBusTexts"); },
         {}},
        {"an empty commit", "CommitText", [](DBusMessageIter *i) { AppendIBusText(i, ""); }, {}},
        {"not a variant",
         "CommitText",
         [](DBusMessageIter *i) {
             // A bare string where the IBusText variant belongs: the signal is handled, but sends
             // nothing.
             const char *s = "plain";
             dbus_message_iter_append_basic(i, DBUS_TYPE_STRING, &s);
         },
         {}},
        {"a pre-edit",
         "UpdatePreeditText",
         [](DBusMessageIter *i) {
             // Two bytes but one character, so the length is 1. Without extended text the numbers
             // give the piece's start and length, and the cursor is not reported.
             AppendIBusText(i, "\xC2\xB4");
             AppendUInt32(i, 1);
             AppendBool(i, TRUE);
         },
         {"edit \xC2\xB4 0 1"}},
        {"an empty pre-edit",
         "UpdatePreeditText",
         [](DBusMessageIter *i) {
             // Unlike an empty commit, an empty pre-edit does send an event, which tells the
             // application to clear what it shows.
             AppendIBusText(i, "");
             AppendUInt32(i, 0);
             AppendBool(i, FALSE);
         },
         {"edit  0 0"}},
        {"a long pre-edit in pieces",
         "UpdatePreeditText",
         [&](DBusMessageIter *i) { AppendIBusText(i, thirty_and_e.c_str()); },
         {"edit " + std::string(30, 'a') + " 0 30", "edit \xC3\xA9 30 1"}},
        {"the highlighted range",
         "UpdatePreeditText",
         [](DBusMessageIter *i) {
             // The first range of type 3 wins: 2 to 5 gives start 2 and length 3, and neither the
             // later 0 to 1 nor the cursor at 6 is reported.
             AppendIBusText(i, "abcdef", {{1, 5, 0, 6}, {3, 1, 2, 5}, {3, 1, 0, 1}});
             AppendUInt32(i, 6);
         },
         {"edit abcdef 2 3"},
         true},
        {"the cursor without a highlight",
         "UpdatePreeditText",
         [](DBusMessageIter *i) {
             // With no entry of type 3, the cursor becomes the start and the length is -1.
             AppendIBusText(i, "abc", {{1, 5, 0, 3}});
             AppendUInt32(i, 2);
         },
         {"edit abc 2 -1"},
         true},
        {"neither highlight nor cursor",
         "UpdatePreeditText",
         [](DBusMessageIter *i) { AppendIBusText(i, "abc"); },
         {"edit abc -1 -1"},
         true},
        {"highlights outside the text give way to one inside",
         "UpdatePreeditText",
         [](DBusMessageIter *i) {
             // The text has 3 characters in 4 bytes, so an end of 4 is outside although it would
             // fit the bytes. The two entries with huge offsets would turn negative as int and
             // must not pass a signed comparison. Only 1 to 3 remains, giving start 1 and length
             // 2.
             AppendIBusText(i, "ab\xC3\xA9",
                            {{3, 1, 2, 1},
                             {3, 1, 1, 4},
                             {3, 1, 0xFFFFFFFF, 0xFFFFFFFF},
                             {3, 1, 0x80000000, 0x80000001},
                             {3, 1, 1, 3}});
             AppendUInt32(i, 0);
         },
         {"edit ab\xC3\xA9 1 2"},
         true},
        {"a highlight that ends before it starts, and a cursor",
         "UpdatePreeditText",
         [](DBusMessageIter *i) {
             // The reversed range is dropped and the cursor takes over. Position 3, right after
             // the last character, is still valid.
             AppendIBusText(i, "abc", {{3, 1, 2, 1}});
             AppendUInt32(i, 3);
         },
         {"edit abc 3 -1"},
         true},
        {"a cursor past the text",
         "UpdatePreeditText",
         [](DBusMessageIter *i) {
             // One more than the 3 characters, so the cursor counts as unknown.
             AppendIBusText(i, "abc");
             AppendUInt32(i, 4);
         },
         {"edit abc -1 -1"},
         true},
        {"a cursor beyond the int range",
         "UpdatePreeditText",
         [](DBusMessageIter *i) {
             // As an int this would be negative, so it has to be rejected before or without such a
             // conversion.
             AppendIBusText(i, "abc");
             AppendUInt32(i, 0x80000000);
         },
         {"edit abc -1 -1"},
         true},
        {"a pre-edit without text", "UpdatePreeditText", [](DBusMessageIter *i) { AppendUInt32(i, 2); }, {}},
        {"hidden", "HidePreeditText", nullptr, {"edit  0 0"}},
        {"the service's name as sender",
         "CommitText",
         [](DBusMessageIter *i) { AppendIBusText(i, "ok"); },
         {"input ok"},
         false,
         "org.freedesktop.IBus"},
        {"a foreign sender",
         "CommitText",
         [](DBusMessageIter *i) { AppendIBusText(i, "forged"); },
         {},
         false,
         ":1.99",
         ctx_path,
         nullptr,
         false},
        {"another input context",
         "CommitText",
         [](DBusMessageIter *i) { AppendIBusText(i, "elsewhere"); },
         {},
         false,
         service_owner,
         "/org/freedesktop/IBus/InputContext_4",
         nullptr,
         false},
        {"another interface",
         "CommitText",
         [](DBusMessageIter *i) { AppendIBusText(i, "other"); },
         {},
         false,
         service_owner,
         ctx_path,
         "org.example.Other",
         false},
        {"another member", "UpdateLookupTable", nullptr, {}, false, service_owner, ctx_path, nullptr, false},
    };
    // The last four cases each change one thing, the sender, path, interface or member, and must
    // come back unhandled.
    RunCases(dbus, cases, ibus_ic, "org.freedesktop.IBus", HUX_IBus_HandleMessage);
}

TEST_F(Handlers, FcitxSignals)
{
    // The builder keeps the pointer, not a copy of the text, so seventy below has to live until
    // RunCases returns.
    auto commit = [](const char *text) {
        return [text](DBusMessageIter *i) { dbus_message_iter_append_basic(i, DBUS_TYPE_STRING, &text); };
    };
    const std::string seventy(70, 'y');
    // Fcitx counts the cursor in bytes, while events count characters: byte 3 in "a\xC3\xA9" "b"
    // becomes 2. A highlight's place follows from the parts before it: "cd" after "ab" starts at 2
    // with length 2. A pre-edit whose argument is not an array clears the text, whereas an IBus
    // pre-edit without text sends nothing.
    const std::vector<Case> cases = {
        {"a commit", "CommitString", commit("hello"), {"input hello"}},
        {"a 70-byte commit",
         "CommitString",
         commit(seventy.c_str()),
         {"input " + std::string(31, 'y'), "input " + std::string(31, 'y'), "input " + std::string(8, 'y')}},
        {"an empty commit", "CommitString", commit(""), {}},
        {"a commit without text", "CommitString", nullptr, {}},
        {"parts joined",
         "UpdateFormattedPreedit",
         FcitxPreedit({{"ab", 0}, {"cd", 0x10}, {"e", 0}}, 5),
         {"edit abcde 0 5"}},
        {"the highlight from 2 to 4",
         "UpdateFormattedPreedit",
         FcitxPreedit({{"ab", 0}, {"cd", 0x10}, {"e", 0}}, 5),
         {"edit abcde 2 2"},
         true},
        {"a highlight at the end",
         "UpdateFormattedPreedit",
         FcitxPreedit({{"ab", 0}, {"cd", 0x18}}, 4),
         {"edit abcd 2 2"},
         true},
        {"a dead key", "UpdateFormattedPreedit", FcitxPreedit({{"\xC2\xB4", 0x10}}, 2), {"edit \xC2\xB4 0 1"}, true},
        {"the cursor in characters",
         "UpdateFormattedPreedit",
         FcitxPreedit({{"a\xC3\xA9", 0}, {"b", 0}}, 3),
         {"edit a\xC3\xA9"
          "b 2 -1"},
         true},
        {"no cursor", "UpdateFormattedPreedit", FcitxPreedit({{"ab", 0}}, -1), {"edit ab -1 -1"}, true},
        {"only empty parts", "UpdateFormattedPreedit", FcitxPreedit({{"", 0}, {"", 0x10}}, 0), {"edit  0 0"}},
        {"not an array", "UpdateFormattedPreedit", commit("abc"), {"edit  0 0"}},
        {"a foreign sender", "CommitString", commit("forged"), {}, false, ":1.7", ctx_path, nullptr, false},
        {"no sender", "CommitString", commit("forged"), {}, false, nullptr, ctx_path, nullptr, false},
        {"another input context",
         "CommitString",
         commit("elsewhere"),
         {},
         false,
         service_owner,
         "/other",
         nullptr,
         false},
    };
    RunCases(dbus, cases, fcitx_ic, "org.freedesktop.portal.Fcitx", HUX_Fcitx_HandleMessage);
}

TEST_F(Handlers, NoInputContextAcceptsNothing)
{
    // The null path stands for having no input context. Sender, interface and member would suit
    // the IBus handler, which would otherwise send an empty pre-edit.
    const HUX_IME_Peer peer = {nullptr, "org.freedesktop.IBus", service_owner};
    DBusMessage *msg = dbus_message_new_signal(ctx_path, ibus_ic, "HidePreeditText");
    dbus_message_set_sender(msg, service_owner);
    EXPECT_EQ(HUX_IBus_HandleMessage(dbus, msg, &peer), DBUS_HANDLER_RESULT_NOT_YET_HANDLED);
    // The handlers do not take over the message, so one message serves both calls and is released
    // once.
    EXPECT_EQ(HUX_Fcitx_HandleMessage(dbus, msg, &peer), DBUS_HANDLER_RESULT_NOT_YET_HANDLED);
    dbus_message_unref(msg);
    EXPECT_EQ(hux_test::TakeTexts(), Texts{});
}

}  // namespace
