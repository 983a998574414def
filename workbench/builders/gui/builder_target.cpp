// The builder commands of a document window: the crystal builder, the unit-cell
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
#include "builders/gui/builder_target.h"
#include "document/gui/command_ids.h"
#include "platform/gui/modal_dialog.h"
#include "platform/message_box.h"

using namespace FX;
using namespace builder_ui;

// clang-format off
FXDEFMAP(BuilderTarget) BuilderCommandsMap[] = {
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_BUILD_CRYSTAL, BuilderTarget::onCmdBuildCrystal),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_BUILD_CRYSTAL, BuilderTarget::onUpdBuildCrystal),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_REBUILD_UNIT_CELL, BuilderTarget::onCmdRebuildUnitCell),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_REBUILD_UNIT_CELL, BuilderTarget::onUpdRebuildUnitCell),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_MAKE_UNIT_CELL, BuilderTarget::onCmdMakeUnitCell),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_MAKE_UNIT_CELL, BuilderTarget::onUpdMakeUnitCell),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_LATTICE_PROPERTIES, BuilderTarget::onCmdLatticeProperties),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_LATTICE_PROPERTIES, BuilderTarget::onUpdLatticeProperties),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_REDEFINE_LATTICE, BuilderTarget::onCmdRedefineLattice),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_REDEFINE_LATTICE, BuilderTarget::onUpdRedefineLattice),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_CLEAVE_SURFACE, BuilderTarget::onCmdCleaveSurface),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_CLEAVE_SURFACE, BuilderTarget::onUpdCleaveSurface),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ADD_ATOM_TO_SURFACE, BuilderTarget::onCmdAddAtomToSurface),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ADD_ATOM_TO_SURFACE, BuilderTarget::onUpdAddAtomToSurface),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SURFACE_SUPER_CELL, BuilderTarget::onCmdSurfaceSuperCell),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SURFACE_SUPER_CELL, BuilderTarget::onUpdSurfaceSuperCell),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SHOW_SURFACE_PARAMETERS, BuilderTarget::onCmdShowSurfaceParameters),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SHOW_SURFACE_PARAMETERS, BuilderTarget::onUpdShowSurfaceParameters),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ENUMERATE_CSL, BuilderTarget::onCmdEnumerateCsl),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ENUMERATE_CSL, BuilderTarget::onUpdEnumerateCsl),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_BUILD_BICRYSTAL, BuilderTarget::onCmdBuildBicrystal),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_BUILD_BICRYSTAL, BuilderTarget::onUpdBuildBicrystal),

};
// clang-format on

FXIMPLEMENT_ABSTRACT(BuilderTarget, FXObject, BuilderCommandsMap, ARRAYNUMBER(BuilderCommandsMap))

// The Lattice and Surface menus ("&Delete" all atoms is answered by the
// editing commands).
const MenuTable& BuilderTarget::menus() {
    // The table is a function-local static: it is built on the first call and the same one is
    // handed to every caller, so it holds nothing that belongs to a single document. In FOX menu
    // texts tabs separate the label, the accelerator and the help line, which is why a double tab
    // stands before each help text: it leaves the accelerator empty.
    static const MenuTable table = {
        {"&Lattice",
         {
             menuCommand("&Build/Rebuild...\t\tBuild or rebuild crystal.", DocumentCommand::ID_BUILD_CRYSTAL),
             menuCommand("&Delete\t\tDelete all atoms.", DocumentCommand::ID_DELETE_ALL),
             menuCommand("&Rebuild as unit cell\t\tTransform current lattice to unit cell.",
                         DocumentCommand::ID_REBUILD_UNIT_CELL),
             menuCommand("&Enumerate CSL...\t\tFinding CSL vectors.", DocumentCommand::ID_ENUMERATE_CSL),
             menuCommand("Bui&ld Bicrystal...\t\tCreate bicrystal.", DocumentCommand::ID_BUILD_BICRYSTAL),
             menuCommand("Redefine &Lattice...\t\tRedefine lattice.", DocumentCommand::ID_REDEFINE_LATTICE),
             menuCommand("Lattice &properties...\t\tLattice properties.", DocumentCommand::ID_LATTICE_PROPERTIES),
         }},
        {"&Surface",
         {
             menuCommand("Cleave surface...\t\tCleave surface.", DocumentCommand::ID_CLEAVE_SURFACE),
             menuCommand("Add atom... \t\tAdd atoms to surface.", DocumentCommand::ID_ADD_ATOM_TO_SURFACE),
             menuCommand("Super cell... \t\tSuper cell surface.", DocumentCommand::ID_SURFACE_SUPER_CELL),
             menuCommand("&Make Unit Cell... \t\tMake unit cell.", DocumentCommand::ID_MAKE_UNIT_CELL),
             menuCommand("S&how surface parameters... \t\tShow surface.", DocumentCommand::ID_SHOW_SURFACE_PARAMETERS),
         }},
    };
    return table;
}

