/*
 * Lays out the script window: an editable text area above a "Run" and a "Cancel" button.
 */
#include "tasks/gui/lat_file_dialog.h"

#include "tasks/gui/task_dialog_support.h"

using namespace FX;

// The map is empty because both buttons use ids that FXDialogBox handles itself.
FXIMPLEMENT(LatFileDialog, FXDialogBox, nullptr, 0)

LatFileDialog::LatFileDialog(FXWindow* owner)
    : FXDialogBox(owner, "MD Script File", DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE | DECOR_MENU) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_Y);
    FXHorizontalFrame* outer = new FXHorizontalFrame(content, FRAME_RAISED | FRAME_THICK);
    // Fixes the visible area at 350 by 500 whatever the length of the script; the text scrolls
    // inside it.
    FXHorizontalFrame* inner = new FXHorizontalFrame(outer, FRAME_SUNKEN | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0,
                                                     350, 500, 0, 0, 0, 0);
    // Long lines stay whole: no word wrap, and the horizontal scroll bar is
    // always there.
    text = new FXText(inner, nullptr, 0, LAYOUT_FILL_X | LAYOUT_FILL_Y | HSCROLLER_ALWAYS);
    FXHorizontalFrame* buttons = uniformButtonRow(content, 15);
    fixedButton(buttons, "&Run", this, ID_ACCEPT, 60, BUTTON_DEFAULT);
    fixedButton(buttons, "&Cancel", this, ID_CANCEL, 60);
}
