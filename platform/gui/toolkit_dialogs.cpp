#include "platform/gui/toolkit_dialogs.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_dialog.h"
#include "platform/gui/dialog_support.h"
#include "platform/gui/file_chooser_dialog.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"

using namespace FX;

namespace {

// Brings the failures of openers, which are learnt on the threads that wait
// for them, to the user-interface thread and shows each in an error box.
class OpenerReports : public FXObject {
    FXDECLARE(OpenerReports)
    OpenerReports() = default;

public:
    enum { ID_REPORT = 1 };

    explicit OpenerReports(FXApp* app) : signal_(std::make_unique<FXGUISignal>(app, this, ID_REPORT)) {
        setOpenerFailureHandler([this](const std::string& path, const std::string& problem) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                pending_.emplace_back(path, problem);
            }
            signal_->signal();
        });
    }
    ~OpenerReports() override { setOpenerFailureHandler(nullptr); }

    long onReport(FXObject*, FXSelector, void*) {
        std::vector<std::pair<std::string, std::string>> reports;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            reports.swap(pending_);
        }
        for (const auto& [path, problem] : reports) showMessage(MessageIcon::Error, "Error", cannotOpenText(path, problem));
        return 1;
    }

private:
    std::unique_ptr<FXGUISignal> signal_;
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> pending_;
};

FXDEFMAP(OpenerReports) openerReportsMap[] = {FXMAPFUNC(SEL_IO_READ, OpenerReports::ID_REPORT, OpenerReports::onReport)};
FXIMPLEMENT(OpenerReports, FXObject, openerReportsMap, ARRAYNUMBER(openerReportsMap))

std::unique_ptr<OpenerReports>& openerReports() {
    static std::unique_ptr<OpenerReports> reports;
    return reports;
}

// The end of a press that a box took. A box raised by a press (the press
// moved the focus, and the field that was left refused its text) runs its
// loop while the button is still down, and that loop takes the release;
// the pressed widget grabs the mouse when its press handler goes on after
// the box, and would keep the grab, and every later click of its dialog,
// for ever. Once the event at hand has been handled, a widget that holds
// the grab while no button is down is told what it missed: the pointer
// left it and the button came up, so it ends the press without acting on
// it (a button does not fire: the box answered the click).
class PressEnd : public FXObject {
    FXDECLARE(PressEnd)
    PressEnd() = default;

public:
    enum { ID_END = 1 };
    static PressEnd& instance() {
        static PressEnd end;
        return end;
    }
    void arm(FXApp* app) {
        app_ = app;
        app->removeChore(this, ID_END);
        app->addChore(this, ID_END);
    }
    long onEnd(FXObject*, FXSelector, void*) {
        FXWindow* holder = grabHolder();
        if (holder == nullptr) return 1;
        FXEvent event{};
        FXuint buttons = 0;
        holder->getCursorPosition(event.win_x, event.win_y, buttons);
        if ((buttons & (LEFTBUTTONMASK | MIDDLEBUTTONMASK | RIGHTBUTTONMASK)) != 0) return 1;  // a press goes on
        holder->translateCoordinatesTo(event.root_x, event.root_y, holder->getRoot(), event.win_x, event.win_y);
        event.type = SEL_LEAVE;
        holder->handle(holder, FXSEL(SEL_LEAVE, 0), &event);
        event.type = SEL_LEFTBUTTONRELEASE;
        event.code = LEFTBUTTON;
        holder->handle(holder, FXSEL(SEL_LEFTBUTTONRELEASE, 0), &event);
        if (holder->grabbed()) holder->ungrab();
        return 1;
    }

private:
    // A widget that took a press; an open menu, which holds the grab with no
    // button down, is left alone.
    FXWindow* grabHolder() const {
        return findWindow(app_, [](FXWindow* w) { return w->grabbed() && !w->isMemberOf(FXMETACLASS(FXShell)); });
    }
    FXApp* app_ = nullptr;
};

FXDEFMAP(PressEnd) pressEndMap[] = {FXMAPFUNC(SEL_CHORE, PressEnd::ID_END, PressEnd::onEnd)};
FXIMPLEMENT(PressEnd, FXObject, pressEndMap, ARRAYNUMBER(pressEndMap))

