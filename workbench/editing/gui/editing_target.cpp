// The editing commands of a document window: selection, deletion, the atom
// clipboard, tags, picks and the selection and geometry dialogs. Each
// handler calls the FOX-free editing functions and redraws; commands that
// change the structure take an undo snapshot first and mark the document
// modified.
#include <algorithm>
#include <string>
#include <vector>

#include "document/atom_deletion.h"
#include "document/gui/command_ids.h"
#include "document/gui/long_work.h"
#include "document/gui/scene_objects.h"
#include "document/gui/scene_viewer.h"
#include "document/reference_data.h"
#include "editing/atom_editing.h"
#include "editing/gui/add_atoms_dialog.h"
#include "editing/gui/atom_properties_dialog.h"
#include "platform/gui/dialog_support.h"
#include "editing/gui/edit_atoms_dialog.h"
#include "editing/gui/editing_target.h"
#include "editing/gui/editing_dialogs.h"
#include "editing/gui/measure_dialog.h"
#include "editing/gui/region_dialog.h"
#include "editing/gui/tag_dialogs.h"
#include "platform/gui/modal_dialog.h"
#include "platform/message_box.h"

using namespace FX;

// clang-format off
FXDEFMAP(EditingTarget) EditingCommandsMap[] = {
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SELECT_ALL, EditingTarget::onCmdSelectAll),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SELECT_ALL, EditingTarget::onUpdSelectAll),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SELECT_NONE, EditingTarget::onCmdSelectNone),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SELECT_NONE, EditingTarget::onUpdSelectionPresent),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SELECT_INVERT, EditingTarget::onCmdSelectInvert),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SELECT_INVERT, EditingTarget::onUpdAtomsPresent),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_DELETE_ALL, EditingTarget::onCmdDeleteAll),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_DELETE_ALL, EditingTarget::onUpdDeleteAll),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_DELETE_SELECTED, EditingTarget::onCmdDeleteSelected),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_DELETE_SELECTED, EditingTarget::onUpdSelectionPresent),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SHOW_SELECTED_ONLY, EditingTarget::onCmdShowSelectedOnly),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SHOW_SELECTED_ONLY, EditingTarget::onUpdShowSelectedOnly),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SHOW_ALL, EditingTarget::onCmdShowAll),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SHOW_ALL, EditingTarget::onUpdShowAll),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_COPY, EditingTarget::onCmdCopy),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_COPY, EditingTarget::onUpdCopy),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_CUT, EditingTarget::onCmdCut),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_CUT, EditingTarget::onUpdCopy),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_PASTE, EditingTarget::onCmdPaste),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_PASTE, EditingTarget::onUpdPaste),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_CREATE_TAG, EditingTarget::onCmdCreateTag),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_CREATE_TAG, EditingTarget::onUpdCreateTag),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SELECT_BY_TAG, EditingTarget::onCmdSelectByTag),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SELECT_BY_TAG, EditingTarget::onUpdTagsPresent),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_DESELECT_BY_TAG, EditingTarget::onCmdDeselectByTag),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_DESELECT_BY_TAG, EditingTarget::onUpdDeselectByTag),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_DELETE_TAG, EditingTarget::onCmdDeleteTag),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_DELETE_TAG, EditingTarget::onUpdTagsPresent),
    FXMAPFUNC(SEL_SELECTED, DocumentCommand::ID_VIEWER, EditingTarget::onViewerSelected),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ADD_BONDS, EditingTarget::onCmdAddBonds),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ADD_BONDS, EditingTarget::onUpdAddBonds),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_REMOVE_BONDS, EditingTarget::onCmdRemoveBonds),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_REMOVE_BONDS, EditingTarget::onUpdRemoveBonds),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SELECT_TYPE, EditingTarget::onCmdSelectType),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SELECT_TYPE, EditingTarget::onUpdAtomsPresent),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SELECT_PLANE, EditingTarget::onCmdSelectPlane),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SELECT_PLANE, EditingTarget::onUpdSelectPlane),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_COPY_ATOMS, EditingTarget::onCmdCopyAtoms),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_COPY_ATOMS, EditingTarget::onUpdSelectionPresent),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_MOVE_ATOMS, EditingTarget::onCmdMoveAtoms),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_MOVE_ATOMS, EditingTarget::onUpdMoveAtoms),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SCALE_ATOMS, EditingTarget::onCmdScaleAtoms),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SCALE_ATOMS, EditingTarget::onUpdSelectionPresent),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SET_TYPE, EditingTarget::onCmdSetType),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SET_TYPE, EditingTarget::onUpdSelectionPresent),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SELECT_REGION, EditingTarget::onCmdSelectRegion),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SELECT_REGION, EditingTarget::onUpdSelectRegion),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ATOM_PROPERTIES, EditingTarget::onCmdAtomProperties),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ATOM_PROPERTIES, EditingTarget::onUpdAtomProperties),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ADD_ATOMS, EditingTarget::onCmdAddAtoms),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ADD_ATOMS, EditingTarget::onUpdAddAtoms),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_EDIT_ATOMS, EditingTarget::onCmdEditAtoms),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_EDIT_ATOMS, EditingTarget::onUpdEditAtoms),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_MEASURE, EditingTarget::onCmdMeasure),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_MEASURE, EditingTarget::onUpdMeasure),

};
// clang-format on

