// What the documentation tests read: files of the source tree, the tokens
// of C and C++ sources, and the tables and code blocks of Markdown pages.
#ifndef HUX_DOCS_SOURCES_H
#define HUX_DOCS_SOURCES_H

#include <string>
#include <vector>

namespace docs {

// A file of the source tree: its path below the tree's root and its text.
struct SourceFile {
    std::string path;
    std::string text;
};

// The whole file at a path below the source tree; false when it cannot be
// read.
bool ReadFile(const std::string &path, std::string *text);

// The files under dir (below the source tree, recursive) whose names end
// with one of the suffixes, sorted by path.
std::vector<SourceFile> ReadFiles(const std::string &dir, const std::vector<std::string> &suffixes);

// One token of C or C++ text; comments are dropped.
struct Token {
    enum Kind { kIdentifier, kString, kNumber, kChar, kPunct } kind;
    std::string text;  // a string's contents without quotes or escapes handled
    int line;          // 1-based
};

std::vector<Token> Tokenize(const std::string &source);

// The first cells of the rows of every Markdown table on the page whose
// first cell is one `code span`, without the backticks, with their lines.
struct TableName {
    std::string name;
    int line;
};
std::vector<TableName> TableNames(const std::string &page);

}  // namespace docs

#endif
