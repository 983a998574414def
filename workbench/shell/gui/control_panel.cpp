/*
 * Builds the contents of two tabs, one for the view and atom style and one for the animation. The
 * widgets mostly target `documents` directly, so their commands and update requests go there and
 * little state is kept here. Two classes step in between: StyleRows keeps the style radio buttons
 * exclusive before passing messages on, and ViewNumberField controls how a number sent back by the
 * target is shown. buildAnimationPanel also records its widgets in `appState`, which therefore has
 * to exist before that tab is built.
 */
#include "shell/gui/control_panel.h"

#include <fx3d.h>

#include <cmath>
#include <string>

#include "shell/gui/app_state.h"
#include "platform/number_text.h"
#include "document/gui/command_ids.h"

using namespace FX;

namespace {

const FXuint FIELD = FRAME_SUNKEN | FRAME_THICK | JUSTIFY_RIGHT | LAYOUT_CENTER_Y;

FXGroupBox* group(FXComposite* parent, const char* title, FXuint extra = 0) {
    return new FXGroupBox(parent, title, GROUPBOX_TITLE_LEFT | FRAME_GROOVE | extra);
}

}  // namespace

// clang-format off
FXDEFMAP(ViewNumberField) ViewNumberFieldMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXWindow::ID_SETREALVALUE, ViewNumberField::onCmdSetRealValue),
};
// clang-format on

FXIMPLEMENT(ViewNumberField, NumberEntryField, ViewNumberFieldMap, ARRAYNUMBER(ViewNumberFieldMap))

// clang-format off
FXDEFMAP(StyleRows) StyleRowsMap[] = {
    FXMAPFUNCS(SEL_COMMAND, DocumentCommand::ID_STYLE_BALL, DocumentCommand::ID_STYLE_POINTS, StyleRows::onCmdStyle),
    FXMAPFUNCS(SEL_UPDATE, DocumentCommand::ID_STYLE_BALL, DocumentCommand::ID_STYLE_POINTS, StyleRows::onUpdStyle),
};
// clang-format on

FXIMPLEMENT(StyleRows, FXMatrix, StyleRowsMap, ARRAYNUMBER(StyleRowsMap))

StyleRows::StyleRows(FXComposite* parent, FXObject* documents)
    : FXMatrix(parent, 2, MATRIX_BY_COLUMNS), documents_(documents) {}

// Clears the other radio buttons at once, then passes the message on. The original sender is
// forwarded rather than this matrix, so the target can answer the button itself. setCheck sends no
// command by default, so clearing the others does not start further style changes. Without a
// target the click still counts as handled. The message map covers a range of ids, so the cross
// style's id must lie between those of ball and points.
long StyleRows::onCmdStyle(FXObject* sender, FXSelector selector, void* data) {
    FXRadioButton* clicked = dynamic_cast<FXRadioButton*>(sender);
    if (clicked != nullptr && clicked->getCheck() == TRUE) {
        for (FXWindow* w = getFirst(); w != nullptr; w = w->getNext())
            if (w != clicked && w->isMemberOf(FXMETACLASS(FXRadioButton)))
                static_cast<FXRadioButton*>(w)->setCheck(FALSE);
    }
    return documents_ != nullptr ? documents_->handle(sender, selector, data) : 1;
}

// The answer goes straight from the target to the radio button. With no target, 0 reports the
// update as unhandled.
long StyleRows::onUpdStyle(FXObject* sender, FXSelector selector, void* data) {
    return documents_ != nullptr ? documents_->handle(sender, selector, data) : 0;
}

ViewNumberField::ViewNumberField(FXComposite* parent, FXint columns, FXObject* target, FXSelector selector,
                                 FXuint options, const std::string& label, NumberRule rule, bool wholeNumbers)
    : NumberEntryField(parent, columns, target, selector, options, label, rule), wholeNumbers_(wholeNumbers) {}

