// The document window's commands of the interaction, box and atom-group
// settings: the modal Ewald, charge-equilibration and boundary dialogs, the
// modeless volume, shock-wave and force dialogs, and the fixed-atom and
// centring commands. The handlers fill the dialogs, call the FOX-free
// settings functions and rebuild the scene.
#include "document/gui/command_ids.h"
#include "tasks/gui/settings_target.h"
#include "platform/gui/dialog_support.h"
#include "platform/gui/modal_dialog.h"
#include "document/gui/command_ids.h"
#include "tasks/atom_groups.h"
#include "tasks/gui/atom_force_dialog.h"
#include "tasks/gui/boundary_dialogs.h"
#include "tasks/gui/charge_dialogs.h"
#include "tasks/gui/shock_wave_dialogs.h"
#include "tasks/gui/task_dialog_support.h"
#include "tasks/gui/volume_dialog.h"
#include "tasks/model_settings.h"

using namespace FX;

// clang-format off
FXDEFMAP(SettingsTarget) SettingsCommandsMap[] = {
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_EWALD_SUM, SettingsTarget::onCmdEwaldSum),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_EWALD_SUM, SettingsTarget::onUpdAtomsPresent),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_QEQ, SettingsTarget::onCmdQEq),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_QEQ, SettingsTarget::onUpdAtomsPresent),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_BOUNDARY_CONDITIONS, SettingsTarget::onCmdBoundaryConditions),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_BOUNDARY_CONDITIONS, SettingsTarget::onUpdAtomsPresent),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SET_VOLUMES, SettingsTarget::onCmdSetVolumes),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SET_VOLUMES, SettingsTarget::onUpdSetVolumes),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SELECT_VOLUMES, SettingsTarget::onCmdSelectVolumes),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SELECT_VOLUMES, SettingsTarget::onUpdSelectVolumes),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ATOM_VELOCITIES, SettingsTarget::onCmdAtomVelocities),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ATOM_VELOCITIES, SettingsTarget::onUpdAtomVelocities),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ATOM_FORCE, SettingsTarget::onCmdAtomForce),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ATOM_FORCE, SettingsTarget::onUpdAtomForce),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ADD_FIXED_ATOMS, SettingsTarget::onCmdAddFixedAtoms),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ADD_FIXED_ATOMS, SettingsTarget::onUpdAddFixedAtoms),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_UNFIX_ATOMS, SettingsTarget::onCmdUnfixAtoms),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_UNFIX_ATOMS, SettingsTarget::onUpdUnfixAtoms),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SELECT_FIXED_ATOMS, SettingsTarget::onCmdSelectFixedAtoms),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SELECT_FIXED_ATOMS, SettingsTarget::onUpdSelectFixedAtoms),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_CENTRE_ATOMS, SettingsTarget::onCmdCentreAtoms),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_CENTRE_ATOMS, SettingsTarget::onUpdCentreAtoms),

};
// clang-format on

FXIMPLEMENT_ABSTRACT(SettingsTarget, FXObject, SettingsCommandsMap, ARRAYNUMBER(SettingsCommandsMap))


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
void editModal(DocumentWindow& child, DocumentData& doc) {
    Dialog dialog(&child);
    dialog.load(doc);
    // OK on the values the dialog was filled with (Calculate may have put
    // the same ones back) changes nothing: no snapshot, no mark, and the
    // document keeps every digit of its values.
    const std::vector<std::string> shown = settableState(&dialog);
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0 && settableState(&dialog) != shown) {
        child.saveUndoSnapshot();
        doc.markModified();
        dialog.store(doc);
    }
    dialog.hide();
}

}  // namespace

// --- Charges and the Coulomb sum

long SettingsTarget::onCmdEwaldSum(FXObject*, FXSelector, void*) {
    editModal<SetEwaldSumDialog>(window, doc);
    return 1;
}

long SettingsTarget::onCmdQEq(FXObject*, FXSelector, void*) {
    editModal<SetQEQDialog>(window, doc);
    return 1;
}

// --- Boundaries (the walls are stored by their own dialog)

