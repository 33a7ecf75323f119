// Hints: priorities against the environment, watchers, resets and the
// boolean reading.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "hux_memory_hooks.h"
#include "hux_raw_enums.h"

namespace {

// The fixture unsets both variables and clears the store before and after each test, so a test
// that uses a further name has to clean up its variable itself.
constexpr const char *kHint = "HUX_TEST_HINT";
constexpr const char *kOther = "HUX_TEST_OTHER_HINT";

using Text = std::optional<std::string>;

// Keeps NULL apart from an empty text, so an expected NULL never matches "". The text is copied,
// so a recorded call does not depend on the callback's pointers afterwards.
Text T(const char *s)
{
    return s ? Text(s) : std::nullopt;
}

struct Call {
    std::string name;
    Text old_value, new_value;
    Text stored;  // what HUX_GetHint answered during the call
    // Compares all four members, so comparing two vectors of calls checks their number, their
    // order and what the store answered during each.
    bool operator==(const Call &) const = default;
};

// The quotes tell an empty text, or the text NULL, from a missing one in failure messages.
std::string Show(const Text &t)
{
    return t ? "\"" + *t + "\"" : "NULL";
}

// Lets gtest print the calls when a comparison fails; it is found because it stands in the same
// namespace as Call.
std::ostream &operator<<(std::ostream &os, const Call &c)
{
    return os << "{" << c.name << ", " << Show(c.old_value) << ", " << Show(c.new_value) << ", stored "
              << Show(c.stored) << "}";
}

struct Watcher {
    std::vector<Call> calls;
    static void Callback(void *userdata, const char *name, const char *old_value, const char *new_value)
    {
        auto *self = static_cast<Watcher *>(userdata);
        // The hint is read again inside the callback, which shows whether the change had reached
        // the store when the watcher was called.
        self->calls.push_back({name, T(old_value), T(new_value), T(HUX_GetHint(name))});
    }
    // Registering calls the callback at once, so most tests empty the calls afterwards. The store
    // keeps the address of this object: a Watcher must not move while registered, and must stay
    // alive until Del or HUX_ClearHints unless nothing changes the hint in between.
    void Add(const char *name = kHint) { HUX_AddHintCallback(name, Callback, this); }
    void Del(const char *name = kHint) { HUX_DelHintCallback(name, Callback, this); }
};

class HintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv(kHint);
        unsetenv(kOther);
        HUX_ClearHints();
        HUX_ClearError();
        // Counted after the clear, so that entries left from earlier do not enter the baseline.
        allocations_ = HUX_GetNumAllocations();
    }
    void TearDown() override
    {
        // Has to come before the count: it frees the entries and registrations a test left behind,
        // and only then does a difference mean a fault in the store.
        HUX_ClearHints();
        unsetenv(kHint);
        unsetenv(kOther);
        EXPECT_EQ(HUX_GetNumAllocations(), allocations_) << "the store leaked or freed twice";
    }
    int allocations_ = 0;
};

TEST_F(HintTest, EnvironmentWinsExceptOverOverride)
{
    EXPECT_TRUE(HUX_SetHint(kHint, "x11"));
    EXPECT_STREQ(HUX_GetHint(kHint), "x11");

    // Changes the environment behind the store's back: x11 stays stored, but reads now give the
    // variable.
    setenv(kHint, "wayland", 1);
    EXPECT_FALSE(HUX_SetHint(kHint, "kmsdrm"));
    EXPECT_STREQ(HUX_GetHint(kHint), "wayland");
    EXPECT_FALSE(HUX_SetHintWithPriority(kHint, "kmsdrm", HUX_HINT_DEFAULT));

    EXPECT_TRUE(HUX_SetHintWithPriority(kHint, "kmsdrm", HUX_HINT_OVERRIDE));
    EXPECT_STREQ(HUX_GetHint(kHint), "kmsdrm");

    // An empty variable is set all the same.
    setenv(kOther, "", 1);
    EXPECT_FALSE(HUX_SetHint(kOther, "1"));
    EXPECT_STREQ(HUX_GetHint(kOther), "");
}

