// The KMS/DRM driver's binding, card choice and displays against scripted
// cards, and its binding against the system's libdrm and libgbm.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>

#include "HUX_internal.h"
#include "fake_kms.h"
#include "hux_alloc_check.h"
#include "video/HUX_sysvideo.h"
#include "video/kmsdrm/HUX_kmsdrmvideo.h"

namespace {

using hux_test::FakeCard;
using hux_test::FakeKMS;
using hux_test::Mode;
using hux_test::Monitor;

// Checks how the driver binds libdrm and libgbm, which card it picks and how it turns connectors
// into displays. The symbol and card-choice tests call the driver's functions directly, while the
// display tests start the whole video subsystem. Apart from the first test, which needs the real
// libraries, a FakeKMS object supplies the cards and counts what is opened and fetched. Cards are
// scripted before the call that reads them, and the counts are read after the driver has let go.
TEST(KMSDRMSymbols, SystemLibrariesBindEveryFunction)
{
    // These handles keep both libraries loaded for the whole test, so the addresses dlsym gives
    // below stay comparable with the driver's pointers.
    void *drm = dlopen("libdrm.so.2", RTLD_NOW);
    void *gbm = dlopen("libgbm.so.1", RTLD_NOW);
    ASSERT_TRUE(drm && gbm) << "libdrm2 and libgbm1 are installed";
    ASSERT_EQ(HUX_KMSDRM_LoadSymbols(), 1) << HUX_GetError();
    EXPECT_EQ(HUX_KMSDRM_HAVE_LIBDRM, 1);
    EXPECT_EQ(HUX_KMSDRM_HAVE_GBM, 1);
// Picks the handle by the first letter of the module's name: a G means libgbm, anything else
// libdrm. The comparison shows that each driver pointer is the library's own function.
#define HUX_KMSDRM_CHECK(module, name) \
    EXPECT_EQ((void *)KMSDRM_##name, dlsym(#module[0] == 'G' ? gbm : drm, #name)) << #name;
    HUX_KMSDRM_SYMBOLS(HUX_KMSDRM_CHECK)
#undef HUX_KMSDRM_CHECK
    EXPECT_EQ(HUX_KMSDRM_LoadSymbols(), 1) << "a second reference";
    // Loads are counted. Two have succeeded by now, so this unload leaves the pointers bound and
    // the next one clears them.
    HUX_KMSDRM_UnloadSymbols();
    EXPECT_NE(KMSDRM_drmModeGetResources, nullptr) << "one reference still held";
    HUX_KMSDRM_UnloadSymbols();
    EXPECT_EQ(KMSDRM_drmModeGetResources, nullptr);
    EXPECT_EQ(KMSDRM_gbm_surface_create, nullptr);
    EXPECT_EQ(HUX_KMSDRM_HAVE_LIBDRM, 0);
    dlclose(drm);
    dlclose(gbm);
}

TEST(KMSDRMSymbols, OneMissingFunctionFailsTheLoad)
{
    // One function from each library, so a gap in either must undo the whole load, including the
    // libdrm pointers.
    for (const char *missing : {"drmModeSetPlane", "gbm_surface_release_buffer"}) {
        FakeKMS kms;
        kms.missing_symbol = missing;
        EXPECT_EQ(HUX_KMSDRM_LoadSymbols(), 0) << missing;
        EXPECT_EQ(KMSDRM_drmModeGetResources, nullptr) << "a failed load undoes itself";
        // With the function back, one load is paired with one unload. Had the failed load kept a
        // reference, the count would stay above zero here and the last check would find
        // gbm_create_device still bound.
        kms.missing_symbol.clear();
        ASSERT_EQ(HUX_KMSDRM_LoadSymbols(), 1);
        EXPECT_EQ(HUX_KMSDRM_HAVE_GBM, 1);
        HUX_KMSDRM_UnloadSymbols();
        EXPECT_EQ(KMSDRM_gbm_create_device, nullptr) << "the failed load left no reference behind";
    }
}

// A card whose connectors are all unplugged, though every count is above 0.
FakeCard Unplugged(const std::string &name)
{
    FakeCard card = Monitor(name);
    card.connectors[0].connected = false;
    return card;
}

// Each case scripts the cards, then asks for both the availability and the index. The expected
// value is the index itself, or -2 when no card will do.
TEST(KMSDRMCardChoice, Verdicts)
{
    struct Case {
        const char *what;
        std::function<void(FakeKMS &)> script;
        int expected;
    };
    const Case cases[] = {
        {"one monitor", [](FakeKMS &k) { k.cards = {Monitor("card0")}; }, 0},
        {"a later card without a monitor gives its own verdict",
         [](FakeKMS &k) {
             // card0 qualifies with 0, but the unplugged card1 comes later and replaces that with
             // -2.
             k.cards = {Monitor("card0"), Unplugged("card1")};
         },
         -2},
        {"an earlier one is overruled",
         [](FakeKMS &k) {
             // The answer is the number in the node's name and not its place in the list: card0
             // stands second here and still gives 0.
             k.cards = {Unplugged("card1"), Monitor("card0")};
         },
         0},
        {"a later card without CRTCs gives none",
         [](FakeKMS &k) {
             k.cards = {Monitor("card0"), Monitor("card1")};
             // Unlike an unplugged card, one without CRTCs leaves the earlier result of 0 alone.
             k.cards[1].crtcs.clear();
         },
         0},
        {"the last card with a monitor wins",
         [](FakeKMS &k) {
             k.cards = {Monitor("card0"), Monitor("card1")};
         },
         1},
        {"directory order, not numbers",
         [](FakeKMS &k) {
             // Both cards qualify and card1 is listed last, so the answer is 1 although 3 is the
             // higher number.
             k.cards = {Monitor("card3"), Monitor("card1")};
         },
         1},
        {"none connected", [](FakeKMS &k) { k.cards = {Unplugged("card0")}; }, -2},
        {"connected without modes",
         [](FakeKMS &k) {
             k.cards = {Monitor("card0")};
             k.cards[0].connectors[0].modes.clear();
         },
         -2},
        {"no CRTCs",
         [](FakeKMS &k) {
             k.cards = {Monitor("card0")};
             k.cards[0].crtcs.clear();
         },
         -2},
        {"a node that cannot be opened",
         [](FakeKMS &k) {
             k.cards = {Monitor("card0"), Monitor("card1")};
             // A node that fails to open is skipped, so the result from card0 stands.
             k.cards[1].can_open = false;
         },
         0},
        {"resources that cannot be read",
         [](FakeKMS &k) {
             k.cards = {Monitor("card0")};
             k.cards[0].resources_fail = true;
         },
         -2},
        {"master held elsewhere",
         [](FakeKMS &k) {
             k.cards = {Monitor("card0")};
             k.cards[0].master_elsewhere = true;
         },
         -2},
        {"master held elsewhere, not required",
         [](FakeKMS &k) {
             k.cards = {Monitor("card0")};
             k.cards[0].master_elsewhere = true;
             // A hint outlives the FakeKMS object it was set beside, so the loop clears it after
             // each case.
             HUX_SetHint("HUX_KMSDRM_REQUIRE_DRM_MASTER", "0");
         },
         0},
        {"no cards", [](FakeKMS &) {}, -2},
    };
    for (const Case &c : cases) {
        // A new script for each case starts the open-card and record counts at zero.
        FakeKMS kms;
        c.script(kms);
        // Availability folds a found card into 1 and passes a failure through: expected values 0
        // and 1 both give 1, while -2 stays -2.
        EXPECT_EQ(KMSDRM_Available(), c.expected < 0 ? c.expected : 1) << c.what;
        EXPECT_EQ(KMSDRM_GetCardIndex(), c.expected) << c.what;
        EXPECT_EQ(kms.open_cards(), 0) << c.what;
        EXPECT_EQ(kms.live_records(), 0) << c.what << ": every record fetched is freed";
        EXPECT_EQ(KMSDRM_drmModeGetResources, nullptr) << c.what << ": the libraries go with each card";
        HUX_SetHint("HUX_KMSDRM_REQUIRE_DRM_MASTER", nullptr);
    }
    HUX_Quit();  // clears the hints
}

// A hint made up of digits is taken as the index without looking at the cards, so "12" gives 12
// though card0 is the one card there. Text such as "1x", "-1" or " 1", or a number too large for
// an int such as 99999999999, falls back to probing, which finds card0 and gives 0.
TEST(KMSDRMCardChoice, IndexHint)
{
    struct Case {
        const char *hint;
        int expected;
        bool probes;
    };
    const Case cases[] = {{"1", 1, false}, {"12", 12, false}, {"1x", 0, true},         {"-1", 0, true},
                          {"", 0, true},   {" 1", 0, true},   {"99999999999", 0, true}};
    for (const Case &c : cases) {
        FakeKMS kms;
        kms.cards = {Monitor("card0")};
        HUX_SetHint("HUX_KMSDRM_DEVICE_INDEX", c.hint);
        KMSDRM_Available();
        // The availability check may open nodes too. Clearing its record means that what is found
        // below was opened by KMSDRM_GetCardIndex.
        kms.opened.clear();
        EXPECT_EQ(KMSDRM_GetCardIndex(), c.expected) << '"' << c.hint << '"';
        EXPECT_EQ(!kms.opened.empty(), c.probes) << '"' << c.hint << '"';
    }
    HUX_Quit();
}

// Goes through two ways of having no card: the directory is missing, or it holds a card with
// nothing plugged in. Both end without a device, but each leaves its own error text.
TEST(KMSDRMCardChoice, MissingDirectoryAndNoCard)
{
    FakeKMS kms;
    kms.dir_missing = true;
    EXPECT_EQ(KMSDRM_Available(), -2);
    EXPECT_STREQ(HUX_GetError(), "Failed to open directory '/dev/dri/'");
    EXPECT_EQ(HUX_VideoInit("KMSDRM"), -1);
    kms.dir_missing = false;
    kms.cards = {Unplugged("card0")};
    // The verdict of -2 travels on as the device index, which is why the refusal quotes that
    // number.
    EXPECT_EQ(KMSDRM_CreateDevice(), nullptr);
    EXPECT_STREQ(HUX_GetError(), "devindex (-2) must not be negative.");
    HUX_Quit();
}

// Fixture for tests of a started driver without windows. The card list starts out empty, so a test
// fills kms.cards before Start. Tests that start repeatedly call HUX_VideoQuit in between, because
// cards are read during the start. Teardown then expects no open card and no unfreed record.
class KMSDRMDisplayTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        HUX_VideoQuit();
        HUX_Quit();
        EXPECT_EQ(kms.open_cards(), 0);
        EXPECT_EQ(kms.live_records(), 0);
    }
    // Returns the result instead of asserting it, so that a test can attach its own case text.
    int Start() { return HUX_VideoInit("KMSDRM"); }
    KMSDRM_DisplayData *Data(int index) { return (KMSDRM_DisplayData *)HUX_GetDisplayDriverData(index); }
    FakeKMS kms;
};

