/*
 * Sends every message box through show, which asks the override handler first, then the default
 * one, and falls back to the standard error. Both handlers are process-wide state that lasts until
 * it is replaced. Wrapping is separate from this: wrapMessageText splits at the line ends,
 * wrapLine chooses each break, and fittingLength measures with the caller's function.
 */
#include "platform/message_box.h"

#include <iostream>

namespace {

MessageHandler& overrideHandler() {
    static MessageHandler h;
    return h;
}

MessageHandler& defaultHandler() {
    static MessageHandler h;
    return h;
}

MessageReply::Button show(const MessageRequest& request) {
    if (overrideHandler()) return overrideHandler()(request).button;
    if (defaultHandler()) return defaultHandler()(request).button;
    // No window to ask in: report, and answer what changes nothing.
    std::cerr << request.title << ": " << request.text << std::endl;
    // Cancel answers a three-button request alone; askYesNo gets No and so returns false, and
    // showMessage ignores the answer.
    return request.cancel ? MessageReply::Cancel : MessageReply::No;
}

}  // namespace

namespace {

// A cut inside a character of several bytes would show a broken one.
bool startsCharacter(std::string_view text, size_t at) {
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// The longest start of `line` (in whole characters, at least one) that fits.
size_t fittingLength(std::string_view line, int maxWidth, const std::function<int(std::string_view)>& width) {
    // Bisects between the empty start, taken to fit unmeasured, and the whole line, which wrapLine
    // has already found too wide. Both ends stay on character starts. With ten one-byte characters
    // and room for four, the cuts tried are 5, 2, 3 and 4.
    size_t low = 0, high = line.size();  // low fits, high does not
    while (high - low > 1) {
        size_t middle = low + (high - low) / 2;
        while (middle > low && !startsCharacter(line, middle)) --middle;
        if (middle == low) {
            // The midpoint lay inside the character that starts at low, so the next character
            // start is tried; reaching high means no cut is left between the two.
            middle = low + (high - low) / 2;
            while (middle < high && !startsCharacter(line, middle)) ++middle;
            if (middle == high) break;
        }
        if (width(line.substr(0, middle)) <= maxWidth) low = middle;
        else high = middle;
    }
    if (low > 0) return low;
    // Not even one character fits. Returning a whole one anyway makes wrapLine consume something
    // in each round, so its loop ends.
    size_t one = 1;
    while (!startsCharacter(line, one)) ++one;
    return one;
}

void wrapLine(std::string_view line, int maxWidth, const std::function<int(std::string_view)>& width,
              std::string& out) {
    while (!line.empty() && width(line) > maxWidth) {
        const size_t fit = fittingLength(line, maxWidth, width);
        size_t end = fit, next = fit;
        if (fit < line.size() && line[fit] == ' ') {
            // The blank just past the fitting start is the break.
        } else if (const size_t blank = line.substr(0, fit).find_last_of(' ');
                   blank != std::string_view::npos && line.substr(0, blank).find_first_not_of(' ') != std::string_view::npos) {
            // A blank with only blanks before it is passed over, as it would leave an empty line.
            // "aaa bbb" at width 5 has fit 5 and blank 3, which gives "aaa" and "bbb".
            end = next = blank;
        } else if (const size_t mark = line.substr(0, fit).find_last_of("/,;"); mark != std::string_view::npos) {
            // The mark stays on the upper line: "/usr/share/doc" at width 8 becomes "/usr/",
            // "share/" and "doc".
            end = next = mark + 1;
        }
        std::string_view head = line.substr(0, end);
        while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
        out.append(head);
        line.remove_prefix(next);
        // Returning before the line end is added keeps trailing blanks from producing an extra
        // empty line.
        if (line.find_first_not_of(' ') == std::string_view::npos) return;  // it was the last piece
        out += '\n';
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    }
    out.append(line);
}

}  // namespace

std::string wrapMessageText(const std::string& text, int maxWidth, const std::function<int(std::string_view)>& width) {
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        wrapLine(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start),
                 maxWidth, width, out);
        if (end == std::string::npos) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

void showMessage(MessageIcon icon, const std::string& title, const std::string& text) {
    show(MessageRequest{icon, title, text, false});
}

bool askYesNo(MessageIcon icon, const std::string& title, const std::string& text) {
    return show(MessageRequest{icon, title, text, true}) == MessageReply::Yes;
}

MessageReply::Button askYesNoCancel(MessageIcon icon, const std::string& title, const std::string& text) {
    return show(MessageRequest{icon, title, text, true, true});
}

void setMessageHandler(MessageHandler handler) { overrideHandler() = std::move(handler); }

void setDefaultMessageHandler(MessageHandler handler) { defaultHandler() = std::move(handler); }
