// The slot list of the exported interface, read by the build-time generators.
//
// Slot line:  NUMBER | RETURN TYPE | NAME | PARAMETERS | FAILURE VALUE
// Blank lines and lines starting with '#' are ignored.
#pragma once

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace slot_list {

// Holds one parsed line of the slot list. ReadSlots fills it: it cuts the line at '|' with Split,
// copies the five fields, and lets ParseParams break params into args and types, which stay
// parallel, so args[i] has type types[i]. Bad input ends the process rather than returning an
// error, so a caller that gets a list back has a complete one, in which a slot's number equals its
// index.
struct Slot {
    int number = 0;
    std::string ret, name, params, fail;
    std::vector<std::string> args;   // argument names, in order
    std::vector<std::string> types;  // their types, as written
    bool variadic = false;
    int line = 0;
};

inline std::string Trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Cuts only where no bracket is open, so a separator inside (), [] or {} stays in its field. The
// result has at least one field, even for empty input.
inline std::vector<std::string> Split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    for (char c : s) {
        if (c == '(' || c == '[' || c == '{') depth++;
        if (c == ')' || c == ']' || c == '}') depth--;
        if (c == sep && depth == 0) {
            out.push_back(Trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last field is added even when empty, so "0 | void | HUX_A | void |" still gives five
    // fields, with an empty failure value.
    out.push_back(Trim(cur));
    return out;
}

[[noreturn]] inline void Fail(const std::string &file, int line, const std::string &msg)
{
    std::cerr << file << ":" << line << ": " << msg << "\n";
    std::exit(1);
}

// Returns false with the reason in err, leaving the caller to add file and line. "..." sets
// variadic and adds nothing to args or types.
inline bool ParseParams(Slot &s, std::string &err)
{
    std::string p = Trim(s.params);
    if (p == "void" || p.empty()) {
        // An empty list is stored as "void" too, so both spellings look the same to users of
        // params.
        s.params = "void";
        return true;
    }
    for (const std::string &part : Split(p, ',')) {
        if (part == "...") {
            s.variadic = true;
            continue;
        }
        if (part.find('(') != std::string::npos) {
            err = "use a typedef for function-pointer parameters";
            return false;
        }
        size_t e = part.size();
        size_t b = e;
        while (b > 0 && (std::isalnum((unsigned char)part[b - 1]) || part[b - 1] == '_')) b--;
        // The backward scan stops at the start of the trailing identifier: "const char *fmt" gives
        // "fmt" and "const char *". "int *" has no identifier at the end (b == e), and "int" has
        // nothing before it (b == 0).
        if (b == e || b == 0) {
            err = "parameter without a name: '" + part + "'";
            return false;
        }
        s.args.push_back(part.substr(b));
        s.types.push_back(Trim(part.substr(0, b)));
    }
    return true;
}

// Blank lines are kept, so a line's position still gives its number for messages.
inline std::vector<std::string> ReadLines(const std::string &path)
{
    std::ifstream in(path);
    if (!in) {
        std::cerr << "cannot read " << path << "\n";
        std::exit(1);
    }
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(in, l)) lines.push_back(l);
    return lines;
}

inline void WriteIfChanged(const std::string &path, const std::string &text)
{
    {
        std::ifstream in(path);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            // Returning here leaves the file's modification time alone, so timestamp-based builds
            // don't rebuild what depends on it.
            if (ss.str() == text) return;
        }
    }
    std::ofstream out(path);
    out << text;
    if (!out) {
        std::cerr << "cannot write " << path << "\n";
        std::exit(1);
    }
}

// Every slot in order; exits with a message at the first bad line.
inline std::vector<Slot> ReadSlots(const std::string &path)
{
    std::vector<Slot> slots;
    std::map<std::string, size_t> by_name;
    int lineno = 0;
    for (const std::string &raw : ReadLines(path)) {
        lineno++;
        std::string l = Trim(raw);
        if (l.empty() || l[0] == '#') continue;
        std::vector<std::string> f = Split(l, '|');
        if (f.size() != 5) Fail(path, lineno, "expected 5 fields");
        Slot s;
        s.line = lineno;
        s.number = std::atoi(f[0].c_str());
        s.ret = f[1];
        s.name = f[2];
        s.params = f[3];
        s.fail = f[4];
        if (s.number != (int)slots.size()) Fail(path, lineno, "slot number out of order");
        // rfind with position 0 can match only at the start, making this a prefix test.
        if (s.name.rfind("HUX_", 0) != 0) Fail(path, lineno, "name must start with HUX_");
        std::string err;
        if (!ParseParams(s, err)) Fail(path, lineno, err);
        if (by_name.count(s.name)) Fail(path, lineno, "duplicate name " + s.name);
        by_name[s.name] = slots.size();
        slots.push_back(s);
    }
    return slots;
}

}  // namespace slot_list