// Scripts three connectors, two of them connected, and expects two displays. Each display must
// take its desktop mode from its own CRTC and list its own connector's modes.
TEST_F(KMSDRMDisplayTest, OneDisplayPerConnectedConnector)
{
    FakeCard card = Monitor("card0");
    // Copied from the first connector, so the two differ just in the fields set below.
    hux_test::FakeConnector second = card.connectors[0];
    second.id = 31;
    second.encoder_id = 21;
    second.possible_encoders = {21};
    second.modes = {Mode(800, 600, 75), Mode(640, 480, 60)};
    hux_test::FakeConnector unplugged = second;
    // Placed after the connected ones, so display numbers and connector positions still agree in
    // the loop below.
    unplugged.id = 32;
    unplugged.connected = false;
    card.connectors.push_back(second);
    card.connectors.push_back(unplugged);
    // Encoder 21 currently drives CRTC 11. The mask 0x2 has bit 1 set, which allows the second
    // CRTC in the card's list, the one added below.
    card.encoders.push_back({21, 11, 0x2});
    hux_test::FakeCrtc crtc = card.crtcs[0];
    crtc.id = 11;
    // The CRTC shows the second listed mode, so the desktop must be 640x480 and not 800x600, the
    // first in the list.
    crtc.mode = second.modes[1];
    card.crtcs.push_back(crtc);
    kms.cards = {card};

    ASSERT_EQ(Start(), 0) << HUX_GetError();
    ASSERT_EQ(HUX_GetNumVideoDisplays(), 2);
    EXPECT_EQ(kms.open_cards(), 0) << "the card closes until the first window";

    struct Expect {
        int modes;
        int desktop_w, desktop_h, refresh;
    };
    const Expect expect[] = {{3, 1920, 1080, 60}, {2, 640, 480, 60}};
    for (int d = 0; d < 2; ++d) {
        HUX_DisplayMode desktop;
        ASSERT_EQ(HUX_GetDesktopDisplayMode(d, &desktop), 0);
        EXPECT_EQ(desktop.w, expect[d].desktop_w);
        EXPECT_EQ(desktop.h, expect[d].desktop_h);
        EXPECT_EQ(desktop.refresh_rate, expect[d].refresh);
        EXPECT_EQ(desktop.format, (uint32_t)HUX_PIXELFORMAT_ARGB8888);
        ASSERT_EQ(HUX_GetNumDisplayModes(d), expect[d].modes);
        const auto &modes = kms.Card(0).connectors[d].modes;
        for (int m = 0; m < expect[d].modes; ++m) {
            HUX_DisplayMode mode;
            ASSERT_EQ(HUX_GetDisplayMode(d, m, &mode), 0);
            // Compares through the stored mode index and not through m, so the check holds in
            // whatever order the driver lists the modes.
            const int index = ((KMSDRM_DisplayModeData *)mode.driverdata)->mode_index;
            EXPECT_EQ(mode.w, modes[index].hdisplay);
            EXPECT_EQ(mode.h, modes[index].vdisplay);
            EXPECT_EQ(mode.refresh_rate, (int)modes[index].vrefresh);
        }
    }
}

