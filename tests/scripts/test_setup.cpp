// scripts/setup-debian.sh against fake dpkg-query, apt-get and id on PATH:
// what it asks the package manager for on machines that lack some packages.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "hux_test_process.h"
#include "hux_test_tempdir.h"

namespace {

const std::string kScript = HUX_TEST_SOURCE_DIR "/scripts/setup-debian.sh";

// dpkg-query as the real one answers -W -f FORMAT PACKAGE...: unknown packages
// (FAKE_UNKNOWN) are named on standard error and make it exit 1 after the
// others are printed; FAKE_REMOVED ones are known but not installed.
const char kFakeDpkgQuery[] = R"(#!/bin/sh
fmt='${Package}\t${Status}\n'
pkgs=""
while [ $# -gt 0 ]; do
    case $1 in
    -W) ;;
    -f) shift; fmt=$1 ;;
    -f=*) fmt=${1#-f=} ;;
    -f*) fmt=${1#-f} ;;
    --showformat=*) fmt=${1#*=} ;;
    *) pkgs="$pkgs $1" ;;
    esac
    shift
done
status=0
for p in $pkgs; do
    case " $FAKE_UNKNOWN " in *" $p "*)
        echo "dpkg-query: no packages found matching $p" >&2
        status=1
        continue ;;
    esac
    s="install ok installed"
    case " $FAKE_REMOVED " in *" $p "*) s="unknown ok not-installed" ;; esac
    line=$(printf '%s' "$fmt" | sed "s/\${Package}/$p/g; s/\${Status}/$s/g")
    printf "$line"
done
exit $status
)";

// apt-get logs each call; FAKE_APT_FAIL makes install fail.
const char kFakeAptGet[] = R"(#!/bin/sh
echo "$*" >> "$FAKE_LOG"
[ "$1" = install ] && [ -n "$FAKE_APT_FAIL" ] && exit 100
exit 0
)";

const char kFakeId[] = R"(#!/bin/sh
[ "$1" = -u ] && { echo "$FAKE_UID"; exit 0; }
exec /usr/bin/id "$@"
)";

struct Case {
    const char *name;
    const char *set;
    const char *unknown;  // packages dpkg has never heard of
    const char *removed;  // packages it knows, not installed
    const char *uid;
    bool apt_fails;
    int status;
    // What apt-get is asked, one line a call.
    const char *apt_calls;
    const char *out;  // a text standard output holds, or ""
    const char *err;  // a text standard error holds, or ""
};

const Case kCases[] = {
    {"complete machine", "test", "", "", "0", false, 0, "", "", ""},
    {"complete machine, build set", "build", "", "", "0", false, 0, "", "", ""},
    {"one unknown package", "test", "libdbus-1-dev", "", "0", false, 0,
     "update -q\ninstall -y -q --no-install-recommends libdbus-1-dev\n", "installing: libdbus-1-dev", ""},
    {"one removed package", "build", "", "libgbm-dev", "0", false, 0,
     "update -q\ninstall -y -q --no-install-recommends libgbm-dev\n", "installing: libgbm-dev", ""},
    {"two missing, sorted once", "test", "weston xvfb", "", "0", false, 0,
     "update -q\ninstall -y -q --no-install-recommends weston xvfb\n", "installing: weston xvfb", ""},
    {"a test package is not built with", "build", "weston", "", "0", false, 0, "", "", ""},
    {"without root", "test", "cmake", "", "1000", false, 1, "", "", "missing Debian packages: cmake"},
    {"a failing install", "build", "cmake", "", "0", true, 100,
     "update -q\ninstall -y -q --no-install-recommends cmake\n", "installing: cmake", ""},
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class SetupScript : public ::testing::TestWithParam<Case> { };

TEST_P(SetupScript, AsksForExactlyTheMissingPackages)
{
    const Case &c = GetParam();
    hux_test::TempDir bin;
    ASSERT_TRUE(bin.ok());
    for (const auto &[name, text] : std::vector<std::pair<std::string, const char *>>{
             {"dpkg-query", kFakeDpkgQuery}, {"apt-get", kFakeAptGet}, {"id", kFakeId}})
        ASSERT_EQ(chmod(bin.Write(name, text).c_str(), 0755), 0);
    const std::string log = bin.File("apt.log");
    std::vector<std::string> env = {"PATH=" + bin.path() + ":/usr/bin:/bin",  "FAKE_LOG=" + log,
                                    std::string("FAKE_UNKNOWN=") + c.unknown, std::string("FAKE_REMOVED=") + c.removed,
                                    std::string("FAKE_UID=") + c.uid,         "HUX_EXTRA_PACKAGES"};
    if (c.apt_fails) env.push_back("FAKE_APT_FAIL=1");

    const hux_test::ProcessResult r = hux_test::RunProcess({"/bin/sh", kScript, c.set}, env);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(hux_test::ReadFile(log), c.apt_calls);
    if (*c.out) EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    else EXPECT_EQ(r.out, "");
    if (*c.err) EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Machines, SetupScript, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 if (isalnum((unsigned char)*p)) name += *p;
                             return name;
                         });

TEST(SetupScriptUsage, RefusesAnUnknownSet)
{
    const hux_test::ProcessResult r = hux_test::RunProcess({"/bin/sh", kScript, "everything"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
}

}  // namespace
