#include "platform/file_dialog.h"

namespace {

FileDialogHandler& overrideHandler() {
    static FileDialogHandler h;
    return h;
}

FileDialogHandler& defaultHandler() {
    static FileDialogHandler h;
    return h;
}

}  // namespace

FileDialogResult runFileDialog(const FileDialogRequest& request) {
    if (overrideHandler()) return overrideHandler()(request);
    if (defaultHandler()) return defaultHandler()(request);
    return FileDialogResult{};  // nobody to ask: as if cancelled
}

void setFileDialogHandler(FileDialogHandler handler) { overrideHandler() = std::move(handler); }

void setDefaultFileDialogHandler(FileDialogHandler handler) { defaultHandler() = std::move(handler); }
