/*
 * Cuts a block of lines, and optionally of columns, out of a text file for the tgx command. run
 * parses the arguments into a Request, opens the file and hands the stream to extract, which
 * builds the block in memory. The block reaches the output stream only after extract has
 * succeeded, so a failure up to then leaves just a message and status 1.
 */
#include "column_extract.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <ostream>

namespace tgx {

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be private to this file.
const char* const USAGE = "usage: tgx FILE TEXT COUNT [FIRST LAST]";

namespace {

// Accepts a decimal number only when it fills the text to its end: "12x" and an out-of-range
// number fail and leave value untouched. strtol itself permits leading blanks and a sign.
bool parseLong(const std::string& text, long& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || end == text.c_str()) return false;
    value = v;
    return true;
}

void dropCarriageReturn(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

bool parseArguments(const std::vector<std::string>& args, Request& request, std::string& error) {
    if (args.size() != 3 && args.size() != 5) {
        error = USAGE;
        return false;
    }
    request = Request{};
    request.file = args[0];
    request.text = args[1];
    if (request.text.empty()) {
        error = "tgx: the search text is empty";
        return false;
    }
    // LONG_MIN is refused because extract negates a negative count, and -LONG_MIN does not fit in
    // a long.
    if (!parseLong(args[2], request.count) || request.count == 0 || request.count == LONG_MIN) {
        error = "tgx: COUNT must be a non-zero whole number, not \"" + args[2] + "\"";
        return false;
    }
    if (args.size() == 5) {
        if (!parseLong(args[3], request.firstColumn) || !parseLong(args[4], request.lastColumn) ||
            request.firstColumn < 1 || request.lastColumn < request.firstColumn) {
            error = "tgx: FIRST and LAST must be columns with 1 <= FIRST <= LAST, not \"" + args[3] + "\" and \"" +
                    args[4] + "\"";
            return false;
        }
    }
    return true;
}

// The last match is known only at the end of the input, so all lines are held in memory first.
bool extract(std::istream& input, const Request& request, std::string& output, std::string& error) {
    output.clear();
    std::vector<std::string> lines;
    std::string line;
    long anchor = -1;
    while (std::getline(input, line)) {
        dropCarriageReturn(line);
        // The size before the push is the index this line is about to get; a later match
        // overwrites an earlier one.
        if (line.find(request.text) != std::string::npos) anchor = long(lines.size());
        lines.push_back(std::move(line));
    }
    if (input.bad()) {
        error = "tgx: cannot read " + request.file;
        return false;
    }
    if (anchor < 0) {
        error = "tgx: \"" + request.text + "\" not found in " + request.file;
        return false;
    }
    const long first = request.count > 0 ? anchor : anchor + 1;
    const long wanted = request.count > 0 ? request.count : -request.count;
    const long available = long(lines.size()) - first;
    if (available < wanted) {
        error = "tgx: " + request.file + " ends " + std::to_string(available) + " line(s) into a block of " +
                std::to_string(wanted) + " at \"" + request.text + "\"";
        return false;
    }
    std::string block;
    for (long i = first; i < first + wanted; ++i) {
        const std::string& l = lines[size_t(i)];
        if (request.firstColumn > 0) {
            const size_t from = size_t(request.firstColumn - 1);
            // substr throws when the start lies beyond the string, hence the test; it shortens a
            // length that runs past the end. Columns 3 to 5 give from = 2 and length 3. A line too
            // short for the range still yields an empty output line, which keeps the line count.
            if (from < l.size()) block += l.substr(from, size_t(request.lastColumn - request.firstColumn + 1));
        } else {
            block += l;
        }
        block += '\n';
    }
    output = std::move(block);
    return true;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Request request;
    std::string error;
    if (!parseArguments(args, request, error)) {
        err << error << '\n';
        return 1;
    }
    // Binary mode leaves line ends as they are on every platform; extract drops the carriage
    // returns.
    std::ifstream input(request.file, std::ios::binary);
    if (!input) {
        err << "tgx: cannot open " << request.file << '\n';
        return 1;
    }
    std::string output;
    if (!extract(input, request, output, error)) {
        err << error << '\n';
        return 1;
    }
    out << output;
    // Flushing before the test brings a failed write of buffered text to light while the exit
    // status can still report it.
    out.flush();
    if (!out) {
        err << "tgx: cannot write the result\n";
        return 1;
    }
    return 0;
}

}  // namespace tgx