FXIMPLEMENT_ABSTRACT(EditingTarget, FXObject, EditingCommandsMap, ARRAYNUMBER(EditingCommandsMap))

// The Operations and Tags menus.
const MenuTable& EditingTarget::menus() {
    // Built on the first call and shared by later ones, so the returned reference stays valid for
    // the program's run. In each text a tab separates the label, the shortcut and the help line;
    // two tabs in a row mean no shortcut, and & marks the label's hot key. For example, "Select
    // &all\tCtl+A\tSelect all atoms." has all three parts.
    static const MenuTable table = {
        {"&Operations",
         {
             menuCommand("Select &geom...\t\tSelect atoms by region.", DocumentCommand::ID_SELECT_REGION),
             menuCommand("Select &all\tCtl+A\tSelect all atoms.", DocumentCommand::ID_SELECT_ALL),
             menuCommand("Select &none\tShift+A\tDeselect all atoms.", DocumentCommand::ID_SELECT_NONE),
             menuCommand("Select &type...\t\tType selection.", DocumentCommand::ID_SELECT_TYPE),
             menuCommand("Select &invert\tAlt+A\tInvert selection.", DocumentCommand::ID_SELECT_INVERT),
             menuCommand("Select volu&mes\t\tSelect volumes.", DocumentCommand::ID_SELECT_VOLUMES),
             menuCommand("Select &fixed atoms\t\tSelect fixed atoms.", DocumentCommand::ID_SELECT_FIXED_ATOMS),
             menuCommand("Select by plane...\t\tSelects atoms from one side of the plane.",
                         DocumentCommand::ID_SELECT_PLANE),
             menuSeparator(),
             menuCommand("Show selected &only\t\tShow only selected atoms.", DocumentCommand::ID_SHOW_SELECTED_ONLY),
             menuCommand("Show a&ll\t\tShow all atoms.", DocumentCommand::ID_SHOW_ALL),
             menuSeparator(),
             menuCommand("&Scale...\t\tScale coordinates.", DocumentCommand::ID_SCALE_ATOMS),
             menuCommand("&Move...\t\tMove selected atoms.", DocumentCommand::ID_MOVE_ATOMS),
             menuCommand("&Copy...\t\tCopy selected atoms.", DocumentCommand::ID_COPY_ATOMS),
             menuCommand("Set t&ype...\t\tSet type for selected atoms.", DocumentCommand::ID_SET_TYPE),
             menuCommand("&Delete\tDel\tDelete selected atoms.", DocumentCommand::ID_DELETE_SELECTED),
             menuCommand("C&heck lattice...\t\tCheck distances and angles between atoms.", DocumentCommand::ID_MEASURE),
             menuCommand("Add atoms...\t\tAdd atoms to lattice.", DocumentCommand::ID_ADD_ATOMS),
             menuCommand("&Edit atoms...\t\tList and edit atoms position.", DocumentCommand::ID_EDIT_ATOMS),
             menuCheck("Add &bonds\t\tClick two atoms to add bond manually.", DocumentCommand::ID_ADD_BONDS),
             menuCheck("&Remove bonds\t\tClick on bond to remove.", DocumentCommand::ID_REMOVE_BONDS),
             menuCommand("Atoms &properties...\t\tAtoms properties.", DocumentCommand::ID_ATOM_PROPERTIES),
         }},
        {"&Tags",
         {
             menuCommand("Create tag...\t\tCreate tag.", DocumentCommand::ID_CREATE_TAG),
             menuCommand("Select by tag...\t\tSelect atoms by tag name.", DocumentCommand::ID_SELECT_BY_TAG),
             menuCommand("Deselect by tag...\t\tDeselect atoms by tag name.", DocumentCommand::ID_DESELECT_BY_TAG),
             menuCommand("Delete tag...\t\tDelete tag.", DocumentCommand::ID_DELETE_TAG),
         }},
    };
    return table;
}

// --- Selection and deletion

