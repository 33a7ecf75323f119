// The shape of libHUX.so: what it exports, what it needs, what it calls.
#include <gtest/gtest.h>

#include <stdio.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hux_dynapi_count.h"

namespace {

std::string Shell(const std::string &cmd)
{
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The first group of every line of a file that matches.
std::set<std::string> NamesIn(const char *path, const char *pattern)
{
    std::set<std::string> names;
    std::ifstream in(path);
    std::string line;
    std::regex re(pattern);
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, re)) names.insert(m[1]);
    return names;
}

std::set<std::string> SlotNames()
{
    return NamesIn(HUX_SLOT_LIST, R"(^\s*\d+\s*\|[^|]*\|\s*(\w+)\s*\|)");
}

// The natives that javac declared for the Java class.
std::set<std::string> JavaNativeNames()
{
    return NamesIn(HUX_JAVA_HEADER, R"(^JNIEXPORT .* JNICALL (Java_org_zedoru_HUX_\w+))");
}

// Global symbols an ELF file defines or needs, from nm.
std::set<std::string> Symbols(const std::string &flags, const std::string &file)
{
    std::set<std::string> out;
    std::istringstream in(Shell("nm " + flags + " '" + file + "'"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string a, b, c;
        f >> a >> b >> c;
        std::string name = c.empty() ? b : c;  // undefined lines have no address
        size_t at = name.find('@');
        if (at != std::string::npos) name.resize(at);
        if (!name.empty()) out.insert(name);
    }
    return out;
}

std::vector<std::string> Lines(const char *path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

TEST(Library, ExportsExactlyTheSlotsTheTableEntryAndTheJavaNatives)
{
    std::set<std::string> expected = SlotNames();
    ASSERT_EQ(expected.size(), (size_t)HUX_DYNAPI_SLOT_COUNT);
    ASSERT_EQ(expected.size(), 835u);
    expected.insert("HUX_DYNAPI_entry");
    const std::set<std::string> natives = JavaNativeNames();
    ASSERT_EQ(natives.size(), 65u);
    expected.insert(natives.begin(), natives.end());
    std::set<std::string> exported = Symbols("-D --defined-only -g", HUX_LIBRARY_PATH);
    for (const std::string &s : expected) EXPECT_TRUE(exported.count(s)) << "not exported: " << s;
    for (const std::string &s : exported) EXPECT_TRUE(expected.count(s)) << "exported but not a slot: " << s;
}

// The natives reach the library only through its exported entries, so the
// dispatch table serves Java too.
TEST(Library, JavaNativesCallOnlyExportedEntries)
{
    const std::set<std::string> slots = SlotNames();
    const std::vector<std::string> objects = Lines(HUX_JAVA_OBJECT_LIST);
    ASSERT_FALSE(objects.empty());
    int calls = 0;
    for (const std::string &obj : objects) {
        for (const std::string &s : Symbols("--undefined-only", obj)) {
            if (s.rfind("HUX_", 0) != 0) continue;
            calls++;
            EXPECT_TRUE(slots.count(s)) << obj << " calls " << s << ", which is no exported entry";
        }
    }
    EXPECT_GT(calls, 65);
}

TEST(Library, NeedsOnlyTheCAndMathsLibraries)
{
    if (HUX_SANITIZED) GTEST_SKIP() << "sanitizer runtimes are linked in";
    std::string dyn = Shell("readelf -d '" HUX_LIBRARY_PATH "'");
    std::regex re(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
    std::set<std::string> allowed = {"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2"};
    int needed = 0;
    for (auto it = std::sregex_iterator(dyn.begin(), dyn.end(), re); it != std::sregex_iterator(); ++it) {
        needed++;
        EXPECT_TRUE(allowed.count((*it)[1])) << "needs " << (*it)[1];
    }
    EXPECT_GT(needed, 0);
    EXPECT_NE(dyn.find("(SONAME)"), std::string::npos);
    EXPECT_NE(dyn.find("libHUX.so.2"), std::string::npos);
}

TEST(Library, UsesNothingOfTheCxxRuntime)
{
    if (HUX_SANITIZED) GTEST_SKIP() << "sanitizer runtimes are linked in";
    std::regex cxx(R"(^(_Z|__cxa_(?!finalize)|__gxx_|_Unwind_))");
    for (const std::string &s : Symbols("-D --undefined-only", HUX_LIBRARY_PATH))
        EXPECT_FALSE(std::regex_search(s, cxx)) << "needs the C++ runtime: " << s;
}

// The window-system libraries are opened at run time: none of their names
// is needed or offered.
TEST(Library, NoWindowSystemLibraryNames)
{
    const std::regex names(R"(^(wl_|xkb_|libdecor_))");
    for (const std::string &s : Symbols("-D --undefined-only", HUX_LIBRARY_PATH))
        EXPECT_FALSE(std::regex_search(s, names)) << "needs " << s;
    for (const std::string &s : Symbols("-D --defined-only", HUX_LIBRARY_PATH))
        EXPECT_FALSE(std::regex_search(s, names)) << "exports " << s;
}

// X11, GL, EGL and Vulkan are opened at run time: nothing of them is linked,
// not even weakly.
TEST(Library, LinksNoWindowSystemOrGraphicsLibrary)
{
    const std::regex window_system(R"(^(_?X[A-Za-z0-9_]+|glX?[A-Z]\w*|egl[A-Z]\w*|vk[A-Z]\w*|xcb_\w+)$)");
    int undefined = 0;
    for (const std::string &s : Symbols("-D --undefined-only", HUX_LIBRARY_PATH)) {
        undefined++;
        EXPECT_FALSE(std::regex_search(s, window_system)) << "needs " << s;
    }
    EXPECT_GT(undefined, 0);
}

// Heap blocks come from the C library only inside the allocator and the
// per-thread error record.
TEST(Library, HeapGoesThroughTheAllocator)
{
    const std::set<std::string> heap = {"malloc",  "calloc",        "realloc",        "free",     "strdup",
                                        "strndup", "aligned_alloc", "posix_memalign", "memalign", "valloc"};
    const std::regex allowed(R"((stdlib/HUX_malloc|HUX_error)\.cpp\.o$)");
    std::ifstream in(HUX_OBJECT_LIST);
    std::string obj;
    int objects = 0;
    while (std::getline(in, obj)) {
        if (obj.empty()) continue;
        objects++;
        if (std::regex_search(obj, allowed)) continue;
        for (const std::string &s : Symbols("--undefined-only", obj))
            EXPECT_FALSE(heap.count(s)) << obj << " calls " << s;
    }
    EXPECT_GT(objects, 3);
}

// An object built for AVX2 defines no shared code: the linker would be free
// to take its copy of an inline function for every caller, also on a
// processor without AVX2. Shared data (a table of constants) is the same
// whatever the instructions.
TEST(Library, AVX2ObjectsShareNoCode)
{
    const std::regex avx2(R"(_avx2\.cpp\.o$)");
    int objects = 0;
    for (const std::string &obj : Lines(HUX_OBJECT_LIST)) {
        if (!std::regex_search(obj, avx2)) continue;
        objects++;
        std::istringstream in(Shell("nm --defined-only --extern-only '" + obj + "'"));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string address, type, name;
            f >> address >> type >> name;
            EXPECT_TRUE(type != "W" && type != "w" && type != "i") << obj << ": " << line;
        }
    }
    EXPECT_GT(objects, 0);
}

TEST(Library, PendingCount)
{
    printf("exported functions: %d, pending: %d\n", HUX_DYNAPI_SLOT_COUNT, HUX_DYNAPI_PENDING_COUNT);
    EXPECT_LE(HUX_DYNAPI_PENDING_COUNT, HUX_DYNAPI_SLOT_COUNT);
}

}  // namespace
