// The scan of hint and environment reads described in hint_scan.h.
#include "hint_scan.h"

#include <algorithm>
#include <map>
#include <regex>

namespace docs {

namespace {

// Works out from tokens which names the sources read, and collects a problem for each mismatch
// between the code and the rules. ScanHintReads fills one Scanner with the tokens of all files,
// then records definitions, scans the sources for reads and literals, counts the uses of
// definitions and finally reports rules that matched nothing. The order is fixed: reads and
// literals look up the definitions, and the last step needs the flags that the earlier ones set. A
// file is known throughout by its index, with sources below num_sources and headers from there on.
const std::set<std::string> kReaders = {
    "HUX_GetHint", "HUX_GetHintBoolean", "HUX_AddHintCallback", "HUX_DelHintCallback", "HUX_getenv", "HUX_getenv_REAL",
    "getenv",      "secure_getenv"};

/* HUX_ and capitals, digits and underscores, not ending in one: prefixes
   such as "HUX_WINDOWEVENT_" that names are built from are left out. */
bool LooksLikeHint(const std::string &text)
{
    static const std::regex name("HUX_[A-Z0-9_]*[A-Z0-9]");
    // The whole literal has to fit: "HUX_A" passes, while "HUX_" and "set HUX_A" do not.
    return std::regex_match(text, name);
}

/* A macro or constant that holds one string literal. */
struct Definition {
    std::string value;
    // An index into Scanner::tokens; comparing it with num_sources tells a source from a header.
    size_t file;
    size_t name_token;
    size_t value_token;
};

// The state of one scan. It keeps a reference to the rules, which must outlive it, and a flag for
// each rule at the same index as the rule.
struct Scanner {
    const HintRules &rules;
    std::vector<std::vector<Token>> tokens;  // sources first, then headers
    size_t num_sources = 0;
    std::vector<std::string> paths;
    // A multimap, because several files may each define a constant of the same name and
    // ScanDefinitionUses has to see every one of them.
    std::multimap<std::string, Definition> definitions;
    std::set<std::pair<size_t, size_t>> definition_values;  // (file, token) of their literals
    HintScan result;
    std::vector<bool> indirect_used;
    std::vector<bool> not_hint_used;

    explicit Scanner(const HintRules &r)
        : rules(r)
        , indirect_used(r.indirect.size())
        , not_hint_used(r.not_hints.size())
    { }

    // Fills both containers together: definitions finds a value by its name, and definition_values
    // lets ScanLiterals recognise the literal at its place of definition.
    void Define(const std::string &name, const Definition &d)
    {
        definitions.insert({name, d});
        definition_values.insert({d.file, d.value_token});
    }

    void FindDefinitions(size_t f)
    {
        const std::vector<Token> &t = tokens[f];
        // The bound fits the shorter pattern, = "text" ;, which needs two tokens after i. The
        // #define pattern needs three and checks that itself.
        for (size_t i = 0; i + 2 < t.size(); ++i) {
            /* #define NAME "text", alone on its line. */
            if (t[i].text == "#" && t[i + 1].text == "define" && i + 3 < t.size() &&
                t[i + 2].kind == Token::kIdentifier && t[i + 3].kind == Token::kString &&
                t[i + 3].line == t[i + 1].line && (i + 4 == t.size() || t[i + 4].line != t[i + 3].line)) {
                // Tokens carry no line ends, so line numbers stand in for them. #define M "A" is
                // recorded; #define M "A" "B" is not, because a fifth token follows on the same
                // line.
                Define(t[i + 2].text, {t[i + 3].text, f, i + 2, i + 3});
            }
            /* A const or constexpr declaration NAME = "text"; or NAME[] = "text";. */
            if (t[i].text == "=" && t[i + 1].kind == Token::kString && t[i + 2].text == ";" && i > 0) {
                // For K[] = "A"; the token before = is ], and two steps back lead to K. With K[8]
                // the name stays on ], which is no identifier, so nothing is recorded. The same
                // test drops a == "A";, since == arrives as two tokens.
                size_t name = i - 1;
                if (t[name].text == "]" && name >= 2 && t[name - 1].text == "[") {
                    name -= 2;
                }
                if (t[name].kind != Token::kIdentifier) {
                    continue;
                }
                bool is_const = false;
                // Walks back to the start of the statement in search of const or constexpr. A
                // plain assignment such as s = "HUX_A"; has neither, so its literal is left for
                // ScanLiterals to count on the spot.
                for (size_t j = name; j-- > 0 && t[j].text != ";" && t[j].text != "{" && t[j].text != "}";) {
                    is_const = is_const || t[j].text == "const" || t[j].text == "constexpr";
                }
                if (is_const) {
                    Define(t[name].text, {t[i + 1].text, f, name, i + 1});
                }
            }
        }
    }

