// Build-time generator for the exported interface.
//
// Reads the slot list (one exported function a line, in slot order) and the
// list of pending functions, and writes:
//   hux_dynapi_names.h    renames every public name to its implementation
//   hux_dynapi_protos.h   prototypes of every implementation
//   hux_dynapi_table.inc  slot types, the table, entries, initialisers, fill
//   hux_dynapi_pending.cpp placeholders for the pending functions
//   hux_dynapi_count.h    slot and pending counts
//
// Slot line:  NUMBER | RETURN TYPE | NAME | PARAMETERS | FAILURE VALUE
// Blank lines and lines starting with '#' are ignored in both lists.

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Slot {
    int number = 0;
    std::string ret, name, params, fail;
    std::vector<std::string> args;  // argument names, in order
    bool variadic = false;
    int line = 0;
};

std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    for (char c : s) {
        if (c == '(' || c == '[' || c == '{') depth++;
        if (c == ')' || c == ']' || c == '}') depth--;
        if (c == sep && depth == 0) {
            out.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(trim(cur));
    return out;
}

[[noreturn]] void fail(const std::string &file, int line, const std::string &msg)
{
    std::cerr << file << ":" << line << ": " << msg << "\n";
    std::exit(1);
}

bool parse_params(Slot &s, std::string &err)
{
    std::string p = trim(s.params);
    if (p == "void" || p.empty()) {
        s.params = "void";
        return true;
    }
    for (const std::string &part : split(p, ',')) {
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
        if (b == e || b == 0) {
            err = "parameter without a name: '" + part + "'";
            return false;
        }
        s.args.push_back(part.substr(b));
    }
    return true;
}

std::string join_args(const Slot &s)
{
    std::string out;
    for (size_t i = 0; i < s.args.size(); i++) {
        if (i) out += ", ";
        out += s.args[i];
    }
    return out;
}

std::string fail_return(const Slot &s)
{
    if (s.ret == "void") return "return;";
    if (s.fail.empty() || s.fail[0] == '{') return "return " + s.ret + "{};";
    return "return (" + s.ret + ")(" + s.fail + ");";
}

std::vector<std::string> read_lines(const std::string &path)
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

void write_if_changed(const std::string &path, const std::string &text)
{
    {
        std::ifstream in(path);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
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

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: dynapi_gen SLOTS PENDING OUTDIR\n";
        return 2;
    }
    const std::string slots_path = argv[1], pending_path = argv[2], outdir = argv[3];

    std::vector<Slot> slots;
    std::map<std::string, size_t> by_name;
    int lineno = 0;
    for (const std::string &raw : read_lines(slots_path)) {
        lineno++;
        std::string l = trim(raw);
        if (l.empty() || l[0] == '#') continue;
        std::vector<std::string> f = split(l, '|');
        if (f.size() != 5) fail(slots_path, lineno, "expected 5 fields");
        Slot s;
        s.line = lineno;
        s.number = std::atoi(f[0].c_str());
        s.ret = f[1];
        s.name = f[2];
        s.params = f[3];
        s.fail = f[4];
        if (s.number != (int)slots.size()) fail(slots_path, lineno, "slot number out of order");
        if (s.name.rfind("HUX_", 0) != 0) fail(slots_path, lineno, "name must start with HUX_");
        std::string err;
        if (!parse_params(s, err)) fail(slots_path, lineno, err);
        if (by_name.count(s.name)) fail(slots_path, lineno, "duplicate name " + s.name);
        by_name[s.name] = slots.size();
        slots.push_back(s);
    }

    std::set<std::string> pending;
    lineno = 0;
    for (const std::string &raw : read_lines(pending_path)) {
        lineno++;
        std::string l = trim(raw);
        if (l.empty() || l[0] == '#') continue;
        if (!by_name.count(l)) fail(pending_path, lineno, "not a slot: " + l);
        if (!pending.insert(l).second) fail(pending_path, lineno, "listed twice: " + l);
    }

    const std::string banner = "/* Generated by dynapi_gen from the slot list; do not edit. */\n";

    // Renames: library code says HUX_Foo and reaches the implementation.
    {
        std::string t = banner + "#ifndef HUX_dynapi_names_h_\n#define HUX_dynapi_names_h_\n";
        for (const Slot &s : slots) t += "#define " + s.name + " " + s.name + "_REAL\n";
        t += "#endif\n";
        write_if_changed(outdir + "/hux_dynapi_names.h", t);
    }

    // Prototypes of the implementations.
    {
        std::string t = banner + "#ifndef HUX_dynapi_protos_h_\n#define HUX_dynapi_protos_h_\n"
                                 "#ifdef __cplusplus\nextern \"C\" {\n#endif\n";
        for (const Slot &s : slots) t += s.ret + " " + s.name + "_REAL(" + s.params + ");\n";
        t += "#ifdef __cplusplus\n}\n#endif\n#endif\n";
        write_if_changed(outdir + "/hux_dynapi_protos.h", t);
    }

    // Table, entries, initialisers and the fill.
    {
        std::string t = banner;
        t += "#define HUX_DYNAPI_SLOTS " + std::to_string(slots.size()) + "\n\n";
        for (const Slot &s : slots) t += "typedef " + s.ret + " (*" + s.name + "_fn)(" + s.params + ");\n";
        t += "\n";
        for (const Slot &s : slots) t += "static " + s.ret + " " + s.name + "_INIT(" + s.params + ");\n";
        t += "\nstruct HUX_JumpTable {\n";
        for (const Slot &s : slots) t += "    std::atomic<" + s.name + "_fn> " + s.name + ";\n";
        t += "};\n\nstatic HUX_JumpTable jump_table = {\n";
        for (const Slot &s : slots) t += "    " + s.name + "_INIT,\n";
        t += "};\n\n";
        t += "#define HUX_SLOT(name) jump_table.name.load(std::memory_order_acquire)\n\n";
        for (const Slot &s : slots) {
            if (s.variadic) continue;  // hand-written beside the table
            std::string call = "HUX_SLOT(" + s.name + ")(" + join_args(s) + ")";
            t += "extern \"C\" HUX_EXPORT " + s.ret + " " + s.name + "(" + s.params + ")\n{\n    return " +
                 call + ";\n}\n";
            t += "static " + s.ret + " " + s.name + "_INIT(" + s.params + ")\n{\n    HUX_InitDynamicAPI();\n" +
                 "    return " + call + ";\n}\n";
        }
        t += "\nstatic void HUX_FillOwnTable(void)\n{\n";
        for (const Slot &s : slots)
            t += "    jump_table." + s.name + ".store(" + s.name + "_REAL, std::memory_order_release);\n";
        t += "}\n";
        write_if_changed(outdir + "/hux_dynapi_table.inc", t);
    }

    // Placeholders for the pending functions.
    {
        std::string t = banner + "#include \"HUX_internal.h\"\n\n";
        for (const Slot &s : slots) {
            if (!pending.count(s.name)) continue;
            t += "extern \"C\" " + s.ret + " " + s.name + "_REAL(" + s.params + ")\n{\n";
            for (const std::string &a : s.args) t += "    (void)" + a + ";\n";
            t += "    HUX_Unsupported();\n    " + fail_return(s) + "\n}\n";
        }
        write_if_changed(outdir + "/hux_dynapi_pending.cpp", t);
    }

    {
        std::string t = banner + "#define HUX_DYNAPI_SLOT_COUNT " + std::to_string(slots.size()) +
                        "\n#define HUX_DYNAPI_PENDING_COUNT " + std::to_string(pending.size()) + "\n";
        write_if_changed(outdir + "/hux_dynapi_count.h", t);
    }
    return 0;
}
