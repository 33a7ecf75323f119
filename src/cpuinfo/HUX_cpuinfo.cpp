/* Processor features from the identification instruction, read once. */
#include "HUX_internal.h"

#include "HUX_cpuinfo_c.h"

#include <cpuid.h>
#include <unistd.h>
#include <x86intrin.h>

#include <atomic>

#include "HUX_scoped.h"

namespace {

using Snapshot = HUX_CPUIDSnapshot;

// Reads the processor's identification leaves into one snapshot and derives from it the feature
// bits, the SIMD alignment and the cache line size. Info() does this on first use under a spin
// lock and publishes the record through info_ready; later calls read it without locking. The two
// functions that take a snapshot pointer work from that argument alone, so they can also judge a
// snapshot filled by hand. The processor count and the RAM size come from sysconf instead, each
// cached in its own atomic where 0 means not asked yet.
bool HaveCPUID()
{
    // Bit 21 of the flags register can be toggled only where the instruction exists; a bit that
    // keeps its value means there is none. The original flags are put back before the comparison.
    constexpr uint64_t id_flag = 0x200000;
    const uint64_t before = __readeflags();
    __writeeflags(before ^ id_flag);
    const uint64_t after = __readeflags();
    __writeeflags(before);
    return ((before ^ after) & id_flag) != 0;
}

struct Regs {
    uint32_t a, b, c, d;
};

Regs CPUID(uint32_t leaf, uint32_t subleaf = 0)
{
    Regs r;
    __cpuid_count(leaf, subleaf, r.a, r.b, r.c, r.d);
    return r;
}

void SetVendor(Snapshot &s, const char *text)
{
    HUX_strlcpy(s.vendor, text, sizeof(s.vendor));
}

// A leaf is read only when the reported maximum covers it. The fields of a skipped leaf keep the 0
// from HUX_zero, so feature tests on them come out false.
Snapshot ReadSnapshot()
{
    Snapshot s;
    HUX_zero(s);
    SetVendor(s, "Unknown");
    if (!HaveCPUID()) {
        return s;
    }
    const Regs leaf0 = CPUID(0);
    s.max_leaf = (int)leaf0.a;
    if (s.max_leaf <= 0) {
        return s;
    }
    // Leaf 0 returns the name in the order EBX, EDX, ECX, hence d before c. The twelve bytes carry
    // no terminator of their own.
    const uint32_t name[3] = {leaf0.b, leaf0.d, leaf0.c};
    char vendor[13];
    HUX_memcpy(vendor, name, 12);
    vendor[12] = '\0';
    if (vendor[0]) {
        SetVendor(s, vendor);
    }

    const Regs leaf1 = CPUID(1);
    s.eax1 = leaf1.a;
    s.ebx1 = leaf1.b;
    s.ecx1 = leaf1.c;
    s.edx1 = leaf1.d;
    // xgetbv faults unless the system has set OSXSAVE, so this test must come first.
    if (s.ecx1 & 0x8000000) { /* OSXSAVE */
        uint32_t lo, hi;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        // Both the SSE and the AVX state must be enabled: lo = 0x7 passes, while lo = 0x3 leaves
        // only 0x2 and fails.
        s.ymm_saved = (lo & 0x6) == 0x6;
        // Needs the three AVX-512 state bits on top of the AVX ones: 0xE7 passes, 0x07 gives
        // ymm_saved alone.
        s.zmm_saved = s.ymm_saved && (lo & 0xE0) == 0xE0;
    }
    if (s.max_leaf >= 7) {
        s.leaf7_ebx = CPUID(7).b;
    }
    s.ext_max = CPUID(0x80000000).a;
    if (s.ext_max >= 0x80000001) {
        s.ext1_edx = CPUID(0x80000001).d;
    }
    if (s.ext_max >= 0x80000005) {
        s.ext5_ecx = CPUID(0x80000005).c;
    }
    return s;
}

bool Bit(uint32_t reg, int bit)
{
    return (reg >> bit) & 1;
}

// Ties one CPU_HAS_ bit to the test that detects it and to the alignment its vectors want.
struct Feature {
    int bit;
    bool (*present)(const Snapshot &);
    int alignment; /* 0: none wanted */
};

// Test for the rows of other processor families; it keeps their bits clear and their alignments
// out of the result.
bool Never(const Snapshot &)
{
    return false;
}

bool Have3DNow(const Snapshot &s)
{
    return s.max_leaf > 0 && s.ext_max > 0x80000000 && Bit(s.ext1_edx, 31);
}

// The processor's bit alone is not enough: unless the system saves the 256-bit registers, code
// using them cannot run.
bool HaveAVX2(const Snapshot &s)
{
    return s.ymm_saved && s.max_leaf >= 7 && Bit(s.leaf7_ebx, 5);
}

bool HaveAVX512F(const Snapshot &s)
{
    return s.zmm_saved && s.max_leaf >= 7 && Bit(s.leaf7_ebx, 16);
}

// Row order does not matter, since HUX_CPUFeaturesOf ORs the bits and takes the maximum of the
// alignments.
constexpr Feature FEATURES[] = {
    {CPU_HAS_RDTSC, [](const Snapshot &s) { return Bit(s.edx1, 4); }, 0},
    {CPU_HAS_ALTIVEC, Never, 16},
    {CPU_HAS_MMX, [](const Snapshot &s) { return Bit(s.edx1, 23); }, 8},
    {CPU_HAS_3DNOW, Have3DNow, 8},
    {CPU_HAS_SSE, [](const Snapshot &s) { return Bit(s.edx1, 25); }, 16},
    {CPU_HAS_SSE2, [](const Snapshot &s) { return Bit(s.edx1, 26); }, 16},
    {CPU_HAS_SSE3, [](const Snapshot &s) { return Bit(s.ecx1, 0); }, 16},
    {CPU_HAS_SSE41, [](const Snapshot &s) { return Bit(s.ecx1, 19); }, 16},
    {CPU_HAS_SSE42, [](const Snapshot &s) { return Bit(s.ecx1, 20); }, 16},
    {CPU_HAS_PCLMUL, [](const Snapshot &s) { return Bit(s.ecx1, 1); }, 16},
    {CPU_HAS_AVX, [](const Snapshot &s) { return s.ymm_saved && Bit(s.ecx1, 28); }, 32},
    {CPU_HAS_AVX2, HaveAVX2, 32},
    {CPU_HAS_AVX512F, HaveAVX512F, 64},
    {CPU_HAS_ARM_SIMD, Never, 16},
    {CPU_HAS_NEON, Never, 16},
    {CPU_HAS_LSX, Never, 16},
    {CPU_HAS_LASX, Never, 32},
};

/* The largest data or unified cache that a deterministic cache leaf (4, or
   0x8000001D where processors describe their caches there) lists, in bytes;
   0 for a leaf that lists none. */
size_t LargestCacheOf(uint32_t leaf)
{
    constexpr uint32_t max_caches = 16;
    size_t largest = 0;
    // The walk normally ends at the first sub-leaf of type 0; the bound ends it on a processor
    // that never returns one.
    for (uint32_t i = 0; i < max_caches; ++i) {
        const Regs r = CPUID(leaf, i);
        const uint32_t type = r.a & 0x1F; /* 0 none, 1 data, 2 instruction, 3 unified */
        if (type == 0) {
            break;
        }
        if (type == 2) {
            continue;
        }
        // Each field holds its count minus one. Fields of 7 ways, 0 partitions, 63 line and 63
        // sets mean 8 * 1 * 64 * 64 = 32768 bytes.
        const size_t ways = ((r.b >> 22) & 0x3FF) + 1, partitions = ((r.b >> 12) & 0x3FF) + 1;
        const size_t line = (r.b & 0xFFF) + 1, sets = (size_t)r.c + 1;
        const size_t size = ways * partitions * line * sets;
        largest = size > largest ? size : largest;
    }
    return largest;
}

size_t LargestCache(const Snapshot &s)
{
    size_t size = s.max_leaf >= 4 ? LargestCacheOf(4) : 0;
    // The extended leaf is asked only when leaf 4 is out of range or lists no cache.
    if (size == 0 && s.ext_max >= 0x8000001D) {
        size = LargestCacheOf(0x8000001D);
    }
    return size;
}

struct CPUInfo {
    Snapshot snapshot;
    int features;
    int alignment;
    int cache_line;
    size_t cache_size;
};

CPUInfo info;
std::atomic<bool> info_ready{false};
HUX_SpinLock info_lock = 0;

const CPUInfo &Info()
{
    if (!info_ready.load(std::memory_order_acquire)) {
        const hux::SpinLockGuard lock(&info_lock);
        // Another thread may have filled the record while this one waited for the lock.
        if (!info_ready.load(std::memory_order_relaxed)) {
            info.snapshot = ReadSnapshot();
            info.features = HUX_CPUFeaturesOf(&info.snapshot, &info.alignment);
            info.cache_line = HUX_CPUCacheLineSizeOf(&info.snapshot);
            info.cache_size = LargestCache(info.snapshot);
            // Stored last and with release order, so a thread whose acquire load sees true also
            // sees the finished fields.
            info_ready.store(true, std::memory_order_release);
        }
    }
    return info;
}

HUX_bool Has(int feature)
{
    return (HUX_GetCPUFeatures() & feature) ? HUX_TRUE : HUX_FALSE;
}

std::atomic<int> cpu_count{0};
std::atomic<int> system_ram{0};

}  // namespace

