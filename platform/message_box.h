// Modal message boxes, reached through one seam so that tests can answer
// them and see what was asked. The window layer installs the toolkit's boxes
// as the default; without it the text goes to the standard error.
#pragma once
#include <functional>
#include <string>
#include <string_view>

enum class MessageIcon { Error, Warning, Information, Question };

struct MessageRequest {
    MessageIcon icon = MessageIcon::Information;
    std::string title;
    std::string text;
    bool yesNo = false;   // Yes and No buttons instead of OK
    bool cancel = false;  // with yesNo: a Cancel button as well
};

// The button that closed a question box. Both constructors convert
// implicitly, so that a handler may answer with a button or with a bool
// (true for Yes, false for No).
struct MessageReply {
    enum Button { No, Yes, Cancel };
    MessageReply(bool yes) : button(yes ? Yes : No) {}
    MessageReply(Button b) : button(b) {}
    Button button;
};

// A box with an OK button.
void showMessage(MessageIcon icon, const std::string& title, const std::string& text);
// A box with Yes and No buttons: true only for Yes.
bool askYesNo(MessageIcon icon, const std::string& title, const std::string& text);
// A box with Yes, No and Cancel buttons; closing it is Cancel.
MessageReply::Button askYesNoCancel(MessageIcon icon, const std::string& title, const std::string& text);

// The text of a box in lines no wider than `maxWidth`, as `width` measures
// a piece of text (in pixels of the box's font, or in characters): a line
// too wide is broken at its last blank that leaves the start within the
// width, or else after the last '/', ',' or ';' that does (a long path
// keeps its folders whole), or else where the width runs out. The blanks
// at a break go; the line ends of the text stay.
std::string wrapMessageText(const std::string& text, int maxWidth, const std::function<int(std::string_view)>& width);

// Shows the box and returns the button chosen.
using MessageHandler = std::function<MessageReply(const MessageRequest& request)>;

// A handler set here takes precedence over the default (tests); an empty
// function removes it.
void setMessageHandler(MessageHandler handler);
// The boxes of the window layer; an empty function removes them.
void setDefaultMessageHandler(MessageHandler handler);