    bool IsDefinitionValue(size_t f, size_t i) const { return definition_values.count({f, i}) > 0; }

    // Filters through the not-hint list and marks the entry that matched. ScanReads inserts its
    // names directly instead, so a name passed to a reader counts even when it is listed as no
    // hint.
    void AddLiteralName(const std::string &name)
    {
        for (size_t r = 0; r < rules.not_hints.size(); ++r) {
            if (rules.not_hints[r].name == name) {
                not_hint_used[r] = true;
                return;
            }
        }
        result.names.insert(name);
    }

    /* The tokens of the first argument of the call whose "(" is at open. */
    static std::vector<Token> FirstArgument(const std::vector<Token> &t, size_t open)
    {
        std::vector<Token> argument;
        int depth = 0;
        for (size_t i = open + 1; i < t.size(); ++i) {
            // Brackets and commas count only as punctuation tokens, so a string whose text is ","
            // or "(" cannot end the argument or change the depth.
            const std::string &x = t[i].text;
            if (t[i].kind == Token::kPunct && (x == "(" || x == "[" || x == "{")) {
                ++depth;
            } else if (t[i].kind == Token::kPunct && (x == ")" || x == "]" || x == "}")) {
                // The depth is compared before it is lowered: at 0 this is the call's own closing
                // bracket. In f(g(a, b), c) the inner one is met at depth 1 and kept, giving g ( a
                // , b ).
                if (depth-- == 0) {
                    break;
                }
            } else if (t[i].kind == Token::kPunct && x == "," && depth == 0) {
                break;
            }
            argument.push_back(t[i]);
        }
        return argument;
    }

    // A rule covers a read only when both the file and the argument text are equal, character for
    // character. One rule may cover many reads, since its flag is just set again.
    void Indirect(size_t f, const std::string &argument, int line)
    {
        for (size_t r = 0; r < rules.indirect.size(); ++r) {
            if (rules.indirect[r].file == paths[f] && rules.indirect[r].argument == argument) {
                indirect_used[r] = true;
                result.names.insert(rules.indirect[r].names.begin(), rules.indirect[r].names.end());
                return;
            }
        }
        result.problems.push_back(paths[f] + ":" + std::to_string(line) + ": reads the name in \"" + argument +
                                  "\", which no indirect read lists");
    }