// Takes ownership of the dialog and sweeps out the hidden ones on the way. With the list {A
// hidden, B shown} and a new C, A is deleted, B stays and C is appended, giving {B, C}. Pointers
// to other builder dialogs may therefore dangle after this call; hasBuilderDialog tells whether
// one still exists.
void BuilderTarget::keepBuilderDialog(FXTopWindow* dialog) {
    std::vector<FXTopWindow*>& windows = builderDialogs.windows;
    for (auto it = windows.begin(); it != windows.end();) {
        // The dialog being kept is exempt from the sweep, because showBuilder passes it in before
        // it is shown and it would otherwise count as a hidden one.
        if (*it != dialog && !(*it)->shown()) {
            delete *it;
            // erase returns the position after the removed entry, so the iterator moves on by
            // itself here and is incremented only in the other branch.
            it = windows.erase(it);
        } else {
            ++it;
        }
    }
    // A dialog is entered once at most: the destructor of BuilderDialogs deletes every entry, so a
    // duplicate would be deleted twice.
    if (std::find(windows.begin(), windows.end(), dialog) == windows.end()) windows.push_back(dialog);
}

// Compares addresses only and never follows the pointer, so it can be asked about a dialog that
// has already been deleted.
bool BuilderTarget::hasBuilderDialog(const FXTopWindow* dialog) const {
    const std::vector<FXTopWindow*>& windows = builderDialogs.windows;
    return std::find(windows.begin(), windows.end(), dialog) != windows.end();
}

namespace {

// Kept by the window, realised and shown centred on the screen.
template <typename Dialog>
Dialog* showBuilder(BuilderTarget* builders, Dialog* dialog) {
    // From here on the window owns the dialog, and dialogs hidden earlier are gone before the new
    // one appears.
    builders->keepBuilderDialog(dialog);
    // FOX needs the window's server-side resources before it can be shown; a dialog made while the
    // program is running has to create them itself.
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    return dialog;
}

}  // namespace

// --- Crystal builder

long BuilderTarget::onCmdBuildCrystal(FXObject*, FXSelector, void*) {
    LatticeBuilder* builder = new LatticeBuilder(&window);
    // While this flag is set onUpdBuildCrystal greys the command out, so a second crystal builder
    // cannot be opened on the same document.
    doc.openDialogFlags.crystalBuilder = 1;
    builder->fillFromDocument();
    showBuilder(this, builder);
    return 1;
}

// Only a three-dimensional periodic document qualifies, and neither the coincidence-site-lattice
// dialog nor another crystal builder may be open on it. Atoms are not required: an empty document
// can be built from scratch.
long BuilderTarget::onUpdBuildCrystal(FXObject* sender, FXSelector, void*) {
    const OpenDialogFlags& open = doc.openDialogFlags;
    return enableSender(sender, doc.twoDimensional == 0 && doc.nonPeriodic == 0 && open.coincidenceSiteLattice == 0 &&
                                    open.crystalBuilder == 0);
}

// --- Unit cell commands

// From the menu the command can be undone; the builders call it without a
// sender inside their own undo step.
long BuilderTarget::onCmdRebuildUnitCell(FXObject* sender, FXSelector, void*) {
    if (sender != nullptr) {
        // The snapshot comes before the rebuild so that undo brings back the lattice as it was.
        saveUndoSnapshot();
        doc.markModified();
    }
    rebuildAsUnitCell(doc);
    return 1;
}

// Greyed out while the coincidence-site-lattice dialog is open. That dialog is not hindered by
// this, since it calls rebuildAsUnitCell directly and not through the command.
long BuilderTarget::onUpdRebuildUnitCell(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.openDialogFlags.coincidenceSiteLattice == 0);
}

