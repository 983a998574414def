// Running a modal dialog box, through one seam so that tests can drive the
// dialog (press its buttons, read its widgets) instead of a person.
#pragma once
#include <fx.h>

#include <functional>

// Runs the dialog modally at the placement and returns its result (1 when
// accepted, 0 when cancelled).
FX::FXuint runModalDialog(FX::FXDialogBox& dialog, FX::FXuint placement = FX::PLACEMENT_CURSOR);

// Tests: the handler receives the dialog (not yet created) and returns the
// result in place of the toolkit's modal loop; an empty function restores it.
using ModalDialogHandler = std::function<FX::FXuint(FX::FXDialogBox& dialog, FX::FXuint placement)>;
void setModalDialogHandler(ModalDialogHandler handler);