long EditingTarget::onCmdSelectAll(FXObject*, FXSelector, void*) {
    // The snapshot has to come before the change, or undo would bring back the state just made.
    // The other commands here that take one keep the same order.
    saveUndoSnapshot();
    doc.selectAll();
    return 1;
}

// Enabled while at least one atom is still unselected: with 3 of 5 atoms selected it is on, with 5
// of 5 or in an empty document it is off.
long EditingTarget::onUpdSelectAll(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.selectedCount != doc.atomCount);
}

long EditingTarget::onCmdSelectNone(FXObject*, FXSelector, void*) {
    saveUndoSnapshot();
    doc.selectNone();
    return 1;
}

long EditingTarget::onCmdSelectInvert(FXObject*, FXSelector, void*) {
    saveUndoSnapshot();
    invertSelection(doc);
    return 1;
}

// Shared by Select none, Delete, Copy atoms, Scale and Set type, so a change of this condition
// reaches all five commands.
long EditingTarget::onUpdSelectionPresent(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.selectedCount != 0);
}


// deleteSelectedAtoms also calls this directly with a null sender and null data, so the body must
// not come to rely on its arguments.
long EditingTarget::onCmdDeleteAll(FXObject*, FXSelector, void*) {
    saveUndoSnapshot();
    deleteAllAtoms(doc);
    return 1;
}

// Unavailable in an empty document and as long as the coincidenceSiteLattice dialog flag is set.
long EditingTarget::onUpdDeleteAll(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.openDialogFlags.coincidenceSiteLattice == 0);
}

// Common path of the Delete and Cut commands. When the selection covers the whole structure it
// goes through Delete all, which takes its own snapshot; otherwise the free function of the same
// name removes the selected atoms. It neither purges unused types nor marks the document modified,
// so both callers do that afterwards.
int EditingTarget::deleteSelectedAtoms() {
    if (doc.atomCount == doc.selectedCount) {
        onCmdDeleteAll(nullptr, 0, nullptr);
        return doc.atomCount;
    }
    // Editing dialogs keep dialogActive raised while they are open, and during that time a partial
    // deletion adds no undo step of its own here.
    if (doc.dialogActive == 0) saveUndoSnapshot();
    // Flags that disagree with the count may leave nothing: the structure
    // is then emptied as by Delete all.
    return ::deleteSelectedAtoms(doc);
}

long EditingTarget::onCmdDeleteSelected(FXObject*, FXSelector, void*) {
    // The purge of types has to follow the deletion, because a type becomes unused only once its
    // last atom is gone. The snapshot for undo is taken inside deleteSelectedAtoms, so none is
    // taken here.
    runLongWork(&window, "Deleting atoms...", [&](WorkProgress&) {
        deleteSelectedAtoms();
        doc.removeUnusedTypes();
        doc.markModified();
        return true;
    });
    return 1;
}

// A setting of the view: no atom or selection flag changes, so there is no undo snapshot and no
// modified mark. The structure is still reported as changed, because a different set of atoms is
// to be shown.
long EditingTarget::onCmdShowSelectedOnly(FXObject*, FXSelector, void*) {
    doc.showSelectedOnly = 1;
    doc.markChanged(DocumentChange::Structure);
    return 1;
}

// Tests the same flag as onUpdShowAll but with the opposite sense, so at most one of the two show
// commands is enabled at a time.
long EditingTarget::onUpdShowSelectedOnly(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.selectedCount != 0 && doc.showSelectedOnly == 0);
}

long EditingTarget::onCmdShowAll(FXObject*, FXSelector, void*) {
    doc.showSelectedOnly = 0;
    doc.markChanged(DocumentChange::Structure);
    return 1;
}

long EditingTarget::onUpdShowAll(FXObject* sender, FXSelector, void*) { return enableSender(sender, doc.showSelectedOnly != 0); }

// --- Clipboard

long EditingTarget::onCmdCopy(FXObject*, FXSelector, void*) {
    // Paste depends on two of these formats: onUpdPaste looks for the private one to enable the
    // command, and onCmdPaste then reads the atoms as textType. Dropping either from the list
    // would stop pasting between document windows.
    const FXDragType types[3] = {FXWindow::stringType, FXWindow::textType, privateClipboardFormat(getApp())};
    if (!window.acquireClipboard(types, 3)) return 1;
    // FOX asks the clipboard owner for its data only when somebody pastes, so the text is built
    // now, from the selection as it is at the moment of copying.
    doc.rebuildClipboardText();
    window.clipboardServed = true;
    return 1;
}

