/*
 * Reads a box, a sphere or a cylinder from text fields and hands it to the document, which does
 * the selecting. Each Apply handler takes the same path: check all its fields, let beginApply save
 * the undo snapshot if none was taken yet, convert the numbers as the shape's coordinate system
 * asks, then call the matching select function. The chosen systems are kept in the document, not
 * in the dialog, and showSystems copies them to the radio buttons after each change. The invert,
 * all and none buttons only forward a command to the document window.
 */
#include "editing/gui/region_dialog.h"

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "document/gui/command_ids.h"

using namespace FX;

// clang-format off
FXDEFMAP(SelectRegionDialog) SelectMap[] = {
    FXMAPFUNCS(SEL_COMMAND, SelectRegionDialog::ID_BOX_SYSTEM, SelectRegionDialog::ID_BOX_SYSTEM_LAST, SelectRegionDialog::onCmdBoxSystem),
    FXMAPFUNCS(SEL_COMMAND, SelectRegionDialog::ID_SPHERE_SYSTEM, SelectRegionDialog::ID_SPHERE_SYSTEM_LAST, SelectRegionDialog::onCmdSphereSystem),
    FXMAPFUNCS(SEL_COMMAND, SelectRegionDialog::ID_CYLINDER_SYSTEM, SelectRegionDialog::ID_CYLINDER_SYSTEM_LAST, SelectRegionDialog::onCmdCylinderSystem),
    FXMAPFUNC(SEL_COMMAND, SelectRegionDialog::ID_BOX_APPLY, SelectRegionDialog::onCmdBoxApply),
    FXMAPFUNC(SEL_COMMAND, SelectRegionDialog::ID_SPHERE_APPLY, SelectRegionDialog::onCmdSphereApply),
    FXMAPFUNC(SEL_COMMAND, SelectRegionDialog::ID_CYLINDER_APPLY, SelectRegionDialog::onCmdCylinderApply),
    FXMAPFUNCS(SEL_COMMAND, SelectRegionDialog::ID_SELECT_INVERT, SelectRegionDialog::ID_SELECT_NONE, SelectRegionDialog::onCmdSelectCommand),
    FXMAPFUNC(SEL_COMMAND, SelectRegionDialog::ID_HELP, SelectRegionDialog::onCmdHelp),
    FXMAPFUNC(SEL_COMMAND, SelectRegionDialog::ID_TAB, SelectRegionDialog::onCmdTab),
};
// clang-format on

FXIMPLEMENT(SelectRegionDialog, EditingDialog, SelectMap, ARRAYNUMBER(SelectMap))

