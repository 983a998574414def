// The document's side of the control panel (atom style, sizes, CPK view,
// sphere quality) and of the display settings dialog. The panel's widgets
// follow the active document through the update handlers here. None of these
// changes takes an undo snapshot.
#include <fx.h>
#include <fx3d.h>

#include "document/display_settings.h"
#include "document/gui/display_dialog.h"
#include "document/gui/command_ids.h"
#include "shell/gui/gl_child.h"

using namespace FX;

namespace {

void send(FXObject* sender, FXuint id, void* data = nullptr) {
    sender->handle(nullptr, FXSEL(SEL_COMMAND, id), data);
}

// Every panel update shows and enables its widget first.
void showAndEnable(FXObject* sender) {
    send(sender, FXWindow::ID_SHOW);
    send(sender, FXWindow::ID_ENABLE);
}

void enableIf(FXObject* sender, bool enabled) { send(sender, enabled ? FXWindow::ID_ENABLE : FXWindow::ID_DISABLE); }

void checkIf(FXObject* sender, bool checked) { send(sender, checked ? FXWindow::ID_CHECK : FXWindow::ID_UNCHECK); }

int styleOf(FXSelector sel) { return int(FXSELID(sel) - DocumentCommand::ID_STYLE_BALL); }

}  // namespace

long GLChild::onCmdAtomStyle(FXObject* sender, FXSelector sel, void*) {
    // A radio button that has just been unchecked changes nothing.
    FXRadioButton* button = dynamic_cast<FXRadioButton*>(sender);
    if (button == nullptr || button->getCheck() != TRUE) return 1;
    doc.sphereStyle = styleOf(sel);
    doc.markChanged(DocumentChange::Structure);
    doc.markModified();
    return 1;
}

long GLChild::onUpdAtomStyle(FXObject* sender, FXSelector sel, void*) {
    showAndEnable(sender);
    checkIf(sender, doc.sphereStyle == styleOf(sel));
    return 1;
}

long GLChild::onCmdAtomSize(FXObject* sender, FXSelector, void*) {
    FXRealSpinner* spinner = dynamic_cast<FXRealSpinner*>(sender);
    if (spinner == nullptr) return 1;
    setAllTypeRadii(doc, spinner->getValue());
    doc.markModified();
    return 1;
}

long GLChild::onUpdAtomSize(FXObject* sender, FXSelector, void*) {
    showAndEnable(sender);
    enableIf(sender, doc.sphereStyle == 0 || doc.sphereStyle == 1);
    return 1;
}

long GLChild::onCmdCrossLineWidth(FXObject* sender, FXSelector, void*) {
    FXSpinner* spinner = dynamic_cast<FXSpinner*>(sender);
    if (spinner == nullptr) return 1;
    doc.lineWidth = spinner->getValue();
    doc.markChanged(DocumentChange::Appearance);
    doc.markModified();
    return 1;
}

long GLChild::onUpdCrossLineWidth(FXObject* sender, FXSelector, void*) {
    showAndEnable(sender);
    enableIf(sender, doc.sphereStyle == 1);
    return 1;
}

long GLChild::onCmdPointSize(FXObject* sender, FXSelector, void*) {
    FXSpinner* spinner = dynamic_cast<FXSpinner*>(sender);
    if (spinner == nullptr) return 1;
    doc.pointSize = spinner->getValue();
    doc.markChanged(DocumentChange::Appearance);
    doc.markModified();
    return 1;
}

long GLChild::onUpdPointSize(FXObject* sender, FXSelector, void*) {
    showAndEnable(sender);
    enableIf(sender, doc.sphereStyle == 2);
    return 1;
}

long GLChild::onCmdCpkView(FXObject* sender, FXSelector, void*) {
    FXCheckButton* check = dynamic_cast<FXCheckButton*>(sender);
    if (check == nullptr) return 1;
    doc.cpkSpheres = check->getCheck() == TRUE ? 1 : 0;
    doc.markChanged(DocumentChange::Structure);
    doc.markModified();
    return 1;
}

long GLChild::onUpdCpkView(FXObject* sender, FXSelector, void*) {
    showAndEnable(sender);
    checkIf(sender, doc.cpkSpheres != 0);
    return 1;
}

long GLChild::onCmdSphereQuality(FXObject* sender, FXSelector, void*) {
    FXSlider* slider = dynamic_cast<FXSlider*>(sender);
    if (slider == nullptr) return 1;
    doc.sphereSlices = FXuchar(slider->getValue());
    doc.markModified();
    // Only the spheres' subdivision changes: bonds and labels stay.
    doc.markChanged(DocumentChange::Appearance);
    return 1;
}

long GLChild::onUpdSphereQuality(FXObject* sender, FXSelector, void*) {
    showAndEnable(sender);
    FXint value = doc.sphereSlices;
    sender->handle(nullptr, FXSEL(SEL_COMMAND, FXWindow::ID_SETINTVALUE), &value);
    return 1;
}

long GLChild::onCmdDisplaySettings(FXObject*, FXSelector, void*) {
    // A dialog closed before is not reused.
    if (displayDialog != nullptr) {
        displayDialog->forgetDocument();
        delete displayDialog;
    }
    displayDialog = new DisplayParametersDialog(this);
    doc.openDialogFlags.display = 1;
    displayDialog->loadFromDocument();
    displayDialog->create();
    displayDialog->show(PLACEMENT_SCREEN);
    return 1;
}

long GLChild::onUpdDisplaySettings(FXObject* sender, FXSelector, void*) {
    enableIf(sender, doc.atomCount > 0 && doc.openDialogFlags.display == 0);
    return 1;
}
