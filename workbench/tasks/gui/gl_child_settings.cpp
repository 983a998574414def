// The document window's commands of the interaction, box and atom-group
// settings: the modal Ewald, charge-equilibration and boundary dialogs, the
// modeless volume, shock-wave and force dialogs, and the fixed-atom and
// centring commands. The handlers fill the dialogs, call the FOX-free
// settings functions and rebuild the scene.
#include "document/gui/gl_child.h"
#include "platform/gui/modal_dialog.h"
#include "shell/gui/command_ids.h"
#include "tasks/atom_groups.h"
#include "tasks/gui/atom_force_dialog.h"
#include "tasks/gui/boundary_dialogs.h"
#include "tasks/gui/charge_dialogs.h"
#include "tasks/gui/shock_wave_dialogs.h"
#include "tasks/gui/task_dialog_support.h"
#include "tasks/gui/volume_dialog.h"
#include "tasks/model_settings.h"

using namespace FX;

namespace {

// A new modeless dialog replaces the hidden one of the last command, so that
// no dialog outlives the window it writes to.
template <class Dialog>
Dialog* showModeless(Dialog*& slot, Dialog* dialog) {
    delete slot;
    slot = dialog;
    dialog->load();
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    return dialog;
}

// A modal settings dialog filled from the document; OK stores it back after
// an undo snapshot.
template <class Dialog>
void editModal(GLChild& child, DocumentData& doc) {
    Dialog dialog(&child);
    dialog.load(doc);
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0) {
        child.saveUndoSnapshot();
        doc.modified = 1;
        dialog.store(doc);
    }
    dialog.hide();
}

}  // namespace

// --- Charges and the Coulomb sum

long GLChild::onCmdEwaldSum(FXObject*, FXSelector, void*) {
    editModal<SetEwaldSumDialog>(*this, doc);
    return 1;
}

long GLChild::onCmdQEq(FXObject*, FXSelector, void*) {
    editModal<SetQEQDialog>(*this, doc);
    return 1;
}

// --- Boundaries (the walls are stored by their own dialog)

long GLChild::onCmdBoundaryConditions(FXObject*, FXSelector, void*) {
    // Stays, whichever button ends the dialog.
    clearPeriodicityWithoutCell(doc);
    editModal<SetBondCondDialog>(*this, doc);
    return 1;
}

// --- Analysis volumes

long GLChild::onCmdSetVolumes(FXObject*, FXSelector, void*) {
    // The flag goes up before the dialog shows; its hide takes it down.
    doc.openDialogFlags.volumes = 1;
    showModeless(volumeDialog, new SetVolumeDialog(this));
    return 1;
}

long GLChild::onUpdSetVolumes(FXObject* sender, FXSelector, void*) {
    return enableIf(sender, doc.atomCount != 0 && doc.openDialogFlags.volumes == 0);
}

long GLChild::onCmdSelectVolumes(FXObject*, FXSelector, void*) {
    saveUndoSnapshot();
    selectAllVolumeAtoms(doc);
    rebuildScene();
    return 1;
}

long GLChild::onUpdSelectVolumes(FXObject* sender, FXSelector, void*) {
    return enableIf(sender, doc.volumeCount != 0);
}

// --- Shock waves

long GLChild::onCmdAtomVelocities(FXObject*, FXSelector, void*) {
    doc.openDialogFlags.shockWaves = 1;
    showModeless(shockWavesDialog, new ShockWavesDialog(this));
    return 1;
}

long GLChild::onUpdAtomVelocities(FXObject* sender, FXSelector, void*) {
    return enableIf(sender, doc.atomCount != 0 && doc.openDialogFlags.shockWaves == 0);
}

// --- The applied force

long GLChild::onCmdAtomForce(FXObject*, FXSelector, void*) {
    // A pair half picked in another dialog does not carry over.
    restartForcePicks();
    AtomFreqDialog* dialog = new AtomFreqDialog(this);
    doc.selectNone();
    rebuildScene();
    showModeless(atomForceDialog, dialog);
    return 1;
}

long GLChild::onUpdAtomForce(FXObject* sender, FXSelector, void*) {
    return enableIf(sender, doc.atomCount != 0 && doc.openDialogFlags.applyForce == 0);
}

bool GLChild::pickForAtomForce(int atom) {
    if (doc.openDialogFlags.applyForce == 0 || atomForceDialog == nullptr) return false;
    atomForceDialog->onAtomPicked(atom);
    return true;
}

void GLChild::destroySettingsWindows() {
    delete volumeDialog;
    delete shockWavesDialog;
    delete atomForceDialog;
    volumeDialog = nullptr;
    shockWavesDialog = nullptr;
    atomForceDialog = nullptr;
}

// --- Fixed atoms and centring

long GLChild::onCmdAddFixedAtoms(FXObject*, FXSelector, void*) {
    addSelectedToFixedAtoms(doc);
    rebuildScene();
    return 1;
}

long GLChild::onUpdAddFixedAtoms(FXObject* sender, FXSelector, void*) {
    return enableIf(sender, doc.selectedCount != 0);
}

long GLChild::onCmdUnfixAtoms(FXObject*, FXSelector, void*) {
    unfixAllAtoms(doc);
    return 1;
}

long GLChild::onUpdUnfixAtoms(FXObject* sender, FXSelector, void*) { return enableIf(sender, doc.fixedCount != 0); }

long GLChild::onCmdSelectFixedAtoms(FXObject*, FXSelector, void*) {
    selectFixedAtoms(doc);
    rebuildScene();
    return 1;
}

long GLChild::onUpdSelectFixedAtoms(FXObject* sender, FXSelector, void*) {
    return enableIf(sender, doc.fixedCount != 0);
}

long GLChild::onCmdCentreAtoms(FXObject*, FXSelector, void*) {
    saveUndoSnapshot();
    centreAtoms(doc);
    rebuildScene();
    resetView();
    return 1;
}

long GLChild::onUpdCentreAtoms(FXObject* sender, FXSelector, void*) { return enableIf(sender, doc.atomCount != 0); }