// Follows the choice of the desktop mode: the CRTC's current mode if the connector lists it, else
// the preferred one, else the largest. The last two cases vary how the CRTC is reached.
TEST_F(KMSDRMDisplayTest, ModeFoundOnTheCrtc)
{
    struct Case {
        const char *what;
        std::vector<drmModeModeInfo> modes;
        std::function<void(FakeCard &)> script;
        int w, h;
    };
    const drmModeModeInfo preferred = Mode(1280, 1024, 60, DRM_MODE_TYPE_DRIVER | DRM_MODE_TYPE_PREFERRED);
    // Adding 1 to the clock leaves the size and refresh rate equal, yet the modes no longer match
    // byte for byte, so the preferred 1280x1024 is taken. In the case without a preferred mode,
    // 1600x900 and 1440x1000 both have 1,440,000 pixels, and the wider one, which is also listed
    // first, is expected.
    const Case cases[] = {
        {"the CRTC's mode, byte for byte",
         {Mode(1920, 1080, 60), Mode(1024, 768, 60)},
         [](FakeCard &c) { c.crtcs[0].mode = Mode(1024, 768, 60); },
         1024,
         768},
        {"a CRTC mode not listed gives the preferred one",
         {Mode(1920, 1080, 60), preferred},
         [](FakeCard &c) { c.crtcs[0].mode.clock += 1; },
         1280,
         1024},
        {"without a preferred mode the largest, never an empty one",
         {Mode(0, 0, 60), Mode(1024, 768, 60), Mode(1600, 900, 60), Mode(1440, 1000, 60)},
         [](FakeCard &c) { c.crtcs[0].mode_valid = false; },
         1600,
         900},
        {"CRTC id 0 takes the first the encoder allows",
         {Mode(1920, 1080, 60)},
         [](FakeCard &c) {
             c.encoders[0].crtc_id = 0;
             // Bit 1 allows the second CRTC, id 12, and not the first. That CRTC has no valid
             // mode, so the desktop comes from the connector's single listed mode.
             c.encoders[0].possible_crtcs = 0x2;
             hux_test::FakeCrtc other = c.crtcs[0];
             other.id = 12;
             other.mode_valid = false;
             c.crtcs.push_back(other);
         },
         1920,
         1080},
        {"no current encoder takes a possible one",
         {Mode(1920, 1080, 60)},
         [](FakeCard &c) { c.connectors[0].encoder_id = 0; },
         1920,
         1080},
    };
    for (const Case &c : cases) {
        kms.cards = {Monitor("card0", c.modes)};
        // Starts from a CRTC that shows the first listed mode exactly; the script then changes
        // what its case is about.
        kms.cards[0].crtcs[0].mode = c.modes[0];
        c.script(kms.cards[0]);
        ASSERT_EQ(Start(), 0) << c.what << ": " << HUX_GetError();
        HUX_DisplayMode desktop;
        ASSERT_EQ(HUX_GetDesktopDisplayMode(0, &desktop), 0);
        EXPECT_EQ(desktop.w, c.w) << c.what;
        EXPECT_EQ(desktop.h, c.h) << c.what;
        const KMSDRM_DisplayData *data = Data(0);
        EXPECT_EQ(memcmp(&data->crtc->mode, &data->initial_mode, sizeof(drmModeModeInfo)), 0)
            << c.what << ": the chosen mode goes into the CRTC record";
        EXPECT_NE(data->crtc->crtc_id, 0u) << c.what;
        // Stops the driver so that the next Start reads the newly scripted card.
        HUX_VideoQuit();
    }
}

