// Every function and type the public headers declare has a comment right
// above it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "docs_sources.h"

namespace {

// Finds declarations in header text that lack a comment, by comparing each line with the one
// before it. UncommentedDeclarations does the search and returns line numbers with the text found;
// one test runs it over the headers below include, the other over short headers with known
// results. Equality and the stream operator on the result type let the tests compare whole lists
// and print what differs. The search reads lines, not C++ syntax, so a declaration counts only if
// it starts in the first column with one of the expected beginnings.
struct Uncommented {
    int line;
    std::string text;
    bool operator==(const Uncommented &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Uncommented &u)
{
    return os << u.line << ": " << u.text;
}

/* The exported functions (lines that begin "extern HUX_DECLSPEC") and the
   typedefs whose line directly above is not the end of a comment. */
std::vector<Uncommented> UncommentedDeclarations(const std::string &header)
{
    std::vector<Uncommented> found;
    std::istringstream in(header);
    // above starts empty, so a declaration on the first line counts as uncommented.
    std::string line, above;
    for (int number = 1; std::getline(in, line); ++number) {
        const bool declaration = line.rfind("extern HUX_DECLSPEC ", 0) == 0 || line.rfind("typedef ", 0) == 0;
        // Trailing blanks after a comment are ignored, and a blank line gives npos, which
        // separates a comment from what follows it.
        const size_t end = above.find_last_not_of(" \t");
        const bool commented = end != std::string::npos &&
            (above.compare(0, 2, "//") == 0 || (end >= 1 && above.compare(end - 1, 2, "*/") == 0));
        if (declaration && !commented) {
            found.push_back({number, line});
        }
        // Declarations are remembered as well, so one comment cannot serve two functions in a row.
        above = line;
    }
    return found;
}

TEST(HeaderComments, EveryDeclarationHasOne)
{
    const std::vector<docs::SourceFile> headers = docs::ReadFiles("include", {".h"});
    ASSERT_GT(headers.size(), 40u);
    size_t declarations = 0;
    for (const docs::SourceFile &header : headers) {
        std::istringstream in(header.text);
        for (std::string line; std::getline(in, line);) {
            // The comparison adds 1 or 0. Typedefs are checked below but not counted here.
            declarations += line.rfind("extern HUX_DECLSPEC ", 0) == 0;
        }
        for (const Uncommented &u : UncommentedDeclarations(header.text)) {
            ADD_FAILURE() << header.path << ":" << u << " has no comment above it";
        }
    }
    // An exact count, to be changed whenever an exported function is added or removed. It also
    // notices a declaration written in a form that the prefix test no longer matches.
    EXPECT_EQ(declarations, 835u);
}

struct CommentCase {
    const char *what;
    const char *header;
    std::vector<Uncommented> uncommented;
};

const std::vector<CommentCase> kCommentCases = {
    {"a block comment above a function", "/* Does it. */\nextern HUX_DECLSPEC int HUX_Do(void);\n", {}},
    {"a comment of two lines", "/* Does\n   it. */\nextern HUX_DECLSPEC int HUX_Do(void);\n", {}},
    {"a line comment", "// Does it.\ntypedef int HUX_Thing;\n", {}},
    {"a blank line between",
     "/* Does it. */\n\nextern HUX_DECLSPEC int HUX_Do(void);\n",
     {{3, "extern HUX_DECLSPEC int HUX_Do(void);"}}},
    {"one comment for two functions",
     "/* Do. */\nextern HUX_DECLSPEC int HUX_A(void);\nextern HUX_DECLSPEC int HUX_B(void);\n",
     {{3, "extern HUX_DECLSPEC int HUX_B(void);"}}},
    {"a type after a preprocessor line",
     "#ifdef X\ntypedef struct HUX_T HUX_T;\n#endif\n",
     {{2, "typedef struct HUX_T HUX_T;"}}},
    {"a trailing comment of the line above", "int x; /* x */\nextern HUX_DECLSPEC int HUX_Do(void);\n", {}},
    {"the first line", "typedef int HUX_First;\n", {{1, "typedef int HUX_First;"}}},
    {"other lines are not declarations", "#define HUX_X 1\nstruct HUX_S;\nint HUX_Inline(void);\n", {}},
};

TEST(HeaderComments, CheckFindsDeclarationsWithoutOne)
{
    for (const CommentCase &c : kCommentCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UncommentedDeclarations(c.header), c.uncommented);
    }
}

}  // namespace