long SettingsTarget::onCmdBoundaryConditions(FXObject*, FXSelector, void*) {
    // Stays, whichever button ends the dialog.
    clearPeriodicityWithoutCell(doc);
    editModal<SetBondCondDialog>(window, doc);
    return 1;
}

// --- Analysis volumes

long SettingsTarget::onCmdSetVolumes(FXObject*, FXSelector, void*) {
    // The flag goes up before the dialog shows; its hide takes it down.
    doc.openDialogFlags.volumes = 1;
    showModeless(volumeDialog, new SetVolumeDialog(&window));
    return 1;
}

long SettingsTarget::onUpdSetVolumes(FXObject* sender, FXSelector, void*) {
    return enableIf(sender, doc.atomCount != 0 && doc.openDialogFlags.volumes == 0);
}

long SettingsTarget::onCmdSelectVolumes(FXObject*, FXSelector, void*) {
    saveUndoSnapshot();
    selectAllVolumeAtoms(doc);
    return 1;
}

long SettingsTarget::onUpdSelectVolumes(FXObject* sender, FXSelector, void*) {
    return enableIf(sender, doc.volumeCount != 0);
}

// --- Shock waves

long SettingsTarget::onCmdAtomVelocities(FXObject*, FXSelector, void*) {
    doc.openDialogFlags.shockWaves = 1;
    showModeless(shockWavesDialog, new ShockWavesDialog(&window));
    return 1;
}

long SettingsTarget::onUpdAtomVelocities(FXObject* sender, FXSelector, void*) {
    return enableIf(sender, doc.atomCount != 0 && doc.openDialogFlags.shockWaves == 0);
}

// --- The applied force

long SettingsTarget::onCmdAtomForce(FXObject*, FXSelector, void*) {
    // A pair half picked in another dialog does not carry over.
    restartForcePicks();
    AtomFreqDialog* dialog = new AtomFreqDialog(&window);
    doc.selectNone();
    showModeless(atomForceDialog, dialog);
    return 1;
}

long SettingsTarget::onUpdAtomForce(FXObject* sender, FXSelector, void*) {
    return enableIf(sender, doc.atomCount != 0 && doc.openDialogFlags.applyForce == 0);
}

bool SettingsTarget::pickForAtomForce(int atom) {
    if (doc.openDialogFlags.applyForce == 0 || atomForceDialog == nullptr) return false;
    atomForceDialog->onAtomPicked(atom);
    return true;
}

void SettingsTarget::destroySettingsWindows() {
    delete volumeDialog;
    delete shockWavesDialog;
    delete atomForceDialog;
    volumeDialog = nullptr;
    shockWavesDialog = nullptr;
    atomForceDialog = nullptr;
}

// --- Fixed atoms and centring

long SettingsTarget::onCmdAddFixedAtoms(FXObject*, FXSelector, void*) {
    addSelectedToFixedAtoms(doc);
    return 1;
}

long SettingsTarget::onUpdAddFixedAtoms(FXObject* sender, FXSelector, void*) {
    return enableIf(sender, doc.selectedCount != 0);
}

long SettingsTarget::onCmdUnfixAtoms(FXObject*, FXSelector, void*) {
    unfixAllAtoms(doc);
    return 1;
}

long SettingsTarget::onUpdUnfixAtoms(FXObject* sender, FXSelector, void*) { return enableIf(sender, doc.fixedCount != 0); }

long SettingsTarget::onCmdSelectFixedAtoms(FXObject*, FXSelector, void*) {
    selectFixedAtoms(doc);
    return 1;
}

long SettingsTarget::onUpdSelectFixedAtoms(FXObject* sender, FXSelector, void*) {
    return enableIf(sender, doc.fixedCount != 0);
}

long SettingsTarget::onCmdCentreAtoms(FXObject*, FXSelector, void*) {
    saveUndoSnapshot();
    centreAtoms(doc);
    resetView();
    return 1;
}

long SettingsTarget::onUpdCentreAtoms(FXObject* sender, FXSelector, void*) { return enableIf(sender, doc.atomCount != 0); }
