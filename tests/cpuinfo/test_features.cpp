// Processor features, against the system's own view and against snapshots.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "HUX_internal.h"
#include "cpuinfo/HUX_cpuinfo_c.h"

namespace {

// Checks processor detection from two sides. Some tests compare the library's answers for the
// running machine with what Linux reports in /proc, /sys and sysconf, and skip where the feature
// flags or the cache description are missing. The others hand HUX_CPUFeaturesOf and
// HUX_CPUCacheLineSizeOf a made-up CPUID snapshot, so their result does not depend on the machine.
// ProcFlags returns the words of the first flags line, or an empty set if there is none.
std::set<std::string> ProcFlags()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 matches only at the start of the line, so a line such as "vmx
        // flags" is passed over.
        if (line.rfind("flags", 0) == 0) {
            std::istringstream words(line.substr(line.find(':') + 1));
            std::set<std::string> flags;
            std::string w;
            while (words >> w) flags.insert(w);
            return flags;
        }
    }
    // Reached when the file cannot be read or has no such line, as on ARM, where Linux calls it
    // "Features".
    return {};
}

TEST(CPUFeatures, MatchTheKernelsFlags)
{
    const std::set<std::string> flags = ProcFlags();
    if (flags.empty()) GTEST_SKIP() << "no flags in /proc/cpuinfo";
    // Pairs each query with the kernel's name for the feature, which can differ: SSE3 is listed as
    // "pni".
    struct Case {
        HUX_bool (*has)(void);
        const char *flag;
    } cases[] = {
        {HUX_HasRDTSC, "tsc"}, {HUX_HasMMX, "mmx"},   {HUX_Has3DNow, "3dnow"},     {HUX_HasSSE, "sse"},
        {HUX_HasSSE2, "sse2"}, {HUX_HasSSE3, "pni"},  {HUX_HasSSE41, "sse4_1"},    {HUX_HasSSE42, "sse4_2"},
        {HUX_HasAVX, "avx"},   {HUX_HasAVX2, "avx2"}, {HUX_HasAVX512F, "avx512f"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.has(), flags.count(c.flag) ? HUX_TRUE : HUX_FALSE) << c.flag;
    // Read from the feature mask, unlike the features in the table, which are asked through their
    // own functions.
    EXPECT_EQ((HUX_GetCPUFeatures() & CPU_HAS_PCLMUL) != 0, flags.count("pclmulqdq") != 0);
}

TEST(CPUFeatures, OtherProcessorFamiliesAreNeverReported)
{
    for (HUX_bool (*has)(void) : {HUX_HasAltiVec, HUX_HasARMSIMD, HUX_HasNEON, HUX_HasLSX, HUX_HasLASX})
        EXPECT_EQ(has(), HUX_FALSE);
}

TEST(CPUFeatures, AlignmentFollowsTheWidestFeature)
{
    size_t expected = 8;
    // The order matters: each later test overrides the narrower one before it, so the widest
    // feature decides.
    if (HUX_HasSSE() || HUX_HasSSE2()) expected = 16;
    if (HUX_HasAVX() || HUX_HasAVX2()) expected = 32;
    if (HUX_HasAVX512F()) expected = 64;
    EXPECT_EQ(HUX_SIMDGetAlignment(), expected);
}

TEST(CPUFeatures, FromSnapshots)
{
    // Bits 25 and 26 of EDX in CPUID leaf 1 report SSE and SSE2; bit 28 of ECX reports AVX.
    constexpr uint32_t SSE_SSE2 = (1u << 25) | (1u << 26);
    constexpr uint32_t AVX = 1u << 28;
    // Fields not named in a row are zero. A feature bit alone is not enough: leaf 7 bits count
    // only if max_leaf reaches 7, and AVX, AVX2 and AVX-512F only if the system saves the wider
    // registers. With AVX and AVX2 present but not saved, SSE and SSE2 remain and the alignment
    // falls back to 16.
    struct Case {
        const char *name;
        HUX_CPUIDSnapshot s;
        int features, alignment;
    } cases[] = {
        {"no identification", {}, 0, 8},
        {"MMX only", {.max_leaf = 1, .edx1 = 1u << 23}, CPU_HAS_MMX, 8},
        {"SSE2 without AVX",
         {.max_leaf = 1, .edx1 = SSE_SSE2 | (1u << 4)},
         CPU_HAS_RDTSC | CPU_HAS_SSE | CPU_HAS_SSE2,
         16},
        {"SSE3 to SSE4.2",
         {.max_leaf = 1, .ecx1 = 1u | (1u << 19) | (1u << 20)},
         CPU_HAS_SSE3 | CPU_HAS_SSE41 | CPU_HAS_SSE42,
         16},
        {"carry-less multiplication", {.max_leaf = 1, .ecx1 = 1u << 1}, CPU_HAS_PCLMUL, 16},
        {"AVX saved by the system",
         {.max_leaf = 1, .ecx1 = AVX, .edx1 = SSE_SSE2, .ymm_saved = 1},
         CPU_HAS_SSE | CPU_HAS_SSE2 | CPU_HAS_AVX,
         32},
        {"AVX and AVX2 not saved",
         {.max_leaf = 7, .ecx1 = AVX, .edx1 = SSE_SSE2, .leaf7_ebx = 1u << 5},
         CPU_HAS_SSE | CPU_HAS_SSE2,
         16},
        {"AVX2 needs leaf 7", {.max_leaf = 6, .ymm_saved = 1, .leaf7_ebx = 1u << 5}, 0, 8},
        {"AVX2", {.max_leaf = 7, .ymm_saved = 1, .leaf7_ebx = 1u << 5}, CPU_HAS_AVX2, 32},
        {"AVX-512F not saved", {.max_leaf = 7, .ymm_saved = 1, .leaf7_ebx = 1u << 16}, 0, 8},
        {"AVX-512F", {.max_leaf = 7, .ymm_saved = 1, .zmm_saved = 1, .leaf7_ebx = 1u << 16}, CPU_HAS_AVX512F, 64},
        {"3DNow!", {.max_leaf = 1, .ext_max = 0x80000001, .ext1_edx = 1u << 31}, CPU_HAS_3DNOW, 8},
        {"3DNow! without extended leaves", {.max_leaf = 1, .ext_max = 0x80000000, .ext1_edx = 1u << 31}, 0, 8},
    };
    for (const Case &c : cases) {
        // -1 is no valid alignment, so a call that leaves it unset fails the check.
        int alignment = -1;
        EXPECT_EQ(HUX_CPUFeaturesOf(&c.s, &alignment), c.features) << c.name;
        EXPECT_EQ(alignment, c.alignment) << c.name;
    }
}

TEST(CPUFeatures, CacheLineSizeByVendor)
{
    // The first three vendors take bits 8 to 15 of ebx1 in units of 8 bytes: 8 gives 64, 16 gives
    // 128, 4 gives 32. AuthenticAMD and HygonGenuine take the low byte of ext5_ecx, so 0x40404040
    // gives 64. The last two rows get 128 whatever the registers say.
    struct Case {
        const char *vendor;
        uint32_t ebx1, ext5_ecx;
        int expected;
    } cases[] = {
        {"GenuineIntel", 8u << 8, 32, 64},         {"CentaurHauls", 16u << 8, 0, 128}, {"  Shanghai  ", 4u << 8, 0, 32},
        {"AuthenticAMD", 8u << 8, 0x40404040, 64}, {"HygonGenuine", 0, 0x20, 32},      {"Unknown", 8u << 8, 64, 128},
        {"SomeVendorID", 8u << 8, 64, 128},
    };
    for (const Case &c : cases) {
        HUX_CPUIDSnapshot s = {};
        // Vendor names are at most 12 characters, and the field has to hold the terminator as
        // well.
        strcpy(s.vendor, c.vendor);
        s.ebx1 = c.ebx1;
        s.ext5_ecx = c.ext5_ecx;
        EXPECT_EQ(HUX_CPUCacheLineSizeOf(&s), c.expected) << c.vendor;
    }
}

TEST(CPUFeatures, ThisProcessorsVendorAndCacheLine)
{
    const std::string vendor = HUX_GetCPUType();
    // A real vendor string is 12 characters, four from each of three registers; "Unknown" has 7.
    EXPECT_EQ(vendor.size(), vendor == "Unknown" ? 7u : 12u) << vendor;
    std::ifstream line_file("/sys/devices/system/cpu/cpu0/cache/index0/coherency_line_size");
    int line = 0;
    // Only these two vendors are compared, as an unknown one gets the fixed 128, which need not be
    // the real size. The length check above still runs for each vendor.
    if (vendor != "GenuineIntel" && vendor != "AuthenticAMD") GTEST_SKIP() << vendor;
    if (!(line_file >> line)) GTEST_SKIP() << "no cache description in /sys";
    EXPECT_EQ(HUX_GetCPUCacheLineSize(), line);
}

// The kernel reads the same leaves into its cache descriptions: the size of
// the largest data or unified cache of the first processor.
TEST(CPUFeatures, LargestCacheMatchesTheKernelsDescription)
{
    size_t largest = 0;
    // Has no upper bound: the loop ends at the first index whose files cannot be read.
    for (int i = 0;; ++i) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(i) + "/";
        std::ifstream type_file(dir + "type"), size_file(dir + "size");
        std::string type, size;
        if (!(type_file >> type) || !(size_file >> size)) break;
        if (type == "Instruction") continue;
        // "32K" becomes 32 * 1024, since stoul stops at the suffix.
        const size_t unit = size.back() == 'K' ? 1024 : size.back() == 'M' ? 1048576 : 1;
        largest = std::max(largest, (size_t)std::stoul(size) * unit);
    }
    if (largest == 0) GTEST_SKIP() << "no cache description in /sys";
    EXPECT_EQ(HUX_GetCPUCacheSize(), largest);
}

TEST(CPUFeatures, CountAndMemory)
{
    EXPECT_EQ(HUX_GetCPUCount(), (int)sysconf(_SC_NPROCESSORS_ONLN));
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    long kilobytes = 0;
    // The first line reads "MemTotal:", a number and a unit, so two extractions are enough.
    ASSERT_TRUE(meminfo >> key >> kilobytes);
    ASSERT_EQ(key, "MemTotal:");
    // The division cuts off to whole megabytes; the tolerance of 1 allows for other rounding.
    EXPECT_NEAR(HUX_GetSystemRAM(), kilobytes / 1024, 1);
}

}  // namespace
