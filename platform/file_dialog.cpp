/*
 * Hands each request to the override handler if one is set, else to the default, and passes the
 * answer back unchanged. Both handlers sit in function-local statics, so they are constructed at
 * first use.
 */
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

FileDialogAnswer runFileDialog(const FileDialogRequest& request, FileDialogMode mode) {
    if (overrideHandler()) return overrideHandler()(request, mode);
    if (defaultHandler()) return defaultHandler()(request, mode);
    return FileDialogAnswer{};  // nobody to ask: as if cancelled
}

void setFileDialogHandler(FileDialogHandler handler) { overrideHandler() = std::move(handler); }

void setDefaultFileDialogHandler(FileDialogHandler handler) { defaultHandler() = std::move(handler); }