TEST_F(HintTest, StoredTextIsACopy)
{
    // An array rather than a literal, so that it can be changed after the store. If the store kept
    // the pointer, the hint would read "Xirst".
    char value[] = "first";
    ASSERT_TRUE(HUX_SetHint(kHint, value));
    value[0] = 'X';
    EXPECT_STREQ(HUX_GetHint(kHint), "first");
}

TEST_F(HintTest, PriorityOrder)
{
    struct Case {
        // Plain ints, since some cases lie outside the enum. As 32-bit unsigned numbers INT_MIN is
        // 2147483648, one above INT_MAX, so it replaces it; -1 is 4294967295 and then refuses
        // override.
        int first, second;
        bool stored;
    } cases[] = {
        {HUX_HINT_NORMAL, HUX_HINT_NORMAL, true},
        {HUX_HINT_NORMAL, HUX_HINT_DEFAULT, false},
        {HUX_HINT_DEFAULT, HUX_HINT_NORMAL, true},
        {HUX_HINT_OVERRIDE, HUX_HINT_NORMAL, false},
        {HUX_HINT_OVERRIDE, HUX_HINT_OVERRIDE, true},
        {HUX_HINT_NORMAL, HUX_HINT_OVERRIDE, true},
        // Compared as unsigned: a negative priority is above override.
        {HUX_HINT_OVERRIDE, -1, true},
        {-1, HUX_HINT_OVERRIDE, false},
        {INT_MAX, INT_MIN, true},
    };
    for (const Case &c : cases) {
        // Drops the priority the last case left; after a stored -1 the next "first" could
        // otherwise be refused.
        HUX_ClearHints();
        ASSERT_TRUE(hux_test_SetHintWithPriority(kHint, "first", c.first));
        EXPECT_EQ(hux_test_SetHintWithPriority(kHint, "second", c.second), c.stored) << c.first << " then " << c.second;
        EXPECT_STREQ(HUX_GetHint(kHint), c.stored ? "second" : "first") << c.first << " then " << c.second;
    }
}

TEST_F(HintTest, SameTextCallsNoWatcherYetTakesThePriority)
{
    ASSERT_TRUE(HUX_SetHintWithPriority(kHint, "1", HUX_HINT_NORMAL));
    Watcher w;
    w.Add();
    w.calls.clear();
    EXPECT_TRUE(HUX_SetHintWithPriority(kHint, "1", HUX_HINT_OVERRIDE));
    EXPECT_TRUE(w.calls.empty());
    // The entry now holds override priority.
    EXPECT_FALSE(HUX_SetHint(kHint, "2"));
    // A refused store does not call the watcher either.
    EXPECT_TRUE(w.calls.empty());
}

TEST_F(HintTest, WatchersSeeTheChangeBeforeItIsStored)
{
    Watcher w;
    w.Add();
    ASSERT_EQ(w.calls.size(), 1u);
    w.calls.clear();

    HUX_SetHint(kHint, "a");
    HUX_SetHint(kHint, "b");
    HUX_SetHint(kHint, NULL);
    HUX_SetHint(kHint, NULL);  // NULL over NULL: no change
    HUX_SetHint(kHint, "c");
    // Five stores give four calls. In each, the stored text equals the old value and not the new
    // one, which shows that watchers run before the store changes.
    const std::vector<Call> expected = {
        {kHint, std::nullopt, "a", std::nullopt},
        {kHint, "a", "b", "a"},
        {kHint, "b", std::nullopt, "b"},
        {kHint, std::nullopt, "c", std::nullopt},
    };
    EXPECT_EQ(w.calls, expected);
}

