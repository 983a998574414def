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
    return request.cancel ? MessageReply::Cancel : MessageReply::No;
}

}  // namespace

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
