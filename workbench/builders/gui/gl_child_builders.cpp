// The document window's builder commands: the crystal builder, the unit-cell
// commands, the lattice properties and redefinition, the surface commands,
// the coincidence-site-lattice builder and the bicrystal interface. Each
// handler makes its dialog or calls the FOX-free builder and redraws; what
// enables each command is asked of the document alone.
#include <algorithm>

#include "builders/csl.h"
#include "builders/gui/bicrystal_dialog.h"
#include "builders/gui/builder_widgets.h"
#include "builders/gui/csl_dialog.h"
#include "builders/gui/lattice_builder.h"
#include "builders/gui/surface_dialogs.h"
#include "builders/gui/unit_cell_dialogs.h"
#include "builders/surface.h"
#include "builders/unit_cell.h"
#include "document/gui/gl_child.h"
#include "platform/gui/modal_dialog.h"
#include "platform/message_box.h"

using namespace FX;
using namespace builder_ui;

// Registers a builder dialog with the window and deletes the other registered ones that are no
// longer shown. Hiding a dialog therefore frees nothing by itself; its memory goes when the next
// dialog is kept. The dialog passed in is exempt because showBuilder calls this before show(),
// when it would look just like a closed one.
void GLChild::keepBuilderDialog(FXTopWindow* dialog) {
    std::vector<FXTopWindow*>& windows = builderDialogs.windows;
    for (auto it = windows.begin(); it != windows.end();) {
        if (*it != dialog && !(*it)->shown()) {
            delete *it;
            // erase returns the element after the removed one, so the iterator advances only in
            // the other branch; advancing here too would skip a window.
            it = windows.erase(it);
        } else {
            ++it;
        }
    }
    // A pointer listed twice would be deleted twice by a later sweep.
    if (std::find(windows.begin(), windows.end(), dialog) == windows.end()) windows.push_back(dialog);
}

// Compares addresses without following them, so it can be asked about a dialog that has already
// been deleted.
bool GLChild::hasBuilderDialog(const FXTopWindow* dialog) const {
    const std::vector<FXTopWindow*>& windows = builderDialogs.windows;
    return std::find(windows.begin(), windows.end(), dialog) != windows.end();
}

namespace {

// Kept by the window, realised and shown centred on the screen.
template <typename Dialog>
Dialog* showBuilder(GLChild* window, Dialog* dialog) {
    window->keepBuilderDialog(dialog);
    // The dialog is made while the application is already running, so its windows must be realised
    // by hand before show().
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    return dialog;
}

}  // namespace

// --- Crystal builder

long GLChild::onCmdBuildCrystal(FXObject*, FXSelector, void*) {
    // The flag raised here greys the command through onUpdBuildCrystal, so a second builder cannot
    // be opened from it. LatticeBuilder::hide lowers it again.
    LatticeBuilder* builder = new LatticeBuilder(this);
    doc.openDialogFlags.crystalBuilder = 1;
    builder->fillFromDocument();
    showBuilder(this, builder);
    return 1;
}

long GLChild::onUpdBuildCrystal(FXObject* sender, FXSelector, void*) {
    const OpenDialogFlags& open = doc.openDialogFlags;
    return enableSender(sender, doc.twoDimensional == 0 && doc.nonPeriodic == 0 && open.coincidenceSiteLattice == 0 &&
                                    open.crystalBuilder == 0);
}

// --- Unit cell commands

// From the menu the command can be undone; the builders call it without a
// sender inside their own undo step.
long GLChild::onCmdRebuildUnitCell(FXObject* sender, FXSelector, void*) {
    // The snapshot has to precede the rebuild, or undo would restore the cell already rebuilt.
    if (sender != nullptr) {
        saveUndoSnapshot();
        doc.modified = 1;
    }
    rebuildAsUnitCell(doc);
    rebuildScene();
    return 1;
}

long GLChild::onUpdRebuildUnitCell(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.openDialogFlags.coincidenceSiteLattice == 0);
}

long GLChild::onCmdMakeUnitCell(FXObject*, FXSelector, void*) {
    MakeUnitSaleDialog dialog(this);
    const std::array<std::string, 3> texts = makeUnitCellFields(doc);
    for (size_t k = 0; k < 3; ++k) dialog.fields[k]->setText(texts[k].c_str());
    // The dialog is a local object, so its fields can still be read after hide(). Cancel returns
    // before anything in the document changes.
    const bool accepted = runModalDialog(dialog, PLACEMENT_CURSOR) != 0;
    dialog.hide();
    if (!accepted) return 1;
    const std::array<std::string, 3> typed = {fieldText(dialog.fields[0]), fieldText(dialog.fields[1]),
                                              fieldText(dialog.fields[2])};
    // Checked before the snapshot, so a refused entry leaves no empty undo step behind.
    if (!reportOutcome(checkUnitCellFields(typed))) return 1;
    // The slab becomes periodic: a change that can be undone and saved.
    saveUndoSnapshot();
    makeUnitCell(doc, typed);
    doc.modified = 1;
    rebuildScene();
    return 1;
}

long GLChild::onUpdMakeUnitCell(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.twoDimensional != 0);
}

// --- Lattice properties and redefinition

long GLChild::onCmdLatticeProperties(FXObject*, FXSelector, void*) {
    DialogLatticeProperties* view = new DialogLatticeProperties(this);
    view->fill();
    showBuilder(this, view);
    return 1;
}

long GLChild::onUpdLatticeProperties(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0);
}

long GLChild::onCmdRedefineLattice(FXObject*, FXSelector, void*) {
    RedefineLattice* dialog = new RedefineLattice(this);
    doc.openDialogFlags.redefineLattice = 1;
    dialog->fill();
    showBuilder(this, dialog);
    return 1;
}

