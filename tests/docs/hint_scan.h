// Which hint and environment names the library's sources read.
//
// A name counts as read when
// - it is the first argument of a reading call (HUX_GetHint,
//   HUX_GetHintBoolean, HUX_AddHintCallback, HUX_DelHintCallback,
//   HUX_getenv, HUX_getenv_REAL, getenv, secure_getenv), as a literal or as a
//   macro or constant that holds one;
// - a literal of the form HUX_NAME appears anywhere in the sources (tables
//   of hints, watchers and hint names handed on), or a macro or constant
//   holding one is used; the few such literals that are no hint are listed
//   as not hints;
// - a mapping text in the sources names it in a "hint:" field.
// A reading call whose first argument is anything else, and every use of
// environ, must be listed as an indirect read, with the page's names for
// what it reads beyond the literals above.
#ifndef HUX_DOCS_HINT_SCAN_H
#define HUX_DOCS_HINT_SCAN_H

#include <set>
#include <string>
#include <vector>

#include "docs_sources.h"

namespace docs {

struct IndirectRead {
    std::string file;                // below the source tree
    std::string argument;            // its tokens joined by single spaces
    std::vector<std::string> names;  // page names it reads that no literal shows
};

struct NotHint {
    std::string name;
    std::string why;
};

struct HintRules {
    std::vector<IndirectRead> indirect;
    std::vector<NotHint> not_hints;
};

struct HintScan {
    std::set<std::string> names;
    // Reading calls no rule covers, and rules that cover nothing.
    std::vector<std::string> problems;
};

// sources: the library's code; headers: the public headers, whose macros the
// code may use.
HintScan ScanHintReads(const std::vector<SourceFile> &sources, const std::vector<SourceFile> &headers,
                       const HintRules &rules);

}  // namespace docs

#endif
