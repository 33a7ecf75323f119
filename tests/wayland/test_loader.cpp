// Loading the Wayland client libraries: nested loads, the interface copies,
// and search paths without libdecor, with a libdecor that lacks a name, and
// without libwayland-client.
#include "wayland_test.h"

namespace hux_wayland_test {
namespace {

// Walks the load count 1, 2, 1, 0, then one unload too many, then 1 and 0 again. The function
// pointers, the HAVE flags and the interface copies must hold while any load is open and be
// cleared together when the last one goes.
TEST(WaylandLoader, NestedLoadsKeepTheNamesUntilTheLastUnload)
{
    ASSERT_EQ(HUX_WAYLAND_LoadSymbols(), 1) << HUX_GetError();
    EXPECT_STREQ(HUX_GetError(), "");
    EXPECT_EQ(HUX_WAYLAND_HAVE_WAYLAND_CLIENT, 1);
    EXPECT_EQ(HUX_WAYLAND_HAVE_WAYLAND_LIBDECOR, 1);
    ASSERT_NE(WAYLAND_wl_display_connect, nullptr);
    EXPECT_STREQ(wl_surface_interface.name, "wl_surface") << "the copies are filled from the loaded library";
    // Compares addresses, not contents: the copy shares the library's own method table, so that
    // table can be used only while the library stays loaded.
    EXPECT_EQ(wl_surface_interface.methods, WAYLAND_wl_surface_interface->methods);
    EXPECT_STREQ(wl_callback_interface.name, "wl_callback");

    ASSERT_EQ(HUX_WAYLAND_LoadSymbols(), 1);
    HUX_WAYLAND_UnloadSymbols();
    EXPECT_NE(WAYLAND_wl_display_connect, nullptr) << "one load is still held";
    EXPECT_NE(WAYLAND_xkb_context_new, nullptr);
    EXPECT_EQ(HUX_WAYLAND_HAVE_WAYLAND_EGL, 1);

    HUX_WAYLAND_UnloadSymbols();
    EXPECT_EQ(WAYLAND_wl_display_connect, nullptr);
    EXPECT_EQ(WAYLAND_libdecor_new, nullptr);
    EXPECT_EQ(HUX_WAYLAND_HAVE_WAYLAND_CLIENT, 0);
    EXPECT_EQ(wl_surface_interface.name, nullptr);

    // If this call took the count to -1, the next load would only bring it back to 0.
    HUX_WAYLAND_UnloadSymbols();  // nothing left to undo
    ASSERT_EQ(HUX_WAYLAND_LoadSymbols(), 1) << "the count did not go below zero";
    EXPECT_NE(WAYLAND_wl_display_connect, nullptr);
    HUX_WAYLAND_UnloadSymbols();
    EXPECT_EQ(WAYLAND_wl_display_connect, nullptr);
}

struct LoaderCase {
    const char *name;
    const char *stub_dir;  // on the search path; NULL for the system's libraries
    // NULL puts the bare variable name in the child's environment list, with no driver named.
    const char *videodriver;
    // Each entry is looked for on its own anywhere in the child's output, so a leading part of a
    // line is enough, as in "load=0 client=0".
    std::vector<std::string> expected;
};

// The dynamic linker reads LD_LIBRARY_PATH when a program starts, so setting it in this process
// would come too late. Each case therefore runs a new child, while one compositor serves them all.
TEST(WaylandLoader, SearchPaths)
{
    hux_test::Weston weston;
    ASSERT_TRUE(weston.ok()) << weston.Log();
    const LoaderCase cases[] = {
        {"the system's libraries",
         nullptr,
         "wayland",
         {"load=1 client=1 egl=1 cursor=1 xkb=1 libdecor=1 error=[]", "driver=wayland", "libdecor_context=1"}},
        {"no libdecor",
         "nodecor",
         "wayland",
         {"load=1 client=1 egl=1 cursor=1 xkb=1 libdecor=0 error=[]", "driver=wayland", "libdecor_context=0"}},
        {"libdecor without a name",
         "partialdecor",
         "wayland",
         {"load=1 client=1 egl=1 cursor=1 xkb=1 libdecor=0 error=[]", "driver=wayland", "libdecor_context=0"}},
        {"no libwayland-client", "noclient", nullptr, {"load=0 client=0", "driver=offscreen"}},
    };
    for (const LoaderCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env = weston.Env();
        env.push_back(c.stub_dir ? std::string("LD_LIBRARY_PATH=") + HUX_WAYLAND_STUBS + "/" + c.stub_dir
                                 : "LD_LIBRARY_PATH");
        env.push_back(c.videodriver ? std::string("HUX_VIDEODRIVER=") + c.videodriver : "HUX_VIDEODRIVER");
        env.push_back("DISPLAY");
        const hux_test::ProcessResult r = hux_test::RunProcess({HUX_WAYLAND_LOADER_CHILD}, env);
        // A failed expectation does not end the loop, so the output is still checked and the later
        // cases still run.
        EXPECT_EQ(r.status, 0) << r.err;
        for (const std::string &line : c.expected)
            EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
    }
}

}  // namespace
}  // namespace hux_wayland_test