long EditingTarget::onCmdCut(FXObject*, FXSelector, void*) {
    const FXDragType types[3] = {FXWindow::stringType, FXWindow::textType, privateClipboardFormat(getApp())};
    // If the clipboard cannot be acquired the command ends before anything is deleted, so atoms
    // are not removed without a copy having been offered.
    if (!window.acquireClipboard(types, 3)) return 1;
    // Must run before the deletion below: the text is made from the selected atoms, which are gone
    // afterwards.
    doc.rebuildClipboardText();
    window.clipboardServed = true;
    // The same steps as in onCmdDeleteSelected, but without the long work wrapper. Undo is covered
    // by the snapshot that deleteSelectedAtoms takes.
    deleteSelectedAtoms();
    doc.removeUnusedTypes();
    doc.markModified();
    return 1;
}

// Serves both Copy and Cut.
long EditingTarget::onUpdCopy(FXObject* sender, FXSelector, void*) { return enableSender(sender, doc.selectedCount != 0); }

long EditingTarget::onCmdPaste(FXObject*, FXSelector, void*) {
    FXString text;
    // The three checks come before the snapshot, so a paste that cannot go ahead adds no undo
    // step. They cover a window not yet realised, a clipboard without text, and absent reference
    // data, which the call below dereferences.
    if (!window.id()) return 1;
    if (!window.getDNDData(FROM_CLIPBOARD, FXWindow::textType, text)) return 1;
    if (doc.referenceData() == nullptr) return 1;
    // Pasted atoms can be taken back like every other change of the structure.
    saveUndoSnapshot();
    pasteAtomsText(doc, *doc.referenceData(), text.text());
    return 1;
}

long EditingTarget::onUpdPaste(FXObject* sender, FXSelector, void*) {
    // Returns without sending the sender anything, so the menu item or button keeps the state it
    // last had while the check is suspended.
    if (doc.pasteCheckSuspended) return 1;
    // A window not yet realised (an import still reading its file, whose
    // boxes run the GUI update) cannot ask for the clipboard: the toolkit
    // would abort the program.
    if (!window.id()) return enableSender(sender, false);
    // The test is for the private format rather than for text, so plain text copied in another
    // program does not enable Paste.
    return enableSender(sender, window.offeredDNDType(FROM_CLIPBOARD, privateClipboardFormat(getApp())));
}

// --- Tags

long EditingTarget::onCmdCreateTag(FXObject*, FXSelector, void*) {
    TagsDialog dialog(&window);
    // Proposes a free choice to start from: a default name, and a number one above the tag count,
    // so with 2 tags the dialog opens with 3.
    dialog.setValues(defaultTagName(doc), doc.tagCount + 1);
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0) {
        // A refused name or value leaves early, before selectNone, so the selection survives and
        // the command stays enabled for another attempt.
        if (!createTag(doc, dialog.name, dialog.number)) {
            showMessage(MessageIcon::Warning, "Warning", "Such name or value tag already exists");
            return 1;
        }
        doc.markModified();
    }
    doc.selectNone();
    return 1;
}

// Needs selected atoms to tag and room in the table. The last tag can be created when the count is
// MAX_TAGS - 2, so this command brings the count to MAX_TAGS - 1 at the most.
long EditingTarget::onUpdCreateTag(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.selectedCount != 0 && doc.tagCount < MAX_TAGS - 1);
}

// Shared by Select by tag and Delete tag, which need a tag but no selection.
long EditingTarget::onUpdTagsPresent(FXObject* sender, FXSelector, void*) { return enableSender(sender, doc.tagCount != 0); }

long EditingTarget::onUpdDeselectByTag(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.selectedCount != 0 && doc.tagCount != 0);
}

// Runs the tag chooser; the chosen name, or nothing when cancelled.
static std::optional<std::string> chooseTag(DocumentWindow* window, const char* title) {
    SelectTagDialog dialog(window, title);
    // The second bound keeps the index inside tagNames even if the count were larger than the
    // table.
    for (int k = 0; k < window->doc.tagCount && k < MAX_TAGS; ++k) dialog.combo->appendItem(window->doc.tagNames[k].c_str());
    if (dialog.combo->getNumItems() > 0) dialog.combo->setCurrentItem(0);
    // An empty optional stands for cancel, which lets callers tell it apart from a confirmed but
    // empty text. The text is copied into a std::string because the dialog and its combo box are
    // destroyed on return.
    if (runModalDialog(dialog, PLACEMENT_CURSOR) == 0) return std::nullopt;
    return std::string(dialog.combo->getText().text());
}

