#include "output/item_lines.h"

#include <algorithm>
#include <vector>

namespace zuro {

void WRITE_ITEM_LINES(int first, int last, ItemLines line, PutText put) {
    // Blocks of some tens of kilobytes of text, twice as many as threads in
    // flight: the text of a million particles is never held at once, nor
    // megabytes of it on many threads.
    constexpr int ITEMS = 1024;  // items per block
    const Blocks blocks{first, last, ITEMS};
    const int window = 2 * THREAD_COUNT();
    std::vector<std::string> text(static_cast<size_t>(window));
    PRODUCE_IN_ORDER(
        blocks.count(), window,
        [&](int b) {
            std::string& t = text[static_cast<size_t>(b % window)];
            t.clear();
            for (int i = blocks.begin(b); i <= blocks.end(b); ++i) line(i, t);
        },
        [&](int b) { put(text[static_cast<size_t>(b % window)]); });
}

}  // namespace zuro