namespace {

// LAYOUT_FILL_X lets these buttons stretch with their parent, so no widths are given where they
// are created.
constexpr FXuint BUTTON_STYLE = FXuint(FRAME_RAISED) | FXuint(FRAME_THICK) | FXuint(LAYOUT_FILL_X);

// One row per field: its label, then the field.
void labelledFields(FXComposite* parent, const char* const* labels, FXTextField** fields, int count) {
    // With two columns by MATRIX_BY_COLUMNS the grid fills row by row, so the order of creation,
    // label then field, decides the layout.
    FXMatrix* grid = new FXMatrix(parent, 2, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (int k = 0; k < count; ++k) {
        new FXLabel(grid, labels[k], nullptr, LAYOUT_RIGHT | LAYOUT_CENTER_Y);
        fields[k] = realField(grid, 8);
    }
}

// The position of a name is the code stored in the document: 0 for Angstroms, 1 for reduced, 2 for
// fractional. Sphere and cylinder pass a count of 2 and so get no Fractional button. The ids run
// on from firstId and must stay within the range the message map gives to that shape.
FXGroupBox* systemGroup(FXComposite* parent, FXRadioButton** buttons, int count, FXObject* target, FXuint firstId) {
    FXGroupBox* group = new FXGroupBox(parent, "Coordinate System", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    const char* names[3] = {"Cartesian(Angstroms)", "Cartesian(Reduced)", "Fractional"};
    for (int k = 0; k < count; ++k) buttons[k] = new FXRadioButton(group, names[k], target, firstId + k);
    return group;
}

// A chosen value outside 0 to count - 1 leaves all the buttons off.
void checkOnly(FXRadioButton* const* buttons, int count, int chosen) {
    for (int k = 0; k < count; ++k) buttons[k]->setCheck(k == chosen);
}

}  // namespace

// The order of labels in each array is also the index order of the fields, and the Apply handlers
// read them by these same indexes. Reordering a label array means changing its handler too.
SelectRegionDialog::SelectRegionDialog(DocumentWindow* owner) : EditingDialog(owner, "Select") {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXTabBook* tabs = new FXTabBook(content, this, ID_TAB, LAYOUT_FILL_X | LAYOUT_FILL_Y);

    new FXTabItem(tabs, "Box\tBox\tSwitch to box panel.");
    FXVerticalFrame* box = new FXVerticalFrame(tabs, FRAME_THICK | FRAME_RAISED | LAYOUT_FILL_X);
    FXGroupBox* vertices = new FXGroupBox(box, "Input two vertices", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    // The first vertex takes fields 0 to 2 and the second 3 to 5, so the two values for one axis
    // lie three apart.
    const char* boxLabels[6] = {"X1", "Y1", "Z1", "X2", "Y2", "Z2"};
    labelledFields(vertices, boxLabels, boxFields, 6);
    new FXButton(box, "Apply", nullptr, this, ID_BOX_APPLY, BUTTON_STYLE);
    systemGroup(box, boxSystem, 3, this, ID_BOX_SYSTEM);

    new FXTabItem(tabs, "Sphere\tSphere\tSwitch to sphere panel.");
    FXVerticalFrame* sphere = new FXVerticalFrame(tabs, FRAME_THICK | FRAME_RAISED | LAYOUT_FILL_X);
    FXGroupBox* centre =
        new FXGroupBox(sphere, "Input center location and radius", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    const char* sphereLabels[4] = {"xc", "yc", "zc", "R"};
    labelledFields(centre, sphereLabels, sphereFields, 4);
    new FXButton(sphere, " Apply ", nullptr, this, ID_SPHERE_APPLY, BUTTON_STYLE);
    systemGroup(sphere, sphereSystem, 2, this, ID_SPHERE_SYSTEM);

    new FXTabItem(tabs, "Cylinder\tCylinder\tSwitch to cylinder panel.");
    FXVerticalFrame* cylinder = new FXVerticalFrame(tabs, FRAME_THICK | FRAME_RAISED | LAYOUT_FILL_X);
    FXGroupBox* shape = new FXGroupBox(cylinder, FXString::null, FRAME_GROOVE | LAYOUT_FILL_X);
    // A list that cannot be typed into: every item names an axis.
    axisList = new FXComboBox(shape, 12, nullptr, 0, COMBOBOX_STATIC | FRAME_SUNKEN | FRAME_THICK | LAYOUT_FILL_X);
    // onCmdCylinderApply computes the axis code from the position in this list, so the items must
    // stay in the order x, y, z.
    for (const char* item : {"Axis along x", "Axis along y", "Axis along z"}) axisList->appendItem(item);
    // The fields are not in the order of the selectInCylinder arguments: radius and height stand
    // at 0 and 2, between the coordinates of the centre.
    const char* cylinderLabels[5] = {"R", "xc", "H", "yc", "zc"};
    labelledFields(shape, cylinderLabels, cylinderFields, 5);
    new FXButton(shape, "Apply", nullptr, this, ID_CYLINDER_APPLY, BUTTON_STYLE);
    systemGroup(cylinder, cylinderSystem, 2, this, ID_CYLINDER_SYSTEM);

    FXHorizontalFrame* buttons = new FXHorizontalFrame(content, LAYOUT_FILL_X | PACK_UNIFORM_WIDTH);
    new FXButton(buttons, "Select Invert", nullptr, this, ID_SELECT_INVERT, BUTTON_STYLE);
    new FXButton(buttons, "Select All", nullptr, this, ID_SELECT_ALL, BUTTON_STYLE);
    new FXButton(buttons, "Select None", nullptr, this, ID_SELECT_NONE, BUTTON_STYLE);
    new FXButton(buttons, "Close", nullptr, this, ID_CANCEL, BUTTON_STYLE);
    new FXButton(buttons, "Help", nullptr, this, ID_HELP, BUTTON_STYLE);
    // Needs all the radio buttons to exist, so it comes last.
    showSystems();
}

// The document is the only source here, so a newly built dialog shows the systems that were chosen
// before.
void SelectRegionDialog::showSystems() {
    const DocumentData& doc = owner_->doc;
    checkOnly(boxSystem, 3, doc.coordinateSystem);
    checkOnly(sphereSystem, 2, doc.sphereCoordinateSystem);
    checkOnly(cylinderSystem, 2, doc.cylinderCoordinateSystem);
}

// Clears the document's flag for this dialog before the base class hides the window. The owner may
// be null, and then only the hiding is done.
void SelectRegionDialog::hide() {
    if (owner_ != nullptr) owner_->doc.openDialogFlags.select = 0;
    EditingDialog::hide();
}

// The distance from the first id is the system code: ID_BOX_SYSTEM + 2, the Fractional button,
// stores 2.
long SelectRegionDialog::onCmdBoxSystem(FXObject*, FXSelector selector, void*) {
    owner_->doc.coordinateSystem = int(FXSELID(selector)) - ID_BOX_SYSTEM;
    showSystems();
    return 1;
}

long SelectRegionDialog::onCmdSphereSystem(FXObject*, FXSelector selector, void*) {
    owner_->doc.sphereCoordinateSystem = int(FXSELID(selector)) - ID_SPHERE_SYSTEM;
    showSystems();
    return 1;
}

long SelectRegionDialog::onCmdCylinderSystem(FXObject*, FXSelector selector, void*) {
    owner_->doc.cylinderCoordinateSystem = int(FXSELID(selector)) - ID_CYLINDER_SYSTEM;
    showSystems();
    return 1;
}

// One snapshot per opening, before the first shape selection.
void SelectRegionDialog::beginApply() {
    // The three Apply handlers share this flag, so a box followed by a sphere still makes one
    // snapshot. Inverting, selecting all or selecting none does not pass through here.
    if (!firstApply) return;
    owner_->saveUndoSnapshot();
    firstApply = false;
}

// The check comes before beginApply, so refused input neither uses up the snapshot nor touches the
// selection. The handler still returns 1, which tells FOX that the message was handled.
long SelectRegionDialog::onCmdBoxApply(FXObject*, FXSelector, void*) {
    if (!numberFieldsAcceptable({{boxFields[0], "X1"}, {boxFields[1], "Y1"}, {boxFields[2], "Z1"},
                                 {boxFields[3], "X2"}, {boxFields[4], "Y2"}, {boxFields[5], "Z2"}}))
        return 1;
    beginApply();
    DocumentData& doc = owner_->doc;
    double v[6];
    for (int k = 0; k < 6; ++k) v[k] = fieldDouble(boxFields[k]);
    // Fractional input goes to its own function unscaled, because fractions of the cell have no
    // length unit to convert.
    if (doc.coordinateSystem == 2) {
        doc.selectInFractionalBox(v[0], v[3], v[1], v[4], v[2], v[5]);
    } else {
        const double scale = doc.coordinateSystem == 1 ? doc.lengthUnit : 1.0;
        for (double& value : v) value *= scale;
        // The arguments are paired by axis, both x values first, then y, then z, while v holds one
        // vertex after the other.
        doc.selectInBox(v[0], v[3], v[1], v[4], v[2], v[5]);
    }
    return 1;
}

// The radius must not be negative, while the centre may be any real number.
long SelectRegionDialog::onCmdSphereApply(FXObject*, FXSelector, void*) {
    if (!numberFieldsAcceptable({{sphereFields[0], "xc"}, {sphereFields[1], "yc"}, {sphereFields[2], "zc"},
                                 {sphereFields[3], "R", NumberRule::real().nonNegative()}}))
        return 1;
    beginApply();
    DocumentData& doc = owner_->doc;
    const double scale = doc.sphereCoordinateSystem == 1 ? doc.reducedUnit : 1.0;
    double v[4];
    // The radius is scaled along with the centre. In the reduced system with a reducedUnit of 4, a
    // typed radius of 0.5 selects within 2 Angstroms.
    for (int k = 0; k < 4; ++k) v[k] = fieldDouble(sphereFields[k]) * scale;
    doc.selectInSphere(v[0], v[1], v[2], v[3]);
    return 1;
}

long SelectRegionDialog::onCmdCylinderApply(FXObject*, FXSelector, void*) {
    // One rule serves both the radius and the height; the centre coordinates have no sign limit.
    const NumberRule size = NumberRule::real().nonNegative();
    if (!numberFieldsAcceptable({{cylinderFields[0], "R", size}, {cylinderFields[1], "xc"},
                                 {cylinderFields[2], "H", size}, {cylinderFields[3], "yc"},
                                 {cylinderFields[4], "zc"}}))
        return 1;
    beginApply();
    DocumentData& doc = owner_->doc;
    // A single factor for all five numbers keeps the cylinder's proportions when the input is in
    // reduced units.
    const double scale = doc.cylinderCoordinateSystem == 1 ? doc.reducedUnit : 1.0;
    const double radius = fieldDouble(cylinderFields[0]) * scale, xc = fieldDouble(cylinderFields[1]) * scale;
    const double height = fieldDouble(cylinderFields[2]) * scale, yc = fieldDouble(cylinderFields[3]) * scale;
    const double zc = fieldDouble(cylinderFields[4]) * scale;
    // The primitive's axis codes: 0 along z, 1 along y, 2 along x.
    const int axis = 2 - axisList->getCurrentItem();
    doc.selectInCylinder(axis, xc, yc, zc, radius, height);
    return 1;
}

// The dialog's own ids differ from the document's, so they are translated first. Invert is the
// starting value and is replaced for the other two; the message map lets only these three ids in.
long SelectRegionDialog::onCmdSelectCommand(FXObject*, FXSelector selector, void*) {
    FXuint command = DocumentCommand::ID_SELECT_INVERT;
    if (FXSELID(selector) == ID_SELECT_ALL) command = DocumentCommand::ID_SELECT_ALL;
    if (FXSELID(selector) == ID_SELECT_NONE) command = DocumentCommand::ID_SELECT_NONE;
    owner_->handle(this, FXSEL(SEL_COMMAND, command), nullptr);
    return 1;
}

long SelectRegionDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    const char* pages[3] = {"selectboxtab.htm", "selectspheretab.htm", "selectcylindertab.htm"};
    openHelpPage(pages[currentTab >= 0 && currentTab < 3 ? currentTab : 0]);
    return 1;
}

// The index is kept just for choosing the help page. Each page has an Apply id of its own, so
// applying does not depend on it.
long SelectRegionDialog::onCmdTab(FXObject*, FXSelector, void* data) {
    currentTab = int(reinterpret_cast<FXival>(data));
    return 1;
}