long EditingTarget::onCmdSelectByTag(FXObject*, FXSelector, void*) {
    std::optional<std::string> name = chooseTag(&window, "Select by tag");
    if (!name) return 1;
    // Atoms are matched by the tag's number, so the chosen name is first translated into its
    // value. A name that belongs to no tag leaves the selection as it was.
    if (std::optional<int32_t> value = tagValueByName(doc, *name)) doc.selectByTag(*value);
    doc.markModified();
    return 1;
}

long EditingTarget::onCmdDeselectByTag(FXObject*, FXSelector, void*) {
    std::optional<std::string> name = chooseTag(&window, "Deselect tag");
    if (!name) return 1;
    if (std::optional<int32_t> value = tagValueByName(doc, *name)) deselectByTag(doc, *value);
    doc.markModified();
    return 1;
}

// Unlike the select and deselect commands, this hands over the name itself and needs no lookup of
// the value.
long EditingTarget::onCmdDeleteTag(FXObject*, FXSelector, void*) {
    std::optional<std::string> name = chooseTag(&window, "Delete tag");
    if (!name) return 1;
    deleteTag(doc, *name);
    doc.markModified();
    return 1;
}

// --- Picks

long EditingTarget::onViewerSelected(FXObject*, FXSelector, void* data) {
    // The viewer passes a null-terminated array of the objects hit. One entry is treated as a
    // click and goes to pickAtoms, even if a lasso caught it; two or more are treated as a lasso
    // and toggle atoms together. A null array or an empty one is ignored.
    FXGLObject** objects = static_cast<FXGLObject**>(data);
    if (objects == nullptr || objects[0] == nullptr) return 1;
    if (objects[1] == nullptr) {
        // The atom selection is kept in the document, so the viewer is made to drop its own
        // selected object.
        if (getViewer() != nullptr) getViewer()->setSelection(nullptr);
        pickAtoms(objects[0]);
        return 1;
    }
    // Distance measuring takes its atoms one pick at a time, so a whole group is refused with a
    // message and the selection stays unchanged.
    if (measure.distanceMode) {
        showMessage(MessageIcon::Information, "Info", "You are running some dialog which forbids the lasso mode.");
        return 1;
    }
    // Bonds and atom numbers outside the structure are left out. Given atom 4, the bond between 2
    // and 3, atom 7 and the closing null, the list becomes 4, 7 and those two atoms are toggled in
    // a single call.
    std::vector<int> atoms;
    for (int k = 0; objects[k] != nullptr; ++k)
        if (objects[k]->isMemberOf(FXMETACLASS(ScenePick))) {
            // The cast is valid because isMemberOf has just confirmed the class; the array may
            // also hold other kinds of scene object.
            const ScenePick* pick = static_cast<const ScenePick*>(objects[k]);
            if (!pick->isBond() && pick->atom >= 0 && pick->atom < doc.atomCount) atoms.push_back(pick->atom);
        }
    toggleAtoms(doc, atoms.data(), int(atoms.size()));
    return 1;
}

bool EditingTarget::measureSurfaceDistance(int atom) {
    // Surface mode has to be on and the dialog must exist, since the result goes into one of its
    // lines. The range check guards the atom number before it is used.
    if (measureDialog == nullptr || !measure.anyMode() || !measure.surfaceMode || atom < 0 || atom >= doc.atomCount)
        return false;
    // The dialog's lines are addressed by index: 0 holds the distance and 1 the angle, both
    // written by pickAtoms, and 2 holds the surface distance.
    measureSurfacePick(doc, measure, atom, measureDialog->lines[2]);
    measureDialog->showLines(2);
    return false;
}

