#include "platform/gui/toolkit_dialogs.h"

#include "platform/file_dialog.h"
#include "platform/gui/file_chooser_dialog.h"
#include "platform/message_box.h"

using namespace FX;

namespace {

MessageReply toolkitMessage(FXWindow* owner, const MessageRequest& request) {
    const FXuint buttons = request.cancel ? MBOX_YES_NO_CANCEL : request.yesNo ? MBOX_YES_NO : MBOX_OK;
    const char* title = request.title.c_str();
    const char* text = request.text.c_str();
    // The text goes through "%s": a "%" in a path is shown, not read as a
    // format.
    FXuint answer = 0;
    switch (request.icon) {
        case MessageIcon::Error: answer = FXMessageBox::error(owner, buttons, title, "%s", text); break;
        case MessageIcon::Warning: answer = FXMessageBox::warning(owner, buttons, title, "%s", text); break;
        case MessageIcon::Information: answer = FXMessageBox::information(owner, buttons, title, "%s", text); break;
        case MessageIcon::Question: answer = FXMessageBox::question(owner, buttons, title, "%s", text); break;
    }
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
}

void removeToolkitDialogs() {
    setDefaultMessageHandler(nullptr);
    setDefaultFileDialogHandler(nullptr);
}
