// Sandbox detection from marker files under the file root and from the
// Snap variables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HUX_internal.h"
#include "core/linux/HUX_fileroot.h"
#include "core/linux/HUX_sandbox.h"
#include "hux_test_tempdir.h"

namespace {

// Points file lookups at an empty temporary directory and clears the Snap variables, so that a
// sandbox the tests themselves run in can't change the result.
class Sandbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.ok());
        // Made up front so that a test can write container-manager into it.
        std::filesystem::create_directories(root.File("run/host"));
        HUX_SetFileRoot(root.path().c_str());
        ClearSnap();
    }
    // Runs before the member root is destroyed, so the file root never names a directory that is
    // gone.
    void TearDown() override
    {
        HUX_SetFileRoot(nullptr);
        ClearSnap();
    }
    static void ClearSnap()
    {
        for (const char *name : {"SNAP", "SNAP_NAME", "SNAP_REVISION"}) unsetenv(name);
    }
    hux_test::TempDir root;
};

// The Flatpak file decides first, then Snap, which needs all three variables, and the container
// marker comes last. That is why two Snap variables give no sandbox on their own and an unknown
// container when the marker is there.
TEST_F(Sandbox, FirstMarkerDecides)
{
    struct Case {
        const char *name;
        bool flatpak_info, container_manager;
        std::vector<const char *> snap_vars;  // set to ""
        HUX_Sandbox expected;
    } cases[] = {
        {"nothing", false, false, {}, HUX_SANDBOX_NONE},
        {"flatpak wins over snap", true, true, {"SNAP", "SNAP_NAME", "SNAP_REVISION"}, HUX_SANDBOX_FLATPAK},
        {"snap, empty values count", false, true, {"SNAP", "SNAP_NAME", "SNAP_REVISION"}, HUX_SANDBOX_SNAP},
        {"two snap variables", false, false, {"SNAP", "SNAP_NAME"}, HUX_SANDBOX_NONE},
        {"two snap variables in a container",
         false,
         true,
         {"SNAP_NAME", "SNAP_REVISION"},
         HUX_SANDBOX_UNKNOWN_CONTAINER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind; removing a file that doesn't exist is no error.
        std::filesystem::remove(root.File(".flatpak-info"));
        std::filesystem::remove(root.File("run/host/container-manager"));
        if (c.flatpak_info) root.Write(".flatpak-info", "[Application]\n");
        if (c.container_manager) root.Write("run/host/container-manager", "podman\n");
        ClearSnap();
        for (const char *name : c.snap_vars) setenv(name, "", 1);
        EXPECT_EQ(HUX_DetectSandbox(), c.expected);
    }
}

// Adds and removes the marker between calls, so a result remembered from an earlier call would
// fail here.
TEST_F(Sandbox, EveryCallLooksAgain)
{
    EXPECT_EQ(HUX_DetectSandbox(), HUX_SANDBOX_NONE);
    root.Write(".flatpak-info", "");
    EXPECT_EQ(HUX_DetectSandbox(), HUX_SANDBOX_FLATPAK);
    std::filesystem::remove(root.File(".flatpak-info"));
    EXPECT_EQ(HUX_DetectSandbox(), HUX_SANDBOX_NONE);
}

TEST(FileRoot, PathsAndReads)
{
    hux_test::TempDir root;
    root.Write("data", "0123456789");
    char buffer[64];
    EXPECT_STREQ(HUX_RootedPath("/proc/apm", buffer, sizeof(buffer)), "/proc/apm") << "no root: the path itself";
    HUX_SetFileRoot(root.path().c_str());
    EXPECT_EQ(std::string(HUX_RootedPath("/data", buffer, sizeof(buffer))), root.path() + "/data");
    char small[4];
    EXPECT_EQ(HUX_RootedPath("/data", small, sizeof(small)), nullptr) << "too long for the buffer";

    // Room for four characters and the terminator: of the ten in the file, 0123 is read, and the
    // result counts what was stored and not the file's size.
    char text[5];
    EXPECT_EQ(HUX_ReadRootedFile("/data", text, sizeof(text)), 4);
    EXPECT_STREQ(text, "0123");
    EXPECT_EQ(HUX_ReadRootedFile("/missing", text, sizeof(text)), -1);
    HUX_SetFileRoot("");
    EXPECT_EQ(HUX_ReadRootedFile("/data", text, sizeof(text)), -1) << "back on the real file system";
}

}  // namespace