// Handles one clicked object. The order of the tests decides who gets the pick: bond removal
// first, then whatever window.pickTaken serves, then the atom table editor, and last the ordinary
// pick with its measurements. Each of the first three ends the method, so a pick is not acted on
// twice.
void EditingTarget::pickAtoms(FXGLObject* object) {
    if (object == nullptr || picksIgnored(doc) || !object->isMemberOf(FXMETACLASS(ScenePick))) return;
    const ScenePick* pick = static_cast<const ScenePick*>(object);
    // In this mode atoms are ignored and a bond is identified by its two end atoms. Outside it the
    // reverse holds: the test after this block drops bonds.
    if (doc.removeBondMode != 0) {
        if (!pick->isBond()) return;
        pickBond(doc, pick->atom, pick->otherAtom);
        return;
    }
    if (pick->isBond()) return;
    const int atom = pick->atom;
    // Asked before the table editor and the normal selection; when it reports the pick as taken,
    // the atom's selection is left alone here.
    if (window.pickTaken(atom)) return;
    const bool measuring = measureDialog != nullptr && measure.anyMode();
    if (doc.editAtomsMode != 0 && editAtomsDialog != nullptr) {
        // Row numbers equal atom numbers, so atom 12 makes row 12 current. The check against the
        // row count covers an atom that the table has no row for.
        FXTable* table = editAtomsDialog->table;
        if (atom < 0 || atom >= table->getNumRows()) return;
        // FALSE keeps the table from sending its own message, so the row handler is called by
        // hand, once. It gets null arguments and therefore has to take the row from the table.
        table->setCurrentItem(atom, 0, FALSE);
        editAtomsDialog->onCmdRowSelected(nullptr, 0, nullptr);
        return;
    }
    const PickEffect effect = pickAtom(doc, atom);
    // Measurements follow only a pick that had the RefreshSpheres effect, and not while bonds are
    // being added, when a pick names the end of a bond. The two mode tests below are independent,
    // so with both modes on one pick updates both lines.
    if (measuring && effect == PickEffect::RefreshSpheres && doc.addBondMode == 0) {
        if (measure.distanceMode) {
            measureDistancePick(doc, measure, atom, measureDialog->lines[0]);
            measureDialog->showLines(0);
        }
        if (measure.angleMode) {
            measureAnglePick(doc, measure, atom, measureDialog->lines[1]);
            measureDialog->showLines(1);
        }
    }
    // The pick marked what it changed; the view follows.
    if (effect == PickEffect::AlreadyBonded) showMessage(MessageIcon::Information, "Info", "Already bonded.");
}

long EditingTarget::onCmdAddBonds(FXObject*, FXSelector, void*) {
    // Acts as a switch: 0 becomes 1, anything else becomes 0. Add and remove mode exclude each
    // other, so each command clears the other's flag, and both turn autoBonds off.
    doc.addBondMode = doc.addBondMode != 0 ? 0 : 1;
    // -1 means no first atom has been picked. Without the reset, an atom left over from an
    // unfinished bond could be joined to the next one clicked.
    doc.bondFirstAtom = -1;
    doc.removeBondMode = 0;
    doc.autoBonds = 0;
    doc.selectNone();
    return 1;
}

long EditingTarget::onUpdAddBonds(FXObject* sender, FXSelector, void*) {
    // This update handler also changes the document: once the structure is empty the mode is
    // switched off, so the check mark does not stay on a disabled command.
    if (doc.atomCount == 0) doc.addBondMode = 0;
    enableSender(sender, doc.atomCount != 0);
    return checkSender(sender, doc.addBondMode != 0);
}

long EditingTarget::onCmdRemoveBonds(FXObject*, FXSelector, void*) {
    doc.removeBondMode = doc.removeBondMode != 0 ? 0 : 1;
    doc.addBondMode = 0;
    doc.autoBonds = 0;
    return 1;
}

// Bonds are removed by clicking on them, so they must both exist and be shown for the command to
// be available.
long EditingTarget::onUpdRemoveBonds(FXObject* sender, FXSelector, void*) {
    enableSender(sender, doc.bondCount != 0 && doc.showBonds != 0);
    return checkSender(sender, doc.removeBondMode != 0);
}

// --- Selection by type and plane

long EditingTarget::onCmdSelectType(FXObject*, FXSelector, void*) {
    SelectTypeDialog dialog(&window, "Select type", "selecttypedlg.htm", 10);
    // Offers the types present in the document, whereas Set type offers the elements of the
    // reference data.
    for (int t = 0; t < doc.typeCount(); ++t) dialog.combo->appendItem(doc.typeNames[t].c_str());
    if (dialog.combo->getNumItems() > 0) dialog.combo->setCurrentItem(0);
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0) {
        // Reached only after the dialog was confirmed, so a cancel adds no undo step. The
        // selection goes by the text in the box, not by the list index, because a name may also be
        // typed in.
        saveUndoSnapshot();
        selectByTypeName(doc, dialog.combo->getText().text());
    }
    // Runs after confirm and cancel alike, and after the text has been read, because hide is where
    // an editing dialog lowers the document's dialogActive flag. The other modal editing commands
    // below end the same way.
    dialog.hide();
    return 1;
}

long EditingTarget::onCmdSelectPlane(FXObject*, FXSelector, void*) {
    // A modeless dialog outlives this handler, so it is made on the heap; a local object would be
    // destroyed as soon as the method returned. The window has to be created before it can be
    // shown.
    SelectPlaneDialog* dialog = new SelectPlaneDialog(&window);
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    return 1;
}

// The flag tested for the plane command is selectType. The type dialog is modal and its handler
// does not touch that flag.
long EditingTarget::onUpdSelectPlane(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.openDialogFlags.selectType == 0);
}

// --- Copy, move, scale