// A watcher that changes the hint it watches: the watchers after it still
// get the old text of the outer change, and the nested change stands.
TEST_F(HintTest, WatcherThatChangesTheSameHint)
{
    // Static, because a lambda used as a plain function pointer cannot capture; each case arms it
    // again.
    static const char *trigger;
    static HUX_HintCallback change_again = [](void *, const char *name, const char *, const char *new_value) {
        if (new_value && trigger && HUX_strcmp(new_value, trigger) == 0) {
            // Disarmed before the nested store, which calls this same callback again, so there is
            // one nested change per case.
            trigger = nullptr;
            // Override priority is needed twice: the entry already holds it from "start", and in
            // the reset case the variable is set, which a lower priority does not get past.
            HUX_SetHintWithPriority(name, "nested", HUX_HINT_OVERRIDE);
        }
    };
    struct Case {
        const char *label;
        // The reset case removes its variable again before it returns, so that the final read
        // tests the store alone.
        void (*change)();
        std::vector<Call> calls;  // of the watcher called after the changing one
    } cases[] = {
        {"set",
         [] { HUX_SetHintWithPriority(kHint, "outer", HUX_HINT_OVERRIDE); },
         {{kHint, "start", "nested", "start"}, {kHint, "start", "outer", "nested"}}},
        {"reset",
         [] { setenv(kHint, "outer", 1), HUX_ResetHint(kHint), unsetenv(kHint); },
         {{kHint, "start", "nested", "start"}, {kHint, "start", "outer", "nested"}}},
    };
    for (const Case &c : cases) {
        HUX_ClearHints();
        ASSERT_TRUE(HUX_SetHintWithPriority(kHint, "start", HUX_HINT_OVERRIDE));
        Watcher later;
        later.Add();
        HUX_AddHintCallback(kHint, change_again, nullptr);  // newest: called first
        later.calls.clear();
        trigger = "outer";
        // The nested change runs in full inside the outer one. The later watcher therefore hears
        // start to nested first; then the outer round goes on and reports start to outer, while
        // the store already answers "nested".
        c.change();
        EXPECT_EQ(later.calls, c.calls) << c.label;
        EXPECT_STREQ(HUX_GetHint(kHint), "nested") << c.label;
        // The registration of the later watcher is not removed here; it goes with the next
        // HUX_ClearHints, in the next round or in TearDown.
        HUX_DelHintCallback(kHint, change_again, nullptr);
    }
}

TEST_F(HintTest, FirstStoreOfANameCallsNoWatcher)
{
    Watcher w;
    // Registered under the other name, because registering for kHint would itself make the entry
    // and the store below would no longer be its first.
    w.Add(kOther);
    w.calls.clear();
    EXPECT_TRUE(HUX_SetHint(kHint, "1"));
    EXPECT_TRUE(w.calls.empty());
}

TEST_F(HintTest, RegistrationCallsOnceWithTheValueInForce)
{
    struct Case {
        const char *env;
        const char *stored;
        Text expected;
    } cases[] = {
        {nullptr, nullptr, std::nullopt},
        {"from-env", nullptr, "from-env"},
        {nullptr, "stored", "stored"},
        {"from-env", "stored", "from-env"},  // the store is refused under the variable
    };
    for (const Case &c : cases) {
        HUX_ClearHints();
        if (c.env) {
            setenv(kHint, c.env, 1);
        } else {
            unsetenv(kHint);
        }
        if (c.stored) {
            HUX_SetHint(kHint, c.stored);
        }
        Watcher w;
        w.Add();
        // At registration nothing changes, so the old and the new value are both the value in
        // force.
        const std::vector<Call> expected = {{kHint, c.expected, c.expected, c.expected}};
        EXPECT_EQ(w.calls, expected) << "env " << Show(T(c.env)) << " stored " << Show(T(c.stored));
        w.Del();
    }
}

TEST_F(HintTest, RegistrationMakesAnEmptyDefaultEntry)
{
    Watcher w;
    w.Add();
    EXPECT_EQ(HUX_GetHint(kHint), nullptr);
    // HUX_ResetHint answers true for a name that has an entry and false for one that has none, so
    // several tests use it to probe for an entry.
    EXPECT_TRUE(HUX_ResetHint(kHint)) << "no entry was made";
    // Default priority: a store at default priority is taken.
    EXPECT_TRUE(HUX_SetHintWithPriority(kHint, "v", HUX_HINT_DEFAULT));
}