// Takes the place of the text field's own handler for a real value sent by the target. Text and
// value are handed over separately: with whole numbers, an angle of 29.97 is shown as "30" while
// showNumber still receives 29.97. A null pointer leaves the field as it is.
long ViewNumberField::onCmdSetRealValue(FXObject*, FXSelector, void* data) {
    if (data == nullptr) return 1;
    // The field goes back to the viewer's own number, not the rounded one.
    const double value = *static_cast<const FXdouble*>(data);
    const double shown = wholeNumbers_ ? std::round(value) : value;
    showNumber(FXString(fittedNumberText(shown, getNumColumns()).c_str()), value);
    return 1;
}

// Adds the groups to the tab from top to bottom and returns the sphere quality slider, so that the
// caller can reach it later. The parent windows own the widgets, so nothing is deleted here.
FXSlider* buildControlPanel(FXComposite* tab, FXObject* documents) {
    namespace doc = DocumentCommand;

    // The viewer's angles (degrees), dials and zoom.
    FXGroupBox* angles = group(tab, "Angles", LAYOUT_FILL_X);
    // The matrix has a fixed number of columns and fills them row by row in order of creation.
    // Each row therefore has to create its label, field and dial in that order.
    FXMatrix* angleRows = new FXMatrix(angles, 3, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    const FXuint angleIds[3] = {FXGLViewer::ID_ROLL, FXGLViewer::ID_PITCH, FXGLViewer::ID_YAW};
    const FXuint dialIds[3] = {FXGLViewer::ID_DIAL_X, FXGLViewer::ID_DIAL_Y, FXGLViewer::ID_DIAL_Z};
    const char* angleLabels[3] = {"X:", "Y:", "Z:"};
    const char* dialTips[3] = {"Rotate about X", "Rotate about Y", "Rotate about Z"};
    for (int i = 0; i < 3; ++i) {
        new FXLabel(angleRows, angleLabels[i], nullptr, LAYOUT_CENTER_Y);
        // The field and the dial of a row use different ids for the same axis, and the target
        // keeps the two in step. Only the angle fields round what they show.
        new ViewNumberField(angleRows, 6, documents, angleIds[i], FIELD, angleLabels[i], NumberRule::real(), true);
        FXDial* dial = new FXDial(angleRows, documents, dialIds[i],
                                  DIAL_CYCLIC | DIAL_HORIZONTAL | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT | LAYOUT_CENTER_Y,
                                  0, 0, 80, 15);
        dial->setNotchOffset(900);
        dial->setTipText(dialTips[i]);
    }
    new FXLabel(angleRows, "Zoom:", nullptr, LAYOUT_CENTER_Y);
    // Zoom accepts only numbers above 0 and is shown unrounded, since rounding would hide a factor
    // such as 1.25.
    FXTextField* zoom =
        new ViewNumberField(angleRows, 6, documents, FXGLViewer::ID_ZOOM, FIELD, "Zoom", NumberRule::real().positive(), false);
    zoom->setTipText("Zooming");

    // The viewer's background colours and settings.
    FXHorizontalFrame* second = new FXHorizontalFrame(tab, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0);
    FXGroupBox* colors = group(second, "Colors", LAYOUT_FILL_Y);
    FXMatrix* colorRows = new FXMatrix(colors, 2, MATRIX_BY_COLUMNS);
    new FXLabel(colorRows, "Background:", nullptr, LAYOUT_CENTER_Y);
    // This well offers opaque colours only; the two wells below it do not have that limit.
    new FXColorWell(colorRows, FXRGB(255, 255, 255), documents, FXGLViewer::ID_BACK_COLOR,
                    COLORWELL_OPAQUEONLY | LAYOUT_CENTER_Y);
    new FXLabel(colorRows, "Top Back:", nullptr, LAYOUT_CENTER_Y);
    new FXColorWell(colorRows, FXRGB(255, 255, 255), documents, FXGLViewer::ID_TOP_COLOR, LAYOUT_CENTER_Y);
    new FXLabel(colorRows, "Bottom Back:", nullptr, LAYOUT_CENTER_Y);
    new FXColorWell(colorRows, FXRGB(255, 255, 255), documents, FXGLViewer::ID_BOTTOM_COLOR, LAYOUT_CENTER_Y);
    FXGroupBox* settings = group(second, "Settings", LAYOUT_FILL_Y | LAYOUT_FILL_X);
    new FXCheckButton(settings, "Fog", documents, FXGLViewer::ID_FOG);
    new FXCheckButton(settings, "Turbo", documents, FXGLViewer::ID_TURBO);

    // The document's atom style and the size belonging to each style.
    FXHorizontalFrame* third = new FXHorizontalFrame(tab, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0);
    FXGroupBox* style = group(third, "Display style", LAYOUT_FILL_Y);
    StyleRows* styleRows = new StyleRows(style, documents);
    FXGroupBox* size = group(third, "Size", LAYOUT_FILL_Y | LAYOUT_FILL_X);
    const char* styleLabels[3] = {"Ball:", "Cross:", "Points:"};
    const FXuint styleIds[3] = {doc::ID_STYLE_BALL, doc::ID_STYLE_CROSS, doc::ID_STYLE_POINTS};
    for (int i = 0; i < 3; ++i) {
        new FXLabel(styleRows, styleLabels[i], nullptr, LAYOUT_CENTER_Y);
        // The radio button targets the matrix and not `documents`, because StyleRows must see the
        // click first to clear the other two.
        FXRadioButton* radio = new FXRadioButton(styleRows, FXString::null, styleRows, styleIds[i],
                                                 RADIOBUTTON_NORMAL | LAYOUT_CENTER_Y);
        // Ball is marked at the start, so exactly one style is checked before any update arrives.
        radio->setCheck(i == 0);
    }
    // One spinner beside each style, stacked in the style rows' order.
    const FXuint spinnerFrame = FRAME_SUNKEN | FRAME_THICK | JUSTIFY_RIGHT;
    FXRealSpinner* atomSize = new FXRealSpinner(size, 6, documents, doc::ID_ATOM_SIZE, REALSPIN_NORMAL | spinnerFrame);
    // The range is set before the value, because setValue clips to the range in force.
    atomSize->setRange(0.0, 2.0);
    atomSize->setIncrement(0.1);
    atomSize->setValue(0.5);
    // Creation order decides the stacking, so the line width comes before the point size to match
    // the Cross and Points rows.
    for (FXuint id : {doc::ID_CROSS_LINE_WIDTH, doc::ID_POINT_SIZE}) {
        FXSpinner* spinner = new FXSpinner(size, 6, documents, id, SPIN_NORMAL | spinnerFrame);
        spinner->setRange(1, 20);
    }

    // CPK view and the quality of the spheres.
    FXGroupBox* display = group(tab, "Display", LAYOUT_FILL_X);
    new FXCheckButton(display, "CPK view", documents, doc::ID_CPK_VIEW);
    FXHorizontalFrame* labels = new FXHorizontalFrame(display, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0);
    new FXLabel(labels, "Low", nullptr, LAYOUT_LEFT);
    new FXLabel(labels, "Quality", nullptr, LAYOUT_CENTER_X);
    new FXLabel(labels, "    High", nullptr, LAYOUT_RIGHT);
    FXSlider* quality = new FXSlider(display, documents, doc::ID_SPHERE_QUALITY,
                                     SLIDER_HORIZONTAL | SLIDER_NORMAL | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0,
                                     150, 20);
    // Both ends are included, which gives 25 positions. The slider's value is sent as it is, with
    // no scaling here.
    quality->setRange(2, 26);
    return quality;
}

// Collects the widgets in a local AnimationWidgets while building and publishes them in one step
// at the end.
void buildAnimationPanel(FXComposite* tab, FXObject* documents) {
    namespace doc = DocumentCommand;
    AnimationWidgets widgets;

    FXVerticalFrame* listFrame = new FXVerticalFrame(tab, FRAME_SUNKEN | FRAME_THICK, 0, 0, 0, 0, 0, 0, 0, 0);
    widgets.frameList = new FXList(listFrame, documents, doc::ID_ANIMATION_LIST,
                                   LIST_SINGLESELECT | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 200, 230);

    FXMatrix* buttons = new FXMatrix(tab, 2, MATRIX_BY_COLUMNS);
    // BUTTON_AUTOGRAY greys a button out when its target does not handle the update request, so
    // the target decides which commands are available.
    const FXuint button = BUTTON_NORMAL | BUTTON_AUTOGRAY | LAYOUT_FILL_X;
    struct Command {
        const char* text;
        FXuint id;
    };
    const Command commands[] = {{"Open files", doc::ID_ANIMATION_OPEN_FILES}, {"Animate", doc::ID_ANIMATE},
                                {"Pause", doc::ID_ANIMATION_PAUSE},           {"Clear", doc::ID_ANIMATION_CLEAR},
                                {"Stop", doc::ID_ANIMATION_STOP},             {"Resume", doc::ID_ANIMATION_RESUME}};
    // With two columns the table fills three rows: Open files and Animate, Pause and Clear, Stop
    // and Resume. Reordering the table moves the buttons.
    for (const Command& c : commands) {
        // The first sets the size of the column.
        const bool first = c.id == doc::ID_ANIMATION_OPEN_FILES;
        new FXButton(buttons, c.text, nullptr, documents, c.id,
                     button | (first ? LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT : 0), 0, 0, first ? 65 : 0,
                     first ? 23 : 0);
    }

    // The fields share one id and the three checks another: their handlers
    // read the widgets recorded below rather than the sender.
    FXGroupBox* settings = new FXGroupBox(tab, "Animation Settings", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* rows = new FXMatrix(settings, 3, MATRIX_BY_COLUMNS);
    const FXuint field = FRAME_SUNKEN | FRAME_THICK | LAYOUT_CENTER_Y;
    // Each field hands on only a number of its rule: a delay in whole
    // milliseconds, a step above 0 (both start empty: none), temperatures
    // in kelvin.
    auto numberField = [&](const char* label, int columns, NumberRule rule) {
        new FXLabel(rows, label, nullptr, LAYOUT_CENTER_Y);
        // The label and the field take the first two of the three columns. A check button has to
        // follow each call to fill the third, or the later rows shift.
        return new NumberEntryField(rows, columns, documents, doc::ID_ANIMATION_FIELDS, field, label, rule);
    };
    widgets.delayField = numberField("Delay (ms):", 4, NumberRule::whole().nonNegative().orEmpty());
    // This check has an id of its own, so its command can be told apart from those of the other
    // three.
    widgets.makeMpegCheck = new FXCheckButton(rows, "Make Mpeg", documents, doc::ID_MAKE_MPEG);
    numberField("Every:", 4, NumberRule::real().positive().orEmpty());
    widgets.createAviCheck = new FXCheckButton(rows, "Create AVI", documents, doc::ID_ANIMATION_CHECKS);
    widgets.minTemperatureField = numberField("Min. T", 8, NumberRule::real().nonNegative());
    // The temperature rules lack orEmpty, unlike the delay and the step, so both fields start with
    // a number that fits their rule.
    widgets.minTemperatureField->setText("0");
    widgets.invertColorsCheck = new FXCheckButton(rows, "Invert colors", documents, doc::ID_ANIMATION_CHECKS);
    widgets.maxTemperatureField = numberField("Max. T", 8, NumberRule::real().nonNegative());
    widgets.maxTemperatureField->setText("1000");
    widgets.showTempCheck = new FXCheckButton(rows, "Show Temp", documents, doc::ID_ANIMATION_CHECKS);

    // The struct is copied, so this has to stay after the last pointer is filled in. Without
    // `appState` the panel is still built, but its widgets are not recorded, and a second panel
    // would replace the first one's entry.
    if (appState != nullptr) appState->animationWidgets = widgets;
}