long EditingTarget::onCmdCopyAtoms(FXObject*, FXSelector, void*) {
    CopyAtomsDialog dialog(&window);
    // A reference to values kept for the program's run: they fill the fields now and are
    // overwritten after a successful confirm, so the next dialog opens with the last shift used.
    CopyShift& stored = copyShift();
    dialog.fields[0]->setText(numberText(stored.a));
    dialog.fields[1]->setText(numberText(stored.b));
    dialog.fields[2]->setText(numberText(stored.c));
    dialog.fields[3]->setText(FXStringVal(stored.rep));
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0) {
        // The repeat count is checked before the snapshot and before the stored values change. A
        // count that is too large therefore leaves the atoms, the undo history and the remembered
        // shift as they were.
        const int rep = fieldInt(dialog.fields[3]);
        if (!copiesFit(doc, rep)) {
            showMessage(MessageIcon::Error, "Error",
                        "The copies would make more than " + std::to_string(MAX_BUILT_ATOMS) +
                            " atoms: choose a smaller Rep");
        } else {
            saveUndoSnapshot();
            doc.markModified();
            // The order follows the members a, b, c and rep. Entering 0, 0, 2.5 and 3 stores
            // exactly those values, and the copy below is made from the stored ones.
            stored = {fieldDouble(dialog.fields[0]), fieldDouble(dialog.fields[1]), fieldDouble(dialog.fields[2]), rep};
            copySelectedAtoms(doc, stored.a, stored.b, stored.c, stored.rep);
        }
    }
    dialog.hide();
    return 1;
}

long EditingTarget::onCmdMoveAtoms(FXObject*, FXSelector, void*) {
    // Opening the dialog moves nothing, so no snapshot is taken and the document is not marked
    // here. Like the plane dialog it is modeless and stays open after this method returns.
    MoveAtomsDialog* dialog = new MoveAtomsDialog(&window);
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    return 1;
}

long EditingTarget::onUpdMoveAtoms(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.selectedCount != 0 && doc.openDialogFlags.move == 0);
}

long EditingTarget::onCmdScaleAtoms(FXObject*, FXSelector, void*) {
    ScaleAtomsDialog dialog(&window);
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0) {
        saveUndoSnapshot();
        doc.markModified();
        ScaleFactors& stored = scaleFactors();
        // Any nonzero check state is stored as 1, including FOX's third state MAYBE, which is 2.
        // The factors are remembered for the program's run and then applied from the stored copy.
        stored = {fieldDouble(dialog.fields[0]), fieldDouble(dialog.fields[1]), fieldDouble(dialog.fields[2]),
                  static_cast<unsigned char>(dialog.same->getCheck() ? 1 : 0)};
        scaleSelectedAtoms(doc, stored.x, stored.y, stored.z);
    }
    dialog.hide();
    return 1;
}

// --- Types

long EditingTarget::onCmdSetType(FXObject*, FXSelector, void*) {
    SelectTypeDialog dialog(&window, "Set type", "settypedlg.htm", ChoiceBox::ROWS);
    dialog.setTitle("Set type");
    // Without reference data the list stays empty, and the test after the dialog then skips the
    // change, since the data is dereferenced there.
    if (const ReferenceData* reference = doc.referenceData())
        for (const ElementRecord& element : reference->elements)
            dialog.combo->appendItem(element.symbol.c_str());
    // The sort function has to be set before sorting, and the current item is chosen after it, so
    // the box opens on the first name in order: C, Al, H becomes Al, C, H with Al shown.
    dialog.combo->setSortFunc(FXList::ascending);
    dialog.combo->sortItems();
    if (dialog.combo->getNumItems() > 0) dialog.combo->setCurrentItem(0);
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0 && doc.referenceData() != nullptr) {
        saveUndoSnapshot();
        const std::string name = dialog.combo->getText().text();
        // Worked out before the call, which can itself add a type and so change the answer. A name
        // already in the document needs no new place, so a full table does not matter for it. The
        // warning appears only if the call failed for want of room; its 10 is plain text and does
        // not follow MAX_TYPES.
        const bool tableFull = doc.typeCount() >= MAX_TYPES && !doc.hasType(name);
        if (!setSelectedType(doc, *doc.referenceData(), name) && tableFull)
            showMessage(MessageIcon::Warning, "Warning", "No more than 10 atom types are possible.");
    }
    dialog.hide();
    doc.markModified();
    return 1;
}

// --- Region selection

