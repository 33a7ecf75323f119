// Files of the source tree, a tokenizer for C and C++ and the table names of
// Markdown pages.
#include "docs_sources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace docs {

namespace fs = std::filesystem;

// Loads files below HUX_TEST_SOURCE_DIR and cuts text into pieces that carry line numbers, so that
// a failed check can point at a place. ReadFiles picks files by suffix and hands each path,
// relative to that root, to ReadFile, which opens it in binary mode to keep the bytes as they are.
// Tokenize and TableNames work on a string alone, so a test can feed them text of its own. No
// state is kept between calls.
bool ReadFile(const std::string &path, std::string *text)
{
    std::ifstream in(fs::path(HUX_TEST_SOURCE_DIR) / path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream out;
    out << in.rdbuf();
    *text = out.str();
    return true;
}

std::vector<SourceFile> ReadFiles(const std::string &dir, const std::vector<std::string> &suffixes)
{
    const fs::path root(HUX_TEST_SOURCE_DIR);
    std::vector<SourceFile> files;
    for (const auto &entry : fs::recursive_directory_iterator(root / dir)) {
        const std::string name = entry.path().filename().string();
        const bool wanted = std::any_of(suffixes.begin(), suffixes.end(), [&](const std::string &suffix) {
            // The size check comes first because the subtraction would wrap for a name shorter
            // than the suffix, such as a.c against .cpp.
            return name.size() >= suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
        });
        if (entry.is_regular_file() && wanted) {
            // generic_string writes forward slashes on every platform, so the path can be compared
            // with one spelled out in a test.
            SourceFile file{fs::relative(entry.path(), root).generic_string(), ""};
            ReadFile(file.path, &file.text);
            files.push_back(file);
        }
    }
    std::sort(files.begin(), files.end(), [](const SourceFile &a, const SourceFile &b) { return a.path < b.path; });
    return files;
}

namespace {

bool IsIdentifierStart(char c)
{
    return std::isalpha((unsigned char)c) || c == '_';
}

bool IsIdentifierChar(char c)
{
    return std::isalnum((unsigned char)c) || c == '_';
}

}  // namespace

// Each pass takes one token, or skips a blank or a comment, and moves i past it. The order of the
// branches matters: raw strings are tried before identifiers, since R can also start a name.
std::vector<Token> Tokenize(const std::string &s)
{
    std::vector<Token> tokens;
    int line = 1;
    size_t i = 0;
    const size_t n = s.size();
    auto count_lines = [&](size_t from, size_t to) { line += (int)std::count(s.begin() + from, s.begin() + to, '\n'); };
    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace((unsigned char)c)) {
            ++i;
        } else if (s.compare(i, 2, "//") == 0) {
            // The newline itself is left for the next pass, which counts it.
            i = s.find('\n', i);
            i = i == std::string::npos ? n : i;
        } else if (s.compare(i, 2, "/*") == 0) {
            const size_t end = s.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? n : end + 2;
            count_lines(i, stop);
            i = stop;
        } else if (c == 'R' && i + 1 < n && s[i + 1] == '"') {
            /* A raw string: R"delimiter( ... )delimiter". */
            const size_t open = s.find('(', i + 2);
            // For R"x(a)b)x" the closing text is )x" and the token is a)b: the first parenthesis
            // does not end it, because the delimiter does not follow.
            const std::string close = ")" + s.substr(i + 2, open - (i + 2)) + "\"";
            const size_t end = s.find(close, open);
            const size_t stop = end == std::string::npos ? n : end + close.size();
            // The token is stored before count_lines runs, so it carries the line on which the
            // literal starts.
            tokens.push_back({Token::kString, s.substr(open + 1, end - open - 1), line});
            count_lines(i, stop);
            i = stop;
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < n && s[j] != c && s[j] != '\n') {
                j += s[j] == '\\' ? 2 : 1;
            }
            tokens.push_back({c == '"' ? Token::kString : Token::kChar, s.substr(i + 1, j - i - 1), line});
            i = j + 1;
        } else if (IsIdentifierStart(c)) {
            size_t j = i;
            while (j < n && IsIdentifierChar(s[j])) {
                ++j;
            }
            /* An encoding prefix belongs to the literal that follows. */
            const std::string word = s.substr(i, j - i);
            if (j < n && s[j] == '"' && (word == "u8" || word == "u" || word == "U" || word == "L")) {
                i = j;
                continue;
            }
            tokens.push_back({Token::kIdentifier, word, line});
            i = j;
        } else if (std::isdigit((unsigned char)c)) {
            size_t j = i;
            // Taking the digit separator here keeps 1'000 one token; otherwise its quote would
            // start a character literal.
            while (j < n && (IsIdentifierChar(s[j]) || s[j] == '.' || s[j] == '\'')) {
                ++j;
            }
            tokens.push_back({Token::kNumber, s.substr(i, j - i), line});
            i = j;
        } else if (s.compare(i, 2, "->") == 0 || s.compare(i, 2, "::") == 0) {
            tokens.push_back({Token::kPunct, s.substr(i, 2), line});
            i += 2;
        } else {
            tokens.push_back({Token::kPunct, std::string(1, c), line});
            ++i;
        }
    }
    return tokens;
}

std::vector<TableName> TableNames(const std::string &page)
{
    std::vector<TableName> names;
    std::istringstream in(page);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (text.rfind("| `", 0) != 0) {
            continue;
        }
        // In "| `HUX_A` | hint |" the name starts at index 3 and the closing backtick is at 8,
        // which gives five characters.
        const size_t end = text.find("` |", 3);
        if (end != std::string::npos) {
            names.push_back({text.substr(3, end - 3), line});
        }
    }
    return names;
}

}  // namespace docs
