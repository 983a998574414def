#include "platform/gui/toolkit_dialogs.h"

#include "platform/file_dialog.h"
#include "platform/message_box.h"

using namespace FX;

namespace {

MessageAnswer toolkitMessage(FXWindow* owner, MessageKind kind, const std::string& title, const std::string& text) {
    // The text goes through "%s" so that a "%" in a path is shown, not read
    // as a format.
    switch (kind) {
        case MessageKind::Error:
            FXMessageBox::error(owner, MBOX_OK, title.c_str(), "%s", text.c_str());
            return MessageAnswer::Ok;
        case MessageKind::Warning:
            FXMessageBox::warning(owner, MBOX_OK, title.c_str(), "%s", text.c_str());
            return MessageAnswer::Ok;
        case MessageKind::Information:
            FXMessageBox::information(owner, MBOX_OK, title.c_str(), "%s", text.c_str());
            return MessageAnswer::Ok;
        case MessageKind::Question:
            return FXMessageBox::question(owner, MBOX_YES_NO, title.c_str(), "%s", text.c_str()) == MBOX_CLICKED_YES
                       ? MessageAnswer::Yes
                       : MessageAnswer::No;
    }
    return MessageAnswer::Ok;
}

FileDialogResult toolkitFileDialog(FXWindow* owner, const FileDialogRequest& request) {
    FXFileDialog dialog(owner, request.title.c_str());
    dialog.setSelectMode(request.save ? SELECTFILE_ANY : SELECTFILE_EXISTING);
    dialog.setPatternList(request.patterns.c_str());
    dialog.setCurrentPattern(request.patternIndex);
    if (!request.folder.empty()) dialog.setDirectory(request.folder.c_str());
    if (!request.fileName.empty()) {
        std::string folder = dialog.getDirectory().text();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        dialog.setFilename((folder + request.fileName).c_str());
    }
    FileDialogResult result;
    if (!dialog.execute(PLACEMENT_CURSOR)) return result;
    result.accepted = true;
    result.path = dialog.getFilename().text();
    result.folder = dialog.getDirectory().text();
    result.patternIndex = dialog.getCurrentPattern();
    return result;
}

}  // namespace

void installToolkitDialogs(FXWindow* owner) {
    setDefaultMessageHandler([owner](MessageKind kind, const std::string& title, const std::string& text) {
        return toolkitMessage(owner, kind, title, text);
    });
    setDefaultFileDialogHandler(
        [owner](const FileDialogRequest& request) { return toolkitFileDialog(owner, request); });
}

void removeToolkitDialogs() {
    setDefaultMessageHandler(nullptr);
    setDefaultFileDialogHandler(nullptr);
}