// Runs modally: the fields are filled from the document, read back as text and checked, and only
// then is the document touched. Cancelling or a refused entry leaves neither a change nor an undo
// step.
long BuilderTarget::onCmdMakeUnitCell(FXObject*, FXSelector, void*) {
    MakeUnitSaleDialog dialog(&window);
    const std::array<std::string, 3> texts = makeUnitCellFields(doc);
    for (size_t k = 0; k < 3; ++k) dialog.fields[k]->setText(texts[k].c_str());
    const bool accepted = runModalDialog(dialog, PLACEMENT_CURSOR) != 0;
    // Hidden before the check, so that an error box does not appear over it. The dialog lives on
    // the stack, so its fields can still be read afterwards.
    dialog.hide();
    if (!accepted) return 1;
    const std::array<std::string, 3> typed = {fieldText(dialog.fields[0]), fieldText(dialog.fields[1]),
                                              fieldText(dialog.fields[2])};
    if (!reportOutcome(checkUnitCellFields(typed))) return 1;
    // The slab becomes periodic: a change that can be undone and saved.
    saveUndoSnapshot();
    makeUnitCell(doc, typed);
    doc.markModified();
    return 1;
}

long BuilderTarget::onUpdMakeUnitCell(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.twoDimensional != 0);
}

// --- Lattice properties and redefinition

long BuilderTarget::onCmdLatticeProperties(FXObject*, FXSelector, void*) {
    // No open-dialog flag is set here and onUpdLatticeProperties tests none, so several of these
    // views can be open at once.
    DialogLatticeProperties* view = new DialogLatticeProperties(&window);
    view->fill();
    showBuilder(this, view);
    return 1;
}

long BuilderTarget::onUpdLatticeProperties(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0);
}

long BuilderTarget::onCmdRedefineLattice(FXObject*, FXSelector, void*) {
    RedefineLattice* dialog = new RedefineLattice(&window);
    // Blocks a second redefinition dialog through onUpdRedefineLattice for as long as the flag
    // stays set.
    doc.openDialogFlags.redefineLattice = 1;
    dialog->fill();
    showBuilder(this, dialog);
    return 1;
}

// Needs atoms and a lattice periodic in three dimensions; slabs and non-periodic documents are
// excluded, as they are for cleaving.
long BuilderTarget::onUpdRedefineLattice(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.twoDimensional == 0 && doc.nonPeriodic == 0 &&
                                    doc.openDialogFlags.redefineLattice == 0);
}

// --- Surfaces

long BuilderTarget::onCmdCleaveSurface(FXObject*, FXSelector, void*) {
    // The snapshot is taken before the dialog exists, so it holds the structure as it was ahead of
    // anything the dialog does.
    saveUndoSnapshot();
    doc.dialogActive = 1;
    CleaveDialog* dialog = new CleaveDialog(&window);
    dialog->open();
    showBuilder(this, dialog);
    return 1;
}

long BuilderTarget::onUpdCleaveSurface(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.twoDimensional == 0 && doc.nonPeriodic == 0 &&
                                    doc.openDialogFlags.cleave == 0);
}

long BuilderTarget::onCmdAddAtomToSurface(FXObject*, FXSelector, void*) {
    // The dialog receives the address of surfaceMarkerAtom, the same variable pickSurfaceAtom
    // writes, so both sides refer to one marker.
    AddAtomsToSurface* dialog = new AddAtomsToSurface(&window, &surfaceMarkerAtom);
    addAtomsToSurfaceDialog = dialog;
    dialog->fill();
    showBuilder(this, dialog);
    return 1;
}

long BuilderTarget::onUpdAddAtomToSurface(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.twoDimensional != 0 && doc.openDialogFlags.addAtomsToSurface == 0);
}