// The alignment starts at 8 and rises to the largest one among the detected features: with SSE2
// and AVX but no AVX-512F it ends at 32. The pointer must not be null.
HUX_INTERNAL int HUX_CPUFeaturesOf(const HUX_CPUIDSnapshot *snapshot, int *alignment)
{
    int features = 0;
    *alignment = 8;
    for (const Feature &f : FEATURES) {
        if (f.present(*snapshot)) {
            features |= f.bit;
            if (f.alignment > *alignment) {
                *alignment = f.alignment;
            }
        }
    }
    return features;
}

HUX_INTERNAL int HUX_CPUCacheLineSizeOf(const HUX_CPUIDSnapshot *snapshot)
{
    static constexpr const char *flush_line_vendors[] = {"GenuineIntel", "CentaurHauls", "  Shanghai  "};
    static constexpr const char *l1_vendors[] = {"AuthenticAMD", "HygonGenuine"};
    for (const char *v : flush_line_vendors) {
        if (HUX_strcmp(snapshot->vendor, v) == 0) {
            // The field counts units of 8 bytes, so a value of 8 means a 64-byte line. The vendors
            // below report bytes directly.
            return (int)((snapshot->ebx1 >> 8) & 0xFF) * 8;
        }
    }
    for (const char *v : l1_vendors) {
        if (HUX_strcmp(snapshot->vendor, v) == 0) {
            return (int)(snapshot->ext5_ecx & 0xFF);
        }
    }
    return 128;
}