    void ScanReads(size_t f)
    {
        const std::vector<Token> &t = tokens[f];
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].kind != Token::kIdentifier) {
                continue;
            }
            // Any mention counts, even the extern declaration, so a file that names environ needs
            // a rule for it.
            if (t[i].text == "environ") {
                Indirect(f, "environ", t[i].line);
                continue;
            }
            if (!kReaders.count(t[i].text) || i + 1 == t.size() || t[i + 1].text != "(") {
                continue;
            }
            const std::vector<Token> argument = FirstArgument(t, i + 1);
            // Parameter types show that this declares or defines a reader rather than calling it.
            if (argument.empty() || argument[0].text == "const" || argument[0].text == "char" ||
                argument[0].text == "void") {
                continue; /* a declaration */
            }
            if (argument.size() == 1 && argument[0].kind == Token::kString) {
                result.names.insert(argument[0].text);
                continue;
            }
            // The value need not look like a hint here, because being passed to a reader is proof
            // enough: a macro holding "NOT_HUX" is added too.
            if (argument.size() == 1 && argument[0].kind == Token::kIdentifier && definitions.count(argument[0].text)) {
                result.names.insert(definitions.find(argument[0].text)->second.value);
                continue;
            }
            std::string text;
            for (const Token &a : argument) {
                // Builds the spelling that rules use: s->name becomes "s -> name", and string
                // tokens get their quotes back.
                text += (text.empty() ? "" : " ") + (a.kind == Token::kString ? "\"" + a.text + "\"" : a.text);
            }
            Indirect(f, text, t[i].line);
        }
    }

    void ScanLiterals(size_t f)
    {
        const std::vector<Token> &t = tokens[f];
        static const std::regex field("hint:!?([A-Za-z_][A-Za-z0-9_]*)");
        std::string run;  // adjacent literals joined, as the compiler joins them
        // The extra pass at t.size() handles a run of literals that ends with the file.
        for (size_t i = 0; i <= t.size(); ++i) {
            if (i < t.size() && t[i].kind == Token::kString) {
                // Tests each literal by itself, not the joined run. The literal of a definition is
                // skipped because it counts only where its name is used.
                if (LooksLikeHint(t[i].text) && !IsDefinitionValue(f, i)) {
                    AddLiteralName(t[i].text);
                }
                run += t[i].text;
                continue;
            }
            for (std::sregex_iterator m(run.begin(), run.end(), field), end; m != end; ++m) {
                result.names.insert((*m)[1].str());
            }
            run.clear();
        }
    }

    /* A macro or constant holding a hint name counts where it is used: where
       its name appears in the sources other than where it is defined. */
    void ScanDefinitionUses()
    {
        std::map<std::string, int> uses;
        for (size_t f = 0; f < num_sources; ++f) {
            for (const Token &token : tokens[f]) {
                if (token.kind == Token::kIdentifier && definitions.count(token.text)) {
                    ++uses[token.text];
                }
            }
        }
        // The count so far includes the name at its own definition, so one is taken off for each
        // definition in a source. A constant defined and used once gives 2 - 1 = 1 and counts; an
        // unused one gives 0. Header tokens were not counted, so nothing is taken off for them.
        for (const auto &[name, d] : definitions) {
            if (d.file < num_sources) {
                --uses[name];
            }
        }
        // A separate loop, because definitions that share a name share a counter, which must be
        // final before it is tested.
        for (const auto &[name, d] : definitions) {
            if (LooksLikeHint(d.value) && uses[name] > 0) {
                AddLiteralName(d.value);
            }
        }
    }

    // Keeps the rule lists from outliving the code they describe. It must run last, or rules whose
    // match is still to come would be reported.
    void ReportUnusedRules()
    {
        for (size_t r = 0; r < rules.indirect.size(); ++r) {
            if (!indirect_used[r]) {
                result.problems.push_back("the indirect read of \"" + rules.indirect[r].argument + "\" in " +
                                          rules.indirect[r].file + " is not in the sources");
            }
        }
        for (size_t r = 0; r < rules.not_hints.size(); ++r) {
            if (!not_hint_used[r]) {
                result.problems.push_back("\"" + rules.not_hints[r].name +
                                          "\", listed as no hint, is not in the sources");
            }
        }
    }
};

}  // namespace

HintScan ScanHintReads(const std::vector<SourceFile> &sources, const std::vector<SourceFile> &headers,
                       const HintRules &rules)
{
    Scanner s(rules);
    for (const SourceFile &file : sources) {
        s.tokens.push_back(Tokenize(file.text));
        s.paths.push_back(file.path);
    }
    s.num_sources = sources.size();
    for (const SourceFile &file : headers) {
        s.tokens.push_back(Tokenize(file.text));
        s.paths.push_back(file.path);
    }
    // Headers are included here, so that a public macro used in a source can be resolved, but the
    // loop below leaves them out: a name that only a header mentions is not read.
    for (size_t f = 0; f < s.tokens.size(); ++f) {
        s.FindDefinitions(f);
    }
    for (size_t f = 0; f < s.num_sources; ++f) {
        s.ScanReads(f);
        s.ScanLiterals(f);
    }
    s.ScanDefinitionUses();
    s.ReportUnusedRules();
    return s.result;
}

}  // namespace docs