TEST_F(HintTest, APairIsRegisteredOnce)
{
    Watcher w, other;
    w.Add();
    // The same callback with the same userdata: it is called at once again, but the store still
    // holds one registration for the pair.
    w.Add();
    other.Add();
    EXPECT_EQ(w.calls.size(), 2u) << "each registration calls at once";
    w.calls.clear();
    other.calls.clear();

    HUX_SetHint(kHint, "x");
    EXPECT_EQ(w.calls.size(), 1u);
    EXPECT_EQ(other.calls.size(), 1u);

    // The counts run on from the store of "x": w stays at 1 while other goes from 1 to 2.
    w.Del();
    HUX_SetHint(kHint, "y");
    EXPECT_EQ(w.calls.size(), 1u) << "one removal takes the only registration";
    EXPECT_EQ(other.calls.size(), 2u) << "another userdata is another watcher";
}

TEST_F(HintTest, NewestWatcherFirstAndSelfRemoval)
{
    static std::vector<std::string> order;
    order.clear();
    struct Named {
        const char *label;
        bool remove_self;
    };
    // Static, so that the lambda can name itself when it removes its own registration.
    static HUX_HintCallback callback = [](void *userdata, const char *name, const char *, const char *) {
        auto *self = static_cast<Named *>(userdata);
        order.push_back(self->label);
        if (self->remove_self) {
            // This runs while the store is going through its watchers, so that walk has to survive
            // losing the watcher it is calling; "first", which comes after "second", shows that it
            // does.
            HUX_DelHintCallback(name, callback, self);
        }
    };
    Named first{"first", false}, second{"second", false}, third{"third", false};
    for (Named *n : {&first, &second, &third}) HUX_AddHintCallback(kHint, callback, n);
    // Set only after registration, which already calls the callback and would have removed it
    // before the first store.
    second.remove_self = true;
    order.clear();

    HUX_SetHint(kHint, "1");
    EXPECT_EQ(order, (std::vector<std::string>{"third", "second", "first"}));
    order.clear();
    HUX_SetHint(kHint, "2");
    EXPECT_EQ(order, (std::vector<std::string>{"third", "first"}));
}

TEST_F(HintTest, DelOfAnUnknownNameOrPairDoesNothing)
{
    Watcher w;
    w.Add();
    // In turn: no name, a name without an entry, and the right callback with the wrong userdata.
    // The registration must outlast all three.
    HUX_DelHintCallback(NULL, Watcher::Callback, &w);
    HUX_DelHintCallback(kOther, Watcher::Callback, &w);
    HUX_DelHintCallback(kHint, Watcher::Callback, nullptr);
    w.calls.clear();
    HUX_SetHint(kHint, "1");
    EXPECT_EQ(w.calls.size(), 1u);
}

TEST_F(HintTest, InvalidRegistrations)
{
    Watcher w;
    struct Case {
        const char *name;
        HUX_HintCallback callback;
        const char *error;
    } cases[] = {
        {nullptr, Watcher::Callback, "Parameter 'name' is invalid"},
        {"", Watcher::Callback, "Parameter 'name' is invalid"},
        {kHint, nullptr, "Parameter 'callback' is invalid"},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so that a message left by the one before cannot pass for this
        // one's.
        HUX_ClearError();
        HUX_AddHintCallback(c.name, c.callback, &w);
        EXPECT_STREQ(HUX_GetError(), c.error);
    }
    EXPECT_TRUE(w.calls.empty());
    EXPECT_FALSE(HUX_ResetHint(kHint)) << "a refused registration made an entry";
}

TEST_F(HintTest, NullNames)
{
    EXPECT_FALSE(HUX_SetHint(NULL, "1"));
    EXPECT_FALSE(HUX_SetHintWithPriority(NULL, "1", HUX_HINT_OVERRIDE));
    EXPECT_EQ(HUX_GetHint(NULL), nullptr);
    EXPECT_FALSE(HUX_ResetHint(NULL));
    // Without a name there is no value to read, so the default is returned.
    EXPECT_TRUE(HUX_GetHintBoolean(NULL, HUX_TRUE));
}

