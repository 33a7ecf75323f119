// docs/GUIDE.md shows every program of docs/examples/ once, as it is in
// its file.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "docs_sources.h"

namespace {

/* What is wrong between a guide and its example files (path below docs/ ->
   text): a program shown that is not a file, one shown twice or not as its
   file is, one not shown. */
std::vector<std::string> GuideProblems(const std::string &guide, const std::map<std::string, std::string> &examples)
{
    // The groups are the path shown, its extension and the link target. The target may be any text
    // below examples/, so that a wrong link still matches and can be reported.
    static const std::regex reference(R"(^Example: \[(examples/[A-Za-z0-9_]+\.(c|java))\]\((examples/[^)]*)\)$)");
    std::vector<std::string> problems;
    std::map<std::string, int> shown;
    std::istringstream in(guide);
    std::string line;
    // number follows the stream by hand: each getline inside the body must be matched by an
    // increment, or later problems name the wrong line.
    for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (!std::regex_match(line, m, reference)) {
            continue;
        }
        const std::string where = "GUIDE.md:" + std::to_string(number) + ": ";
        // A copy is needed: m refers to the characters of line, which the loop over the code block
        // overwrites. Nothing may use m after that loop starts.
        const std::string name = m[1];
        if (m[3] != name) {
            problems.push_back(where + "the link of " + name + " points to " + m[3].str());
        }
        // Both start empty, so a guide that ends right after the reference fails the fence test
        // below.
        std::string blank, fence;
        std::getline(in, blank);
        std::getline(in, fence);
        number += 2;
        if (!blank.empty() || fence != "```" + m[2].str()) {
            problems.push_back(where + name + " is not followed by a blank line and a ```" + m[2].str() + " block");
            // Leaves before shown is raised, so a program with a wrong fence is also reported as
            // shown 0 times unless it appears properly elsewhere.
            continue;
        }
        std::string code;
        while (std::getline(in, line) && line != "```") {
            // Every line gets a newline back, so a file matches only if its last line ends with
            // one too. A block that is never closed takes in the rest of the guide.
            code += line + "\n";
            ++number;
        }
        ++number;
        ++shown[name];
        const auto file = examples.find(name);
        if (file == examples.end()) {
            problems.push_back(where + name + " is shown but there is no such file");
        } else if (file->second != code) {
            problems.push_back(where + "the block of " + name + " differs from the file");
        }
    }
    for (const auto &[name, text] : examples) {
        // Indexing creates a zero for a program that was never shown, so one test catches both
        // missing and repeated programs.
        if (shown[name] != 1) {
            problems.push_back(name + " is shown " + std::to_string(shown[name]) + " times, not once");
        }
    }
    return problems;
}

TEST(GuideExamples, GuideShowsEveryExampleAsItIs)
{
    std::string guide;
    ASSERT_TRUE(docs::ReadFile("docs/GUIDE.md", &guide));
    std::map<std::string, std::string> examples;
    for (const docs::SourceFile &file : docs::ReadFiles("docs/examples", {".c", ".java"})) {
        // Turns docs/examples/a.c into examples/a.c, the form in which the guide links to it.
        examples[file.path.substr(std::string("docs/").size())] = file.text;
    }
    // A lower bound, so that the test cannot pass because hardly any examples were found.
    ASSERT_GE(examples.size(), 12u);
    for (const std::string &problem : GuideProblems(guide, examples)) {
        ADD_FAILURE() << problem;
    }
}

struct GuideCase {
    const char *what;
    const char *guide;
    size_t problems;
};

const std::map<std::string, std::string> kFiles = {{"examples/a.c", "int a;\n"}, {"examples/B.java", "class B {}\n"}};

const std::vector<GuideCase> kGuideCases = {
    {"both shown as they are",
     "# G\n\nExample: [examples/a.c](examples/a.c)\n\n```c\nint a;\n```\n\n"
     "Example: [examples/B.java](examples/B.java)\n\n```java\nclass B {}\n```\n",
     0},
    {"a block that differs",
     "Example: [examples/a.c](examples/a.c)\n\n```c\nint b;\n```\n"
     "Example: [examples/B.java](examples/B.java)\n\n```java\nclass B {}\n```\n",
     1},
    {"one not shown", "Example: [examples/a.c](examples/a.c)\n\n```c\nint a;\n```\n", 1},
    {"one shown twice",
     "Example: [examples/a.c](examples/a.c)\n\n```c\nint a;\n```\n"
     "Example: [examples/a.c](examples/a.c)\n\n```c\nint a;\n```\n"
     "Example: [examples/B.java](examples/B.java)\n\n```java\nclass B {}\n```\n",
     1},
    {"a program that is no file, and a wrong fence",
     "Example: [examples/a.c](examples/a.c)\n\n```java\nint a;\n```\n"
     "Example: [examples/c.c](examples/c.c)\n\n```c\nint c;\n```\n"
     "Example: [examples/B.java](examples/B.java)\n\n```java\nclass B {}\n```\n",
     3},
    {"a link to another file",
     "Example: [examples/a.c](examples/other.c)\n\n```c\nint a;\n```\n"
     "Example: [examples/B.java](examples/B.java)\n\n```java\nclass B {}\n```\n",
     1},
};

TEST(GuideExamples, CheckFindsWhatDiffers)
{
    for (const GuideCase &c : kGuideCases) {
        SCOPED_TRACE(c.what);
        // Compares only the number of problems, so messages can be reworded without touching the
        // cases.
        EXPECT_EQ(GuideProblems(c.guide, kFiles).size(), c.problems);
    }
}

}  // namespace
