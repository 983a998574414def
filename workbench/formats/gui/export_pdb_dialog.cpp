#include "formats/gui/export_pdb_dialog.h"

#include "document/gui/document_window.h"
#include "platform/gui/modal_dialog.h"

using namespace FX;

// clang-format off
FXDEFMAP(ExportPdbDialog) ExportPdbDialogMap[] = {
    FXMAPFUNCS(SEL_COMMAND, ExportPdbDialog::ID_KIND_0, ExportPdbDialog::ID_KIND_3, ExportPdbDialog::onCmdKind),
    FXMAPFUNCS(SEL_UPDATE, ExportPdbDialog::ID_KIND_0, ExportPdbDialog::ID_KIND_3, ExportPdbDialog::onUpdKind),
    FXMAPFUNC(SEL_COMMAND, ExportPdbDialog::ID_HELP, ExportPdbDialog::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(ExportPdbDialog, FXDialogBox, ExportPdbDialogMap, ARRAYNUMBER(ExportPdbDialogMap))

ExportPdbDialog::ExportPdbDialog(FXWindow* owner, const SessionSettings* session)
    : FXDialogBox(owner, "PDB Export Options", FXuint(DECOR_TITLE) | FXuint(DECOR_BORDER)), session_(session) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group = new FXGroupBox(content, "Type of PDB file", FXuint(GROUPBOX_TITLE_LEFT) | FXuint(FRAME_GROOVE) | FXuint(LAYOUT_FILL_X));
    FXMatrix* grid = new FXMatrix(group, 2, FXuint(MATRIX_BY_COLUMNS) | FXuint(LAYOUT_FILL_X));
    static const char* const LABELS[4] = {"Without unit cell information", "Super cell with P1 structure",
                                          "Unit cell with P1 structure", "Asymmetric cell"};
    for (int k = 0; k < 4; ++k) kindButtons_[k] = new FXRadioButton(grid, LABELS[k], this, ID_KIND_0 + k);
    FXHorizontalFrame* buttons = new FXHorizontalFrame(content, FXuint(LAYOUT_FILL_X) | FXuint(PACK_UNIFORM_WIDTH));
    new FXButton(buttons, "OK", nullptr, this, ID_ACCEPT, FXuint(BUTTON_DEFAULT) | FXuint(BUTTON_INITIAL) | FXuint(FRAME_RAISED) | FXuint(FRAME_THICK));
    new FXButton(buttons, "&Cancel", nullptr, this, ID_CANCEL, FXuint(FRAME_RAISED) | FXuint(FRAME_THICK));
    new FXButton(buttons, "&Help", nullptr, this, ID_HELP, FXuint(FRAME_RAISED) | FXuint(FRAME_THICK));
}

long ExportPdbDialog::onCmdKind(FXObject*, FXSelector sel, void*) {
    kind = FXSELID(sel) - ID_KIND_0;
    return 1;
}

long ExportPdbDialog::onUpdKind(FXObject* sender, FXSelector sel, void*) {
    const bool chosen = FXSELID(sel) - ID_KIND_0 == kind;
    sender->handle(this, FXSEL(SEL_COMMAND, chosen ? FXWindow::ID_CHECK : FXWindow::ID_UNCHECK), nullptr);
    return 1;
}

long ExportPdbDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage(session_, "PdbExport.htm");
    return 1;
}

std::optional<int> runExportPdbDialog(FXWindow* owner, const SessionSettings* session) {
    ExportPdbDialog dialog(owner, session);
    if (!runModalDialog(dialog, PLACEMENT_CURSOR)) return std::nullopt;
    return dialog.kind;
}

std::optional<int> askIntegerWithToolkit(FXWindow* owner, const std::string& title, const std::string& text,
                                         int low, int high, int initial) {
    FXInputDialog dialog(owner, title.c_str(), text.c_str(), nullptr, INPUTDIALOG_INTEGER);
    dialog.setText(FXStringVal(initial));
    dialog.setLimits(low, high);
    if (!runModalDialog(dialog, PLACEMENT_CURSOR)) return std::nullopt;
    return FXIntVal(dialog.getText());
}