TEST_F(HintTest, ResetOneHint)
{
    struct Case {
        const char *stored;
        HUX_HintPriority priority;
        const char *env;
        std::vector<Call> calls;
    } cases[] = {
        {"1", HUX_HINT_OVERRIDE, "1", {}},
        {"1", HUX_HINT_NORMAL, nullptr, {{kHint, "1", std::nullopt, "1"}}},
        {"1", HUX_HINT_OVERRIDE, "2", {{kHint, "1", "2", "1"}}},
        {nullptr, HUX_HINT_OVERRIDE, "2", {{kHint, std::nullopt, "2", std::nullopt}}},
        {nullptr, HUX_HINT_NORMAL, nullptr, {}},
    };
    for (const Case &c : cases) {
        HUX_ClearHints();
        unsetenv(kHint);
        // A NULL text is accepted like any other, so the last two cases reset an entry whose text
        // is already NULL.
        ASSERT_TRUE(HUX_SetHintWithPriority(kHint, c.stored, c.priority));
        if (c.env) setenv(kHint, c.env, 1);
        Watcher w;
        w.Add();
        w.calls.clear();
        // The stored text is compared with the variable: 1 against 2 calls the watcher, 1 against
        // 1 does not, and NULL stored with no variable set does not.
        EXPECT_TRUE(HUX_ResetHint(kHint));
        EXPECT_EQ(w.calls, c.calls) << "stored " << Show(T(c.stored)) << " env " << Show(T(c.env));
        EXPECT_EQ(T(HUX_GetHint(kHint)), T(c.env));
        // The entry stays with default priority and its watcher.
        unsetenv(kHint);
        EXPECT_TRUE(HUX_SetHintWithPriority(kHint, "again", HUX_HINT_DEFAULT));
        EXPECT_FALSE(w.calls.empty());
        w.Del();
    }
    EXPECT_FALSE(HUX_ResetHint(kOther));
}

TEST_F(HintTest, ResetAllHints)
{
    HUX_SetHint(kHint, "a");
    HUX_SetHintWithPriority(kOther, "b", HUX_HINT_OVERRIDE);
    setenv(kOther, "env", 1);
    Watcher w;
    // One watcher serves both names and tells them apart by the recorded name. The entries date
    // from the stores above, which makes kOther the newest.
    w.Add(kHint);
    w.Add(kOther);
    w.calls.clear();

    HUX_ResetHints();
    const std::vector<Call> expected = {
        {kOther, "b", "env", "b"},  // newest entry first
        {kHint, "a", std::nullopt, "a"},
    };
    EXPECT_EQ(w.calls, expected);
    EXPECT_EQ(HUX_GetHint(kHint), nullptr);
    EXPECT_STREQ(HUX_GetHint(kOther), "env");
    EXPECT_TRUE(HUX_SetHint(kHint, "again")) << "the priority was not reset";
}

TEST_F(HintTest, ClearForgetsValuesAndWatchers)
{
    Watcher w;
    w.Add();
    HUX_SetHintWithPriority(kHint, "stored", HUX_HINT_OVERRIDE);
    setenv(kOther, "env", 1);
    HUX_SetHintWithPriority(kOther, "stored", HUX_HINT_OVERRIDE);
    w.calls.clear();

    HUX_ClearHints();
    EXPECT_EQ(HUX_GetHint(kHint), nullptr);
    // The override text hid the variable until the clear; now the variable is read again.
    EXPECT_STREQ(HUX_GetHint(kOther), "env");
    EXPECT_FALSE(HUX_ResetHint(kHint));
    HUX_SetHint(kHint, "new");
    // The registration went with the entry: neither the clear nor the new store under the same
    // name reaches the watcher.
    EXPECT_TRUE(w.calls.empty());
    EXPECT_STREQ(HUX_GetHint(kHint), "new") << "the store is usable after a clear";
}