// A display that cannot be set up must fail the whole start and still release the card and its
// records.
TEST_F(KMSDRMDisplayTest, DisplaysThatCannotBeSetUp)
{
    struct Case {
        const char *what;
        std::function<void(FakeCard &)> script;
        const char *error;
    };
    const Case cases[] = {
        {"no encoder",
         [](FakeCard &c) {
             c.connectors[0].encoder_id = 0;
             c.connectors[0].possible_encoders.clear();
         },
         "No connected encoder found for connector."},
        {"no CRTC",
         [](FakeCard &c) {
             c.encoders[0].possible_crtcs = 0;
             c.encoders[0].crtc_id = 99;
         },
         "No CRTC found for connector."},
        {"async capability unknown", [](FakeCard &c) { c.async_query_fails = true; }, nullptr},
    };
    for (const Case &c : cases) {
        kms.cards = {Monitor("card0")};
        c.script(kms.cards[0]);
        // The device is created separately from its start, which shows that choosing the card
        // succeeds and the failure comes from setting up its display.
        HUX_VideoDevice *device = KMSDRM_CreateDevice();
        ASSERT_NE(device, nullptr) << c.what;
        EXPECT_EQ(HUX_VideoInitWithDevice(device), -1) << c.what;
        EXPECT_EQ(kms.open_cards(), 0) << c.what;
        EXPECT_EQ(kms.live_records(), 0) << c.what;
        if (c.error) {
            kms.cards[0].async_query_fails = false;
            // The display's own text, then the start's.
            HUX_VideoDevice *again = KMSDRM_CreateDevice();
            // Here the driver's own start is called by hand, so the test does the core's part: it
            // makes the device current first, and afterwards quits it, clears the current device
            // and deletes it, in that order.
            HUX_SetVideoDevice(again);
            EXPECT_EQ(again->VideoInit(again), -1);
            EXPECT_STREQ(HUX_GetError(), "error getting KMSDRM displays information");
            again->VideoQuit(again);
            HUX_SetVideoDevice(nullptr);
            again->DeleteDevice(again);
        }
    }
}

