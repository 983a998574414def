#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// One unit a byte, so that the cases read as the lines they make.
int characters(std::string_view text) { return int(text.size()); }

}  // namespace

TEST(MessageText, LongLinesAreBrokenWhereTheyMayBe) {
    struct Case {
        std::string text;
        int width;
        std::string wrapped;
    };
    const Case cases[] = {
        // Short lines and their own line ends stay as they are.
        {"Solution is done", 20, "Solution is done"},
        {"first line\nsecond\n", 10, "first line\nsecond\n"},
        {"", 5, ""},
        // At the last blank that leaves the start within the width; the
        // blanks at the break go.
        {"the box is too small for the cut-off", 12, "the box is\ntoo small\nfor the\ncut-off"},
        {"abc   def", 5, "abc\ndef"},
        {"exactly ten", 7, "exactly\nten"},
        // Each line of the text on its own.
        {"one two three\nfour five six", 9, "one two\nthree\nfour five\nsix"},
        // The blank of a leading indent is no break.
        {" Error in subroutine", 8, " Error\nin\nsubrouti\nne"},
        // A path is broken after a folder, a list after its comma.
        {"/home/user/jobs/NaCl/lat.txt", 12, "/home/user/\njobs/NaCl/\nlat.txt"},
        {"0.105,0.001;3", 7, "0.105,\n0.001;3"},
        // A word without a place to break is cut where the width runs out.
        {"abcdefghij", 4, "abcd\nefgh\nij"},
        // Never inside a character of several bytes.
        {"\xc3\xa5\xc3\xa5\xc3\xa5", 3, "\xc3\xa5\n\xc3\xa5\n\xc3\xa5"},
        // Not even one character fits: one a line all the same.
        {"abc", 0, "a\nb\nc"},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapMessageText(c.text, c.width, characters), c.wrapped) << c.text;
}

TEST(MessageText, EveryWrappedLineFitsAndNoWordIsLost) {
    const std::string message =
        "Ewald sum: the estimated RMS force error of the reciprocal sum, 0.105 eV/A, exceeds 0.001 of the force "
        "between two unit charges 1 A apart (14.4 eV/A): lower alpha or raise the k-limits (0 derives them from the "
        "box) (lat.txt line 53: run 1000)";
    for (int width : {20, 37, 60, 100}) {
        const std::string wrapped = wrapMessageText(message, width, characters);
        std::string joined;
        size_t start = 0;
        while (start <= wrapped.size()) {
            const size_t end = std::min(wrapped.find('\n', start), wrapped.size());
            EXPECT_LE(int(end - start), width) << wrapped.substr(start, end - start);
            joined += (joined.empty() ? "" : " ") + wrapped.substr(start, end - start);
            start = end + 1;
        }
        EXPECT_EQ(joined, message) << width;
    }
}
