/*
 * Builds small widgets the task dialogs share, turns numbers into field text and answers whether a
 * job is running. That answer joins two sources: one flag for the whole process and the engine pid
 * kept in the document.
 */
#include "tasks/gui/task_dialog_support.h"

#include "document/document_data.h"
#include "tasks/job_text.h"

using namespace FX;

FXTextField* integerField(FXComposite* parent, int columns, FXObject* target, FXSelector selector,
                          FXuint extraOptions) {
    return new FXTextField(parent, columns, target, selector,
                           FXuint(JUSTIFY_RIGHT) | FXuint(FRAME_SUNKEN) | FXuint(FRAME_THICK) | extraOptions);
}

FXHorizontalFrame* uniformButtonRow(FXComposite* parent, int spacing) {
    return new FXHorizontalFrame(parent, FXuint(LAYOUT_CENTER_X) | FXuint(PACK_UNIFORM_WIDTH), 0, 0, 0, 0,
                                 DEFAULT_SPACING, DEFAULT_SPACING, DEFAULT_SPACING, DEFAULT_SPACING, spacing);
}

FXButton* fixedButton(FXComposite* row, const char* text, FXObject* target, FXSelector selector, int width,
                      FXuint extraOptions) {
    return new FXButton(row, text, nullptr, target, selector,
                        FXuint(FRAME_RAISED) | FXuint(FRAME_THICK) | FXuint(LAYOUT_FIX_WIDTH) | extraOptions, 0, 0,
                        width, 0);
}

FXString textG6(double value) { return FXString(fmtG6(value).c_str()); }

FXString textG8(double value) { return FXString(fmtG8(value).c_str()); }

FXString textInt(long long value) { return FXString(std::to_string(value).c_str()); }

void setFieldText(FXTextField* field, const std::string& text) { field->setText(text.c_str(), FALSE); }

void setEnabled(FXWindow* window, bool enabled) {
    if (enabled)
        window->enable();
    else
        window->disable();
}

// Sends the state as a message, so a sender known only as FXObject needs no cast, unlike
// setEnabled.
long enableIf(FXObject* sender, bool enabled) {
    sender->handle(nullptr, FXSEL(SEL_COMMAND, enabled ? FXWindow::ID_ENABLE : FXWindow::ID_DISABLE), nullptr);
    return 1;
}

// Handed out by reference: the job code writes through it, and every document window sees the same
// byte.
uint8_t& jobRunningFlag() {
    static uint8_t running = 0;
    return running;
}

// The pid counts as well: a document whose engine is still recorded stays busy even when the flag
// is 0.
bool jobRunning(const DocumentData& doc) { return jobRunningFlag() != 0 || doc.engineProcess.pid != 0; }