// Variable refresh needs a capable connector and a property on the CRTC. The connector's property
// name matches in either case, while the CRTC's must be exactly VRR_ENABLED. When both are found,
// the start writes the value 1 once.
TEST_F(KMSDRMDisplayTest, VariableRefreshRate)
{
    struct Case {
        const char *what;
        std::map<std::string, uint64_t> connector, crtc;
        bool enabled_at_start;
    };
    const Case cases[] = {
        {"vrr_capable in any case", {{"vrr_capable", 1}}, {{"VRR_ENABLED", 0}}, true},
        {"capable 0", {{"VRR_CAPABLE", 0}}, {{"VRR_ENABLED", 0}}, false},
        {"the CRTC property's name is exact", {{"VRR_CAPABLE", 1}}, {{"vrr_enabled", 0}}, false},
    };
    for (const Case &c : cases) {
        kms.cards = {Monitor("card0")};
        kms.cards[0].connectors[0].props = c.connector;
        kms.cards[0].crtcs[0].props = c.crtc;
        kms.property_sets.clear();
        ASSERT_EQ(Start(), 0) << c.what;
        ASSERT_EQ(kms.property_sets.size(), c.enabled_at_start ? 1u : 0u) << c.what;
        if (c.enabled_at_start) {
            // 10 is the CRTC's id, so the switch is made on the CRTC and not on the connector that
            // reports the capability.
            EXPECT_EQ(kms.property_sets[0].object, 10u);
            EXPECT_EQ(kms.property_sets[0].name, "VRR_ENABLED");
            EXPECT_EQ(kms.property_sets[0].value, 1u);
        }
        // The saved value is the one from before the driver's write, so it is 0 even in the case
        // that has just set the property to 1.
        EXPECT_EQ(Data(0)->saved_vrr_enabled, 0) << c.what;
        HUX_VideoQuit();
    }
    // The connector still has the last case's capability of 1; now the CRTC starts out enabled.
    kms.cards[0].crtcs[0].props = {{"VRR_ENABLED", 1}};
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(Data(0)->saved_vrr_enabled, 1) << "the value found at start";
}

