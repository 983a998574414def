/*
 * Passes each dialog to the handler if one is set, otherwise runs the toolkit's own modal loop.
 */
#include "platform/gui/modal_dialog.h"

namespace {

ModalDialogHandler& handler() {
    static ModalDialogHandler h;
    return h;
}

}  // namespace

FX::FXuint runModalDialog(FX::FXDialogBox& dialog, FX::FXuint placement) {
    if (handler()) return handler()(dialog, placement);
    return dialog.execute(placement);
}

void setModalDialogHandler(ModalDialogHandler h) { handler() = std::move(h); }