long GLChild::onUpdRedefineLattice(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.twoDimensional == 0 && doc.nonPeriodic == 0 &&
                                    doc.openDialogFlags.redefineLattice == 0);
}

// --- Surfaces

long GLChild::onCmdCleaveSurface(FXObject*, FXSelector, void*) {
    // Taken before the dialog exists, so the undo step holds the document as it was before open()
    // ran.
    saveUndoSnapshot();
    doc.dialogActive = 1;
    CleaveDialog* dialog = new CleaveDialog(this);
    dialog->open();
    showBuilder(this, dialog);
    return 1;
}

long GLChild::onUpdCleaveSurface(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.twoDimensional == 0 && doc.nonPeriodic == 0 &&
                                    doc.openDialogFlags.cleave == 0);
}

long GLChild::onCmdAddAtomToSurface(FXObject*, FXSelector, void*) {
    AddAtomsToSurface* dialog = new AddAtomsToSurface(this);
    // Kept so that pickSurfaceAtom can pass a clicked atom to this dialog; opening another one
    // replaces the pointer.
    addAtomsToSurfaceDialog = dialog;
    dialog->fill();
    showBuilder(this, dialog);
    return 1;
}

long GLChild::onUpdAddAtomToSurface(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.twoDimensional != 0 && doc.openDialogFlags.addAtomsToSurface == 0);
}

// Offers a clicked atom to the surface dialog. False means the dialog is not open and the click
// was not used; true means it was taken, even when the index names no atom and nothing changes.
bool GLChild::pickSurfaceAtom(int atom) {
    if (doc.openDialogFlags.addAtomsToSurface == 0 || addAtomsToSurfaceDialog == nullptr) return false;
    if (atom < 0 || atom >= doc.atomCount) return true;
    // The selection becomes exactly this atom. selectedCount is set by hand and must agree with
    // the flags in atomSelected.
    doc.selectNone();
    doc.atomSelected[atom] = 1;
    doc.selectedCount = 1;
    // The document stores Cartesian positions, while the spinners take fractional ones.
    const Vec3 f = doc.cartesianToFractional(doc.atomX[atom], doc.atomY[atom], doc.atomZ[atom]);
    addAtomsToSurfaceDialog->setSpinners({f[0], f[1], f[2]});
    surfaceMarkerAtom = atom;
    // The three position handlers run as if the user had turned each spinner. They come after the
    // spinners and surfaceMarkerAtom are set, so they work with the picked atom.
    addAtomsToSurfaceDialog->onCmdPosX(nullptr, 0, nullptr);
    addAtomsToSurfaceDialog->onCmdPosY(nullptr, 0, nullptr);
    addAtomsToSurfaceDialog->onCmdPosZ(nullptr, 0, nullptr);
    updateAtomSpheres();
    return true;
}

long GLChild::onCmdSurfaceSuperCell(FXObject*, FXSelector, void*) {
    SurfSuperCell dialog(this);
    // Opens with the repeats the document already has, so accepting at once asks for the same
    // numbers again.
    dialog.repeatU->setValue(doc.superCellN1);
    dialog.repeatV->setValue(doc.superCellN2);
    const bool accepted = runModalDialog(dialog, PLACEMENT_CURSOR) != 0;
    dialog.hide();
    if (!accepted) return 1;
    const int u = dialog.repeatU->getValue(), v = dialog.repeatV->getValue();
    // As with the unit cell, the check comes before the snapshot so that a refusal adds no undo
    // step.
    if (!reportOutcome(checkSurfaceSuperCell(doc, u, v))) return 1;
    saveUndoSnapshot();
    surfaceSuperCell(doc, u, v);
    doc.modified = 1;
    rebuildScene();
    resetView();
    return 1;
}

long GLChild::onUpdSurfaceSuperCell(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.twoDimensional != 0);
}

long GLChild::onCmdShowSurfaceParameters(FXObject*, FXSelector, void*) {
    ShowSurfaceParameters* dialog = new ShowSurfaceParameters(this);
    doc.openDialogFlags.surfaceParameters = 1;
    dialog->fill();
    showBuilder(this, dialog);
    return 1;
}

long GLChild::onUpdShowSurfaceParameters(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.twoDimensional != 0 && doc.openDialogFlags.surfaceParameters == 0);
}

// --- Grain boundaries and interfaces

long GLChild::onCmdEnumerateCsl(FXObject*, FXSelector, void*) {
    // An unsuitable lattice is refused with a message before a dialog is made, so no flag has to
    // be taken back.
    const BuilderOutcome lattice = checkCslLattice(doc);
    if (!lattice.ok()) {
        showMessage(MessageIcon::Information, lattice.title, lattice.text);
        return 1;
    }
    EnumerateCSLDialog* dialog = new EnumerateCSLDialog(this);
    dialog->fill();
    showBuilder(this, dialog);
    // Besides greying its own command, this flag greys the crystal builder and the unit cell
    // rebuild while it is raised.
    doc.openDialogFlags.coincidenceSiteLattice = 1;
    return 1;
}

long GLChild::onUpdEnumerateCsl(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.interfaceLabels == 0 && doc.openDialogFlags.coincidenceSiteLattice == 0 &&
                                    doc.atomCount != 0);
}

long GLChild::onCmdBuildBicrystal(FXObject*, FXSelector, void*) {
    BiStructureDialog* dialog = new BiStructureDialog(this);
    dialog->fill();
    showBuilder(this, dialog);
    return 1;
}

long GLChild::onUpdBuildBicrystal(FXObject* sender, FXSelector, void*) { return enableSender(sender, doc.atomCount != 0); }