// The driver switches by an index into the connector's modes, carried in a mode's driver data. A
// size and refresh rate alone are refused, even when such a mode exists.
TEST_F(KMSDRMDisplayTest, ModeSwitchNeedsAnIndex)
{
    kms.cards = {Monitor("card0")};
    ASSERT_EQ(Start(), 0);
    HUX_VideoDevice *device = HUX_GetVideoDevice();
    HUX_DisplayMode bare = {HUX_PIXELFORMAT_ARGB8888, 1024, 768, 60, nullptr};
    EXPECT_EQ(device->SetDisplayMode(device, HUX_GetDisplay(0), &bare), -1);
    EXPECT_STREQ(HUX_GetError(), "Mode doesn't have an associated index");

    // Taken from the driver's own list, this mode carries the index that the bare one lacks.
    HUX_DisplayMode mode;
    ASSERT_EQ(HUX_GetDisplayMode(0, 1, &mode), 0);
    EXPECT_EQ(device->SetDisplayMode(device, HUX_GetDisplay(0), &mode), 0);
    EXPECT_EQ(Data(0)->fullscreen_mode.hdisplay, mode.w);

    // A size between modes goes up to one that covers it, so 800x600 gives 1024x768. Nothing
    // covers 4000x3000, so the caller gets null there and must check for it.
    const drmModeModeInfo *closest = KMSDRM_GetClosestDisplayMode(HUX_GetDisplay(0), 800, 600, 0);
    ASSERT_NE(closest, nullptr);
    EXPECT_EQ(closest->hdisplay, 1024);
    EXPECT_EQ(KMSDRM_GetClosestDisplayMode(HUX_GetDisplay(0), 4000, 3000, 0), nullptr);
}

}  // namespace
