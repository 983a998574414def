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

}  // namespace

MessageAnswer showMessage(MessageKind kind, const std::string& title, const std::string& text) {
    if (overrideHandler()) return overrideHandler()(kind, title, text);
    if (defaultHandler()) return defaultHandler()(kind, title, text);
    // No window to ask in: report and take the answer that changes nothing.
    std::cerr << title << ": " << text << std::endl;
    return kind == MessageKind::Question ? MessageAnswer::No : MessageAnswer::Ok;
}

void setMessageHandler(MessageHandler handler) { overrideHandler() = std::move(handler); }

void setDefaultMessageHandler(MessageHandler handler) { defaultHandler() = std::move(handler); }
