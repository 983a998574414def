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

bool show(const MessageRequest& request) {
    if (overrideHandler()) return overrideHandler()(request);
    if (defaultHandler()) return defaultHandler()(request);
    // No window to ask in: report, and answer No, which changes nothing.
    std::cerr << request.title << ": " << request.text << std::endl;
    return false;
}

}  // namespace

void showMessage(MessageIcon icon, const std::string& title, const std::string& text) {
    show(MessageRequest{icon, title, text, false});
}

bool askYesNo(MessageIcon icon, const std::string& title, const std::string& text) {
    return show(MessageRequest{icon, title, text, true});
}

void setMessageHandler(MessageHandler handler) { overrideHandler() = std::move(handler); }

void setDefaultMessageHandler(MessageHandler handler) { defaultHandler() = std::move(handler); }