HUX_INTERNAL int HUX_GetCPUFeatures(void)
{
    return Info().features;
}

// The text lies in the static record, so it stays valid and the caller must not free it.
HUX_INTERNAL const char *HUX_GetCPUType(void)
{
    return Info().snapshot.vendor;
}

int HUX_GetCPUCount(void)
{
    int count = cpu_count.load(std::memory_order_relaxed);
    if (count == 0) {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        // A failed query counts as one processor, which also keeps 0 free as the mark for not
        // asked yet.
        count = online > 0 ? (int)online : 1;
        cpu_count.store(count, std::memory_order_relaxed);
    }
    return count;
}

int HUX_GetCPUCacheLineSize(void)
{
    return Info().cache_line;
}

HUX_INTERNAL size_t HUX_GetCPUCacheSize(void)
{
    return Info().cache_size;
}

int HUX_GetSystemRAM(void)
{
    int megabytes = system_ram.load(std::memory_order_relaxed);
    if (megabytes == 0) {
        const int64_t pages = sysconf(_SC_PHYS_PAGES);
        const int64_t page_size = sysconf(_SC_PAGESIZE);
        // The product is formed in 64 bits: 4194304 pages of 4096 bytes are 17179869184 bytes,
        // which gives 16384.
        megabytes = (int)(pages * page_size / 1048576);
        system_ram.store(megabytes, std::memory_order_relaxed);
    }
    return megabytes;
}

HUX_bool HUX_HasRDTSC(void)
{
    return Has(CPU_HAS_RDTSC);
}
HUX_bool HUX_HasAltiVec(void)
{
    return Has(CPU_HAS_ALTIVEC);
}
HUX_bool HUX_HasMMX(void)
{
    return Has(CPU_HAS_MMX);
}
HUX_bool HUX_Has3DNow(void)
{
    return Has(CPU_HAS_3DNOW);
}
HUX_bool HUX_HasSSE(void)
{
    return Has(CPU_HAS_SSE);
}
HUX_bool HUX_HasSSE2(void)
{
    return Has(CPU_HAS_SSE2);
}
HUX_bool HUX_HasSSE3(void)
{
    return Has(CPU_HAS_SSE3);
}
HUX_bool HUX_HasSSE41(void)
{
    return Has(CPU_HAS_SSE41);
}
HUX_bool HUX_HasSSE42(void)
{
    return Has(CPU_HAS_SSE42);
}
HUX_bool HUX_HasAVX(void)
{
    return Has(CPU_HAS_AVX);
}
HUX_bool HUX_HasAVX2(void)
{
    return Has(CPU_HAS_AVX2);
}
HUX_bool HUX_HasAVX512F(void)
{
    return Has(CPU_HAS_AVX512F);
}
HUX_bool HUX_HasARMSIMD(void)
{
    return Has(CPU_HAS_ARM_SIMD);
}
HUX_bool HUX_HasNEON(void)
{
    return Has(CPU_HAS_NEON);
}
HUX_bool HUX_HasLSX(void)
{
    return Has(CPU_HAS_LSX);
}
HUX_bool HUX_HasLASX(void)
{
    return Has(CPU_HAS_LASX);
}

// The result is a power of two from 8 to 64, as it comes from the FEATURES rows or the starting
// value of 8.
size_t HUX_SIMDGetAlignment(void)
{
    const int alignment = Info().alignment;
    HUX_assert(alignment != 0);
    return (size_t)alignment;
}
