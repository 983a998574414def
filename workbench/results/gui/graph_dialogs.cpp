/*
 * Lays out the graph window's modal dialogs and turns the axis fields into numbers. The axis
 * dialog checks what was typed and copies it into plain members before it accepts, so its caller
 * reads those members once the modal run has ended. The line and mean dialogs hold no such copies:
 * the caller fills their widgets before the run, and reads the line settings straight from the
 * widgets afterwards. Child widgets are made with new and never deleted here, because a FOX parent
 * window deletes its children.
 */
#include "results/gui/graph_dialogs.h"

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"

using namespace FX;

// clang-format off
FXDEFMAP(AxisDialog) AxisDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, AxisDialog::ID_AUTO, AxisDialog::onCmdAuto),
    FXMAPFUNC(SEL_COMMAND, AxisDialog::ID_OK, AxisDialog::onCmdOk),
};
FXDEFMAP(MeanDialog) MeanDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, MeanDialog::ID_HELP, MeanDialog::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(AxisDialog, FXDialogBox, AxisDialogMap, ARRAYNUMBER(AxisDialogMap))
FXIMPLEMENT(LineDialog, FXDialogBox, nullptr, 0)
FXIMPLEMENT(MeanDialog, FXDialogBox, MeanDialogMap, ARRAYNUMBER(MeanDialogMap))

namespace {

// No resize, minimize or maximize decoration is asked for; the mean dialog uses a set of its own
// that includes maximize.
constexpr FXuint SMALL_DIALOG = DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE | DECOR_MENU;
// LAYOUT_FIX_WIDTH makes the width of 60 given to each such button count, so short and long
// captions get equal buttons.
constexpr FXuint FIXED_BUTTON = BUTTON_NORMAL | LAYOUT_FIX_WIDTH;

}  // namespace