// The box grows with its longest line: a message (an engine's, with the
// script line it stopped at, or a long path) is wrapped to a width that
// reads well and leaves the box well inside the screen, however narrow.
std::string boxText(FXWindow* owner, const std::string& text) {
    FXFont* font = owner->getApp()->getNormalFont();
    if (font == nullptr) return text;
    constexpr int READABLE_CHARACTERS = 80;
    const int screen = owner->getRoot()->getWidth();
    const int width = std::max(1, std::min(READABLE_CHARACTERS * font->getTextWidth("x", 1), screen / 2));
    return wrapMessageText(text, width, [font](std::string_view piece) {
        return font->getTextWidth(piece.data(), FXuint(piece.size()));
    });
}

MessageReply toolkitMessage(FXWindow* owner, const MessageRequest& request) {
    const FXuint buttons = request.cancel ? MBOX_YES_NO_CANCEL : request.yesNo ? MBOX_YES_NO : MBOX_OK;
    const char* title = request.title.c_str();
    const std::string wrapped = boxText(owner, request.text);
    const char* text = wrapped.c_str();
    // The text goes through "%s": a "%" in a path is shown, not read as a
    // format.
    FXuint answer = 0;
    switch (request.icon) {
        case MessageIcon::Error: answer = FXMessageBox::error(owner, buttons, title, "%s", text); break;
        case MessageIcon::Warning: answer = FXMessageBox::warning(owner, buttons, title, "%s", text); break;
        case MessageIcon::Information: answer = FXMessageBox::information(owner, buttons, title, "%s", text); break;
        case MessageIcon::Question: answer = FXMessageBox::question(owner, buttons, title, "%s", text); break;
    }
    PressEnd::instance().arm(owner->getApp());
    if (request.yesNo && answer == MBOX_CLICKED_YES) return MessageReply::Yes;
    // The close box of a question with Cancel is Cancel.
    return request.cancel && answer != MBOX_CLICKED_NO ? MessageReply::Cancel : MessageReply::No;
}

FileDialogAnswer toolkitFileDialog(FXWindow* owner, const FileDialogRequest& request, FileDialogMode mode) {
    FileChooserDialog dialog(owner, request.title.c_str(), request.width, request.height);
    dialog.setSelectMode(mode == FileDialogMode::Save           ? SELECTFILE_ANY
                         : mode == FileDialogMode::OpenMultiple ? SELECTFILE_MULTIPLE
                                                                : SELECTFILE_EXISTING);
    dialog.setPatternList(request.patterns.c_str());
    dialog.setCurrentPattern(request.currentPattern);
    dialog.showPatternStart();
    if (!request.folder.empty()) dialog.setDirectory(request.folder.c_str());
    if (!request.fileName.empty()) {
        std::string folder = dialog.getDirectory().text();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        dialog.setFilename((folder + request.fileName).c_str());
    }
    FileDialogAnswer answer;
    if (!dialog.execute(PLACEMENT_CURSOR)) return answer;
    answer.accepted = true;
    answer.path = dialog.getFilename().text();
    if (mode == FileDialogMode::OpenMultiple) {
        if (FXString* names = dialog.getFilenames()) {
            for (FXString* name = names; !name->empty(); ++name) answer.paths.push_back(name->text());
            delete[] names;
        }
        if (!answer.paths.empty()) answer.path = answer.paths.front();
    } else {
        answer.paths.push_back(answer.path);
    }
    answer.folder = dialog.getDirectory().text();
    answer.pattern = dialog.getCurrentPattern();
    return answer;
}

}  // namespace

void installToolkitDialogs(FXWindow* owner) {
    setDefaultMessageHandler([owner](const MessageRequest& request) { return toolkitMessage(owner, request); });
    setDefaultFileDialogHandler([owner](const FileDialogRequest& request, FileDialogMode mode) {
        return toolkitFileDialog(owner, request, mode);
    });
    openerReports().reset();  // it lets go of the openers before the new one takes them
    openerReports() = std::make_unique<OpenerReports>(owner->getApp());
}

void removeToolkitDialogs() {
    openerReports().reset();
    setDefaultMessageHandler(nullptr);
    setDefaultFileDialogHandler(nullptr);
}
