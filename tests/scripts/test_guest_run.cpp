// scripts/guest-run.sh where the guest cannot run: it fails and says why.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "hux_test_process.h"
#include "hux_test_tempdir.h"

namespace {

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct Case {
    const char *name;
    bool qemu;        // a qemu-system-x86_64 on PATH
    const char *apt;  // what the fake apt-cache prints
    const char *says;
};

// Found by GoogleTest through the argument's type; without it a failure would print the struct as
// raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

const Case kCases[] = {
    {"NoQemu", false, "", "qemu-system-x86_64 not found: install qemu-system-x86"},
    {"NoKernelPackage", true, "linux-image-amd64\n", "no kernel package found"},
};

class GuestRun : public ::testing::TestWithParam<Case> { };

TEST_P(GuestRun, SaysWhyTheGuestCannotRun)
{
    const Case &c = GetParam();
    hux_test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_EQ(mkdir(dir.File("bin").c_str(), 0755), 0);
    // Only the tools the script needs before it boots, from the fakes' folder.
    for (const char *tool : {"sh", "dirname", "cat", "sed", "head", "mkdir", "env", "grep"})
        ASSERT_EQ(symlink((std::string("/bin/") + tool).c_str(), dir.File(std::string("bin/") + tool).c_str()), 0);
    // The text goes into the script as a printf format in single quotes, so it can't hold a quote
    // or a bare percent sign.
    ASSERT_EQ(chmod(dir.Write("bin/apt-cache", std::string("#!/bin/sh\nprintf '") + c.apt + "'\n").c_str(), 0755), 0);
    // Only has to be found on PATH, to get the script past its check for qemu.
    if (c.qemu) ASSERT_EQ(chmod(dir.Write("bin/qemu-system-x86_64", "#!/bin/sh\nexit 0\n").c_str(), 0755), 0);
    const std::string batch = dir.Write("batch.list", "one 10 /bin/true\n");

    // PATH names the temporary folder alone, so a qemu or apt-cache installed on the machine can't
    // be picked up. The work folder and the cache lie in there too and go away with it.
    const hux_test::ProcessResult r =
        hux_test::RunProcess({"/bin/sh", HUX_TEST_SOURCE_DIR "/scripts/guest-run.sh", batch, dir.File("work")},
                             {"PATH=" + dir.File("bin"), "HUX_GUEST_CACHE=" + dir.File("cache")});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Machines, GuestRun, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

}  // namespace
