// hux_demo under the offscreen driver, on Xvfb and on weston: it exits 0 and
// the frame it saves holds its picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HUX.h"
#include "hux_test_process.h"
#include "hux_test_tempdir.h"
#include "hux_wayland_servers.h"

namespace {

enum class Display { Offscreen, X11, Wayland };

struct Case {
    const char *name;
    Display display;
    const char *driver;  // the driver the demo names
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// The picture's background and the centre of each box.
struct Probe {
    int x, y;
    uint8_t r, g, b;
};
const Probe kProbes[] = {
    {10, 10, 24, 24, 32},     {170, 130, 220, 60, 50},  {470, 130, 60, 180, 80},
    {170, 350, 50, 100, 220}, {470, 350, 240, 200, 40}, {320, 240, 24, 24, 32},
};

void ExpectPicture(const std::string &file)
{
    HUX_Surface *loaded = HUX_LoadBMP(file.c_str());
    ASSERT_NE(loaded, nullptr) << file << ": " << HUX_GetError();
    HUX_Surface *frame = HUX_ConvertSurfaceFormat(loaded, HUX_PIXELFORMAT_ARGB8888, 0);
    HUX_FreeSurface(loaded);
    ASSERT_NE(frame, nullptr) << HUX_GetError();
    EXPECT_EQ(frame->w, 640);
    EXPECT_EQ(frame->h, 480);
    for (const Probe &p : kProbes) {
        if (p.x >= frame->w || p.y >= frame->h) continue;
        const uint32_t pixel = *(const uint32_t *)((const uint8_t *)frame->pixels + p.y * frame->pitch + p.x * 4);
        uint8_t r, g, b;
        HUX_GetRGB(pixel, frame->format, &r, &g, &b);
        EXPECT_EQ(r, p.r) << "at " << p.x << "," << p.y;
        EXPECT_EQ(g, p.g) << "at " << p.x << "," << p.y;
        EXPECT_EQ(b, p.b) << "at " << p.x << "," << p.y;
    }
    HUX_FreeSurface(frame);
}

class Demo : public ::testing::TestWithParam<Case> { };

TEST_P(Demo, ShowsAndSavesItsPicture)
{
    const Case &c = GetParam();
    hux_test::TempDir work;
    ASSERT_TRUE(work.ok());
    std::vector<std::string> env = {"HUX_DEMO_SECONDS=0", "DISPLAY", "WAYLAND_DISPLAY", "HUX_VIDEODRIVER",
                                    "HUX_VIDEO_OFFSCREEN_SAVE_FRAMES"};
    if (c.display != Display::Offscreen) {
        // The GL and input-method libraries the demo unloads at quit leave
        // their caches, which the leak check cannot name once they are gone;
        // the library's own X11 and Wayland paths are leak-checked in their
        // tests, which keep those libraries loaded.
        env.push_back("ASAN_OPTIONS=detect_leaks=0:halt_on_error=1");
    }
    std::unique_ptr<hux_test::Xvfb> xvfb;
    std::unique_ptr<hux_test::Weston> weston;
    if (c.display == Display::X11) {
        xvfb = std::make_unique<hux_test::Xvfb>();
        ASSERT_FALSE(xvfb->display().empty()) << "Xvfb did not start";
        env.push_back("DISPLAY=" + xvfb->display());
    } else if (c.display == Display::Wayland) {
        weston = std::make_unique<hux_test::Weston>();
        ASSERT_TRUE(weston->ok()) << weston->Log();
        for (const std::string &e : weston->Env()) env.push_back(e);
    }
    // The demo writes its files into the current folder.
    const hux_test::ProcessResult r =
        hux_test::RunProcess({"/bin/sh", "-c", "cd '" + work.path() + "' && exec " HUX_DEMO_PATH}, env);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("video driver: ") + c.driver + "\n"), std::string::npos) << r.out << r.err;
    ExpectPicture(work.File("HUX_demo.bmp"));
    if (c.display == Display::Offscreen) ExpectPicture(work.File("HUX_window1-00000001.bmp"));
}

const Case kCases[] = {
    {"offscreen", Display::Offscreen, "offscreen"},
    {"X11", Display::X11, "x11"},
    {"Wayland", Display::Wayland, "wayland"},
};

INSTANTIATE_TEST_SUITE_P(Displays, Demo, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

}  // namespace