TEST(HintBoolean, ReadingRule)
{
    struct Case {
        const char *text;
        HUX_bool when_default_false, when_default_true;
    } cases[] = {
        {nullptr, HUX_FALSE, HUX_TRUE},  {"", HUX_FALSE, HUX_TRUE},       {"0", HUX_FALSE, HUX_FALSE},
        {"0x", HUX_FALSE, HUX_FALSE},    {"false", HUX_FALSE, HUX_FALSE}, {"FALSE", HUX_FALSE, HUX_FALSE},
        {"fAlSe", HUX_FALSE, HUX_FALSE}, {"1", HUX_TRUE, HUX_TRUE},       {"no", HUX_TRUE, HUX_TRUE},
        {"off", HUX_TRUE, HUX_TRUE},     {"true", HUX_TRUE, HUX_TRUE},    {"falsey", HUX_TRUE, HUX_TRUE},
        {" 0", HUX_TRUE, HUX_TRUE},
    };
    // Only NULL and the empty text give the default. "0x" is false like "0", and "false" counts in
    // any case but only as the whole text, so "falsey" is true. Leading space is not skipped, so "
    // 0" is true.
    for (const Case &c : cases) {
        EXPECT_EQ(HUX_GetStringBoolean(c.text, HUX_FALSE), c.when_default_false) << Show(T(c.text));
        EXPECT_EQ(HUX_GetStringBoolean(c.text, HUX_TRUE), c.when_default_true) << Show(T(c.text));
    }
}

TEST_F(HintTest, BooleanHintFollowsTheValueInForce)
{
    EXPECT_TRUE(HUX_GetHintBoolean(kHint, HUX_TRUE));
    HUX_SetHint(kHint, "0");
    EXPECT_FALSE(HUX_GetHintBoolean(kHint, HUX_TRUE));
    // The variable takes over from the stored "0"; the default is false here, so the true can only
    // come from the text.
    setenv(kHint, "yes", 1);
    EXPECT_TRUE(HUX_GetHintBoolean(kHint, HUX_FALSE));
}

// Allocation failures: the hook fails every request after the first few.
int fail_after = -1;
HUX_malloc_func real_malloc;

// A negative fail_after sets no limit. With 2, two requests succeed while it counts down to 0, and
// every later one fails until a test sets it again.
void *FailingMalloc(size_t size)
{
    if (fail_after == 0) return nullptr;
    if (fail_after > 0) fail_after--;
    return real_malloc(size);
}

class HintMemoryTest : public HintTest {
protected:
    void SetUp() override
    {
        HintTest::SetUp();
        fail_after = -1;
        hooks_.emplace(FailingMalloc);
        // Has to follow the installation directly, since the hook passes requests on through this
        // pointer, which starts out null.
        real_malloc = hooks_->saved().malloc_func;
        ASSERT_TRUE(hooks_->installed());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the hooks object goes before the base class clears the store and
        // compares the count.
        hooks_.reset();
        HintTest::TearDown();
    }
    std::optional<hux_test::ScopedMemoryHooks> hooks_;
};

TEST_F(HintMemoryTest, NewEntryWithoutMemory)
{
    for (int budget : {0, 1}) {  // the entry, then the copy of its name
        fail_after = budget;
        HUX_ClearError();
        // With a budget of 1 the entry is allocated but the copy of its name is not, so the store
        // has to give the entry up again; the probe below and the count in TearDown check that.
        EXPECT_FALSE(HUX_SetHint(kHint, "v")) << budget;
        EXPECT_STREQ(HUX_GetError(), "") << "a refused store sets no error";
        fail_after = -1;
        EXPECT_FALSE(HUX_ResetHint(kHint)) << "an entry was left after budget " << budget;
    }
    fail_after = 2;  // no room for the value: stored as NULL
    // The entry and the name use up the budget and the copy of the value fails, yet the store
    // still reports success.
    EXPECT_TRUE(HUX_SetHint(kHint, "v"));
    fail_after = -1;
    EXPECT_EQ(HUX_GetHint(kHint), nullptr);
}

TEST_F(HintMemoryTest, RegistrationWithoutMemory)
{
    for (int budget : {0, 1, 2}) {  // the watcher, the entry, the name copy
        Watcher w;
        fail_after = budget;
        HUX_ClearError();
        w.Add();
        fail_after = -1;
        // Unlike a refused store, a registration that runs out of memory sets an error.
        EXPECT_STREQ(HUX_GetError(), "Out of memory") << budget;
        EXPECT_TRUE(w.calls.empty()) << budget;
        // With a budget of 2 the watcher and the entry already exist when the name copy fails, so
        // both have to be undone; the count in TearDown would show a block left over.
        EXPECT_FALSE(HUX_ResetHint(kHint)) << "an entry was left after budget " << budget;
    }
}

}  // namespace