long EditingTarget::onCmdSelectRegion(FXObject*, FXSelector, void*) {
    SelectRegionDialog* dialog = new SelectRegionDialog(&window);
    // Disables the command through onUpdSelectRegion, which keeps a second region dialog from
    // being opened beside this one.
    doc.openDialogFlags.select = 1;
    // Both arrays decay to pointers in this list and lose their sizes, so the inner loop tells
    // them apart by address: 6 fields for the box, 4 for the sphere. If either array changes its
    // length, these numbers must change too. The cylinder loop below works on the array itself and
    // adapts on its own.
    for (FXTextField* const* group : {dialog->boxFields, dialog->sphereFields})
        for (int k = 0; k < (group == dialog->boxFields ? 6 : 4); ++k) group[k]->setText("0");
    for (FXTextField* field : dialog->cylinderFields) field->setText("0");
    dialog->axisList->setCurrentItem(0);
    dialog->axisList->setNumVisible(3);
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    return 1;
}

long EditingTarget::onUpdSelectRegion(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.openDialogFlags.select == 0);
}

// --- Type properties

long EditingTarget::onCmdAtomProperties(FXObject*, FXSelector, void*) {
    EditAtomPropDialog dialog(&window);
    runModalDialog(dialog, PLACEMENT_CURSOR);
    dialog.hide();
    return 1;
}

// Depends on the number of types rather than atoms, as the dialog deals with properties of types.
long EditingTarget::onUpdAtomProperties(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.typeCount() != 0);
}

// --- Adding atoms

long EditingTarget::onCmdAddAtoms(FXObject*, FXSelector, void*) {
    AddAtomsDialog* dialog = new AddAtomsDialog(&window);
    // Blocks a second dialog of this kind through onUpdAddAtoms.
    doc.openDialogFlags.addAtoms = 1;
    for (FXTextField* field : dialog->fields) field->setText("0");
    if (const ReferenceData* reference = doc.referenceData())
        for (const ElementRecord& element : reference->elements)
            dialog->elements->appendItem(element.symbol.c_str());
    dialog->elements->setSortFunc(FXList::ascending);
    dialog->elements->sortItems();
    dialog->elements->showRows();
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    return 1;
}

// There is no test of the atom count, so atoms can also be added to an empty document.
long EditingTarget::onUpdAddAtoms(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.openDialogFlags.addAtoms == 0);
}

// --- Atom table editor

long EditingTarget::onCmdEditAtoms(FXObject*, FXSelector, void*) {
    EditAtomsDialog* dialog = new EditAtomsDialog(&window);
    // Stored so that pickAtoms can reach the table and turn a click in the scene into a change of
    // row.
    editAtomsDialog = dialog;
    for (FXTextField* field : dialog->fields) field->setText("0");
    dialog->fillRows(true);
    if (const ReferenceData* reference = doc.referenceData())
        for (const ElementRecord& element : reference->elements)
            dialog->elements->appendItem(element.symbol.c_str());
    dialog->elements->setSortFunc(FXList::ascending);
    dialog->elements->sortItems();
    dialog->elements->showRows();
    // Starts on atom 0, so the table must already have been filled. The FALSE arguments suppress
    // the table's messages, which is why the row's values are brought into view by an explicit
    // call.
    if (doc.atomCount > 0) {
        dialog->table->setCurrentItem(0, 0, FALSE);
        dialog->table->selectRow(0, FALSE);
        dialog->showRow(0);
        // The flag and the count must stay in step: an unselected atom 0 raises a count of 3 to 4,
        // while one already selected leaves it at 3. Counting it twice would upset the commands
        // that compare selectedCount with atomCount.
        if (doc.atomSelected[0] != 1) {
            doc.atomSelected[0] = 1;
            ++doc.selectedCount;
            doc.markChanged(DocumentChange::Selection);
        }
    }
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    // From here on pickAtoms sends atom clicks to the table instead of the normal selection, and
    // onUpdEditAtoms disables the command.
    doc.editAtomsMode = 1;
    return 1;
}

long EditingTarget::onUpdEditAtoms(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.editAtomsMode == 0);
}

// --- Measurement

long EditingTarget::onCmdMeasure(FXObject*, FXSelector, void*) {
    measure.distanceState = 1;
    MeasureDialog* dialog = new MeasureDialog(&window, measure);
    measureDialog = dialog;
    // Measuring begins with distances alone. Setting this mode also makes anyMode true, which
    // disables the command in onUpdMeasure while measuring goes on.
    measure.distanceMode = true;
    measure.angleMode = measure.surfaceMode = false;
    doc.openDialogFlags.measurement[0] = 1;
    dialog->torsionCheck->setCheck(measure.torsion, FALSE);
    // Clears earlier selections so that the atoms picked for measuring start from an empty set.
    doc.selectNone();
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    return 1;
}

// Needs atoms to measure and no measuring mode already on.
long EditingTarget::onUpdMeasure(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && !measure.anyMode());
}
