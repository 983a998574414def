// The user manual as its reader sees it, for tests that hold what it says
// to what the programs do (the test target defines REPO_DIR).
#pragma once

#include <string>

#include "support/test_support.h"

namespace testsupport {

inline std::string manualHtml() { return readFile(std::string(REPO_DIR) + "/data/Doc/UserManual.htm"); }

inline std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

inline std::string unescapeHtml(const std::string& s) {
    return replaceAll(replaceAll(replaceAll(s, "&lt;", "<"), "&gt;", ">"), "&amp;", "&");
}

// The text without its tags, the entities replaced, one blank for every run
// of blanks and line ends.
inline std::string readersText(const std::string& html) {
    std::string text;
    bool inTag = false;
    for (char c : html) {
        if (c == '<') inTag = true;
        if (!inTag) text += (c == '\n' || c == '\t') ? ' ' : c;
        if (c == '>') inTag = false;
    }
    std::string single;
    for (char c : unescapeHtml(text))
        if (!(c == ' ' && !single.empty() && single.back() == ' ')) single += c;
    return single;
}

// The row of a command in the command reference, as its reader sees it;
// empty when the manual has no such row.
inline std::string manualRow(const std::string& command) {
    const std::string html = manualHtml();
    const size_t start = html.find("<tr id=\"cmd-" + command + "\">");
    if (start == std::string::npos) return "";
    return readersText(html.substr(start, html.find("</tr>", start) - start));
}

// The first preformatted block after the text `after`, as its reader copies
// it (with the line end of its last line); empty when there is none.
inline std::string preformattedAfter(const std::string& html, const std::string& after) {
    const size_t from = html.find(after);
    if (from == std::string::npos) return "";
    const size_t start = html.find("<pre>", from);
    const size_t end = start == std::string::npos ? start : html.find("</pre>", start);
    if (end == std::string::npos) return "";
    return unescapeHtml(html.substr(start + 5, end - start - 5)) + "\n";
}

}  // namespace testsupport
