// Modal message boxes, reached through one seam so that tests can answer
// them and see what was asked. The window layer installs the toolkit's boxes
// as the default; without it the text goes to the standard error.
#pragma once
#include <functional>
#include <string>

enum class MessageKind { Error, Warning, Information, Question };
enum class MessageAnswer { Ok, Yes, No };

// Error, warning and information boxes have an OK button and answer Ok; a
// question has Yes and No.
MessageAnswer showMessage(MessageKind kind, const std::string& title, const std::string& text);

using MessageHandler =
    std::function<MessageAnswer(MessageKind kind, const std::string& title, const std::string& text)>;

// A handler set here takes precedence over the default (tests); an empty
// function removes it.
void setMessageHandler(MessageHandler handler);
// The boxes of the window layer; an empty function removes them.
void setDefaultMessageHandler(MessageHandler handler);