// The result says whether the pick was consumed, not whether an atom was taken: an index outside
// the document also returns true and changes nothing.
bool BuilderTarget::pickSurfaceAtom(int atom) {
    // Both conditions are needed. The flag tells whether the dialog is in use; the pointer is set
    // in onCmdAddAtomToSurface and not reset here, so a non-null value alone proves nothing.
    if (doc.openDialogFlags.addAtomsToSurface == 0 || addAtomsToSurfaceDialog == nullptr) return false;
    // Atoms are numbered from 0: with 10 atoms, 9 is the last one accepted, while -1 and 10 are
    // swallowed.
    if (atom < 0 || atom >= doc.atomCount) return true;
    // The selection is replaced by this single atom. The flags and selectedCount are written by
    // hand and have to agree before the change is announced.
    doc.selectNone();
    doc.atomSelected[atom] = 1;
    doc.selectedCount = 1;
    doc.markChanged(DocumentChange::Selection);
    // The document stores Cartesian coordinates while the spinners work in fractions of the cell,
    // hence the conversion.
    const Vec3 f = doc.cartesianToFractional(doc.atomX[atom], doc.atomY[atom], doc.atomZ[atom]);
    addAtomsToSurfaceDialog->setSpinners({f[0], f[1], f[2]});
    surfaceMarkerAtom = atom;
    // The three position handlers are called by hand, with no sender, once the spinners hold the
    // picked atom's own coordinates and the marker names that atom. Called before the marker
    // changed, they would still find the previous atom.
    addAtomsToSurfaceDialog->onCmdPosX(nullptr, 0, nullptr);
    addAtomsToSurfaceDialog->onCmdPosY(nullptr, 0, nullptr);
    addAtomsToSurfaceDialog->onCmdPosZ(nullptr, 0, nullptr);
    return true;
}

long BuilderTarget::onCmdSurfaceSuperCell(FXObject*, FXSelector, void*) {
    SurfSuperCell dialog(&window);
    // The dialog starts from the repeats the document already has, so accepting it unchanged asks
    // for the same super cell again.
    dialog.repeatU->setValue(doc.superCellN1);
    dialog.repeatV->setValue(doc.superCellN2);
    const bool accepted = runModalDialog(dialog, PLACEMENT_CURSOR) != 0;
    dialog.hide();
    if (!accepted) return 1;
    const int u = dialog.repeatU->getValue(), v = dialog.repeatV->getValue();
    // Checked ahead of the snapshot, so refused repeats leave no empty step in the undo history.
    if (!reportOutcome(checkSurfaceSuperCell(doc, u, v))) return 1;
    saveUndoSnapshot();
    surfaceSuperCell(doc, u, v);
    doc.markModified();
    resetView();
    return 1;
}

long BuilderTarget::onUpdSurfaceSuperCell(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.twoDimensional != 0);
}

long BuilderTarget::onCmdShowSurfaceParameters(FXObject*, FXSelector, void*) {
    ShowSurfaceParameters* dialog = new ShowSurfaceParameters(&window);
    // Allows one parameter window at a time, through onUpdShowSurfaceParameters.
    doc.openDialogFlags.surfaceParameters = 1;
    dialog->fill();
    showBuilder(this, dialog);
    return 1;
}

long BuilderTarget::onUpdShowSurfaceParameters(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.twoDimensional != 0 && doc.openDialogFlags.surfaceParameters == 0);
}

// --- Grain boundaries and interfaces

long BuilderTarget::onCmdEnumerateCsl(FXObject*, FXSelector, void*) {
    // The lattice is judged before the dialog is made: an unsuitable one gets only a message, and
    // no flag is set.
    const BuilderOutcome lattice = checkCslLattice(doc);
    if (!lattice.ok()) {
        showMessage(MessageIcon::Information, lattice.title, lattice.text);
        return 1;
    }
    EnumerateCSLDialog* dialog = new EnumerateCSLDialog(&window);
    dialog->fill();
    showBuilder(this, dialog);
    // While this flag is set, the crystal builder, the unit-cell rebuild and a second dialog of
    // this kind are all greyed out. EnumerateCSLDialog::hide clears it again.
    doc.openDialogFlags.coincidenceSiteLattice = 1;
    return 1;
}

long BuilderTarget::onUpdEnumerateCsl(FXObject* sender, FXSelector, void*) {
    // A document that already carries interface labels is refused, so a boundary is not enumerated
    // on top of an existing one.
    return enableSender(sender, doc.interfaceLabels == 0 && doc.openDialogFlags.coincidenceSiteLattice == 0 &&
                                    doc.atomCount != 0);
}

long BuilderTarget::onCmdBuildBicrystal(FXObject*, FXSelector, void*) {
    BiStructureDialog* dialog = new BiStructureDialog(&window);
    dialog->fill();
    showBuilder(this, dialog);
    return 1;
}

// Having atoms is the only condition: no open-dialog flag is tested, which lets several of these
// dialogs exist side by side.
long BuilderTarget::onUpdBuildBicrystal(FXObject* sender, FXSelector, void*) { return enableSender(sender, doc.atomCount != 0); }