AxisDialog::AxisDialog(FXWindow* owner, const char* caption)
    : FXDialogBox(owner, caption, SMALL_DIALOG, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4) {
    FXVerticalFrame* frame = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group = new FXGroupBox(frame, FXString::null, FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* rows = new FXMatrix(group, 2, MATRIX_BY_COLUMNS, 0, 0, 0, 0, 5, 10, 10, 0, 4, 4);
    const char* labels[4] = {"Maximum value:", "Minimum value:", "Major step:", "Minor step:"};
    // Runs parallel to labels: entry i is the member that receives the field made beside label i,
    // so both arrays and the loop bound change together.
    FXTextField** fields[4] = {&maximumField, &minimumField, &majorStepField, &minorStepField};
    for (int i = 0; i < 4; ++i) {
        new FXLabel(rows, labels[i], nullptr, LAYOUT_CENTER_Y);
        *fields[i] = realField(rows, 10);
    }
    // The eight widgets before it fill four rows of two columns, so the check starts the fifth
    // row.
    autoCheck = new FXCheckButton(rows, "Auto           ", this, ID_AUTO);
    FXVerticalFrame* lower = new FXVerticalFrame(frame, LAYOUT_FILL_X);
    FXMatrix* buttons = new FXMatrix(lower, 2, MATRIX_BY_COLUMNS | LAYOUT_CENTER_X);
    // OK sends ID_OK and not ID_ACCEPT, which would close the dialog before onCmdOk could refuse
    // the input.
    new FXButton(buttons, "&OK", nullptr, this, ID_OK, BUTTON_NORMAL | BUTTON_DEFAULT | BUTTON_INITIAL);
    new FXButton(buttons, " &Cancel ", nullptr, this, FXDialogBox::ID_CANCEL, BUTTON_NORMAL);
}

// Runs when the user clicks the check. A caller that sets the check without notification has to
// enable or disable the fields itself.
long AxisDialog::onCmdAuto(FXObject*, FXSelector, void*) {
    autoScale = autoCheck->getCheck() == TRUE;
    for (FXTextField* field : {maximumField, minimumField, majorStepField, minorStepField}) {
        if (autoScale) field->disable();
        else field->enable();
    }
    return 1;
}

// A failed check returns early, which keeps the dialog open and its result members as they were.
long AxisDialog::onCmdOk(FXObject*, FXSelector, void*) {
    // Automatic ranges leave the fields unread.
    // An empty minor step draws no minor ticks.
    if (autoCheck->getCheck() != TRUE &&
        !numberFieldsAcceptable({{maximumField, "Maximum value"},
                                 {minimumField, "Minimum value"},
                                 {majorStepField, "Major step"},
                                 {minorStepField, "Minor step", NumberRule::real().orEmpty()}}))
        return 1;
    // The members are filled with Auto ticked too, when the check above was skipped; autoScale
    // tells the caller which case it has.
    maximum = fieldDouble(maximumField);
    minimum = fieldDouble(minimumField);
    majorStep = fieldDouble(majorStepField);
    minorStep = fieldDouble(minorStepField);
    autoScale = autoCheck->getCheck() == TRUE;
    // Ends the modal run as accepted through the base class. It has to come after the members are
    // set, since the caller reads them next.
    handle(this, FXSEL(SEL_COMMAND, FXDialogBox::ID_ACCEPT), nullptr);
    return 1;
}

// The spinner's range and the combo's entries are left to the caller, which must set them before
// the run. The widgets have no target, so changing them sends nothing.
LineDialog::LineDialog(FXWindow* owner)
    : FXDialogBox(owner, "Lines settings", SMALL_DIALOG, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4) {
    FXVerticalFrame* frame = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group = new FXGroupBox(frame, "Line settings", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    // Children fill the three columns in the order they are made: the captions form the first row,
    // and the well, spinner and combo must follow in the same order.
    FXMatrix* rows = new FXMatrix(group, 3, MATRIX_BY_COLUMNS);
    new FXLabel(rows, "Color");
    new FXLabel(rows, "Width");
    new FXLabel(rows, "Style");
    colorWell = new FXColorWell(rows, FXRGB(0, 0, 0), nullptr, 0,
                                COLORWELL_OPAQUEONLY | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT | LAYOUT_CENTER_Y, 0, 0,
                                65, 25);
    widthSpinner = new FXSpinner(rows, 5, nullptr, 0, SPIN_NORMAL | FRAME_SUNKEN | FRAME_THICK | LAYOUT_CENTER_Y);
    styleCombo = new FXComboBox(rows, 10, nullptr, 0, COMBOBOX_STATIC | FRAME_SUNKEN | FRAME_THICK | LAYOUT_CENTER_Y);
    FXMatrix* buttons = new FXMatrix(frame, 2, MATRIX_BY_COLUMNS | LAYOUT_CENTER_X);
    new FXButton(buttons, "OK", nullptr, this, FXDialogBox::ID_ACCEPT, FIXED_BUTTON | BUTTON_DEFAULT, 0, 0, 60, 0);
    new FXButton(buttons, "Cancel", nullptr, this, FXDialogBox::ID_CANCEL, FIXED_BUTTON, 0, 0, 60, 0);
}

void LineDialog::hide() { FXDialogBox::hide(); }

// The session pointer is kept just for the Help button; it is not owned and has to outlive the
// dialog.
MeanDialog::MeanDialog(FXWindow* owner, const SessionSettings* session)
    : FXDialogBox(owner, "Mean and root-mean-square deviation", DECOR_TITLE | DECOR_CLOSE | DECOR_MAXIMIZE | DECOR_MENU,
                  0, 0, 0, 0, 10, 10, 10, 10, 4, 4),
      session_(session) {
    FXVerticalFrame* frame = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXVerticalFrame* raised = new FXVerticalFrame(frame, FRAME_RAISED | LAYOUT_FILL_X, 0, 0, 0, 0, 20, 20, 15, 15);
    FXGroupBox* group = new FXGroupBox(raised, "Mean and root-mean-square deviation",
                                       GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    // Each row is made as mean, deviation, label, colour, matching the headers; the blank header
    // stands above the labels.
    FXMatrix* rows = new FXMatrix(group, 4, MATRIX_BY_COLUMNS);
    for (const char* header : {"Mean", "Dev", " ", "Color"}) new FXLabel(rows, header);
    const char* names[4] = {"Pressure:", "Sx:", "Sy:", "Sz:"};
    // All four rows are built whatever the graph holds, and the caller hides those it has no curve
    // for.
    for (int r = 0; r < 4; ++r) {
        meanFields[r] = realField(rows, 12);
        devFields[r] = realField(rows, 12);
        rowLabels[r] = new FXLabel(rows, names[r], nullptr, LAYOUT_CENTER_Y);
        colorWells[r] = new FXColorWell(rows, FXRGB(255, 255, 255), nullptr, 0, COLORWELL_NORMAL | LAYOUT_CENTER_Y);
    }
    // Hidden until the caller has a text for it, so that it takes no room in the layout.
    sourceLabel = new FXLabel(raised, FXString::null, nullptr, JUSTIFY_LEFT | LAYOUT_FILL_X);
    sourceLabel->hide();
    FXMatrix* buttons = new FXMatrix(frame, 3, MATRIX_BY_COLUMNS | LAYOUT_CENTER_X);
    new FXButton(buttons, "OK", nullptr, this, FXDialogBox::ID_ACCEPT, FIXED_BUTTON | BUTTON_DEFAULT, 0, 0, 60, 0);
    new FXButton(buttons, "Close", nullptr, this, FXDialogBox::ID_CANCEL, FIXED_BUTTON, 0, 0, 60, 0);
    new FXButton(buttons, "Help", nullptr, this, ID_HELP, FIXED_BUTTON, 0, 0, 60, 0);
}

long MeanDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage(session_, "Scansurfdlg.htm");
    return 1;
}
