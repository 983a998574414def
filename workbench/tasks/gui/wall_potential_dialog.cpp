/*
 * Builds a dialog with four number fields, which its base class can get with their names and
 * number rule through numberFields(). The constructor sets the public field pointers, through
 * which the caller fills and reads the values. Only Help has a handler here; OK and Cancel go to
 * the base classes.
 */
#include "tasks/gui/wall_potential_dialog.h"

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "tasks/gui/task_dialog_support.h"

using namespace FX;

// clang-format off
FXDEFMAP(WallPotentialDialog) WallPotentialDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, WallPotentialDialog::ID_HELP, WallPotentialDialog::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(WallPotentialDialog, CheckedDialog, WallPotentialDialogMap, ARRAYNUMBER(WallPotentialDialogMap))

WallPotentialDialog::WallPotentialDialog(DocumentWindow* document)
    : CheckedDialog(document, "Set potential for wall", DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE), document_(document) {
    // FOX parents own and delete their children, so nothing here is deleted by hand.
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group =
        new FXGroupBox(content, "Potential parameters", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    // Children fill the four columns row by row, so each label must directly precede its field: U
    // and Alfa share row one, R0 and Cutoff row two.
    FXMatrix* grid = new FXMatrix(group, 4, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    new FXLabel(grid, "U(eV):");
    u = realField(grid, 10);
    new FXLabel(grid, "Alfa (1/A):");
    alfa = realField(grid, 10);
    new FXLabel(grid, "R0(A):");
    r0 = realField(grid, 10);
    new FXLabel(grid, "Cutoff:");
    cutoff = realField(grid, 10);
    FXHorizontalFrame* buttons = uniformButtonRow(content, 15);
    fixedButton(buttons, "&OK", this, ID_ACCEPT, 60, BUTTON_DEFAULT | BUTTON_INITIAL);
    fixedButton(buttons, "&Cancel", this, ID_CANCEL, 60);
    fixedButton(buttons, "&Help", this, ID_HELP, 60);
}

long WallPotentialDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage(document_, "wallpotentialdlg.htm");
    // Nonzero tells FOX the message was handled.
    return 1;
}

std::vector<NumberField> WallPotentialDialog::numberFields() const {
    const NumberRule real = NumberRule::real();
    // The names repeat the captions without the colon; change both together.
    return {{u, "U(eV)", real}, {alfa, "Alfa (1/A)", real}, {r0, "R0(A)", real}, {cutoff, "Cutoff", real}};
}
