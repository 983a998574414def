// The document window's editing commands: selection, deletion, the atom
// clipboard, tags, picks and the selection and geometry dialogs. Each
// handler calls the FOX-free editing functions and redraws; commands that
// change the structure take an undo snapshot first and mark the document
// modified.
#include <algorithm>
#include <string>
#include <vector>

#include "builders/atom_deletion.h"
#include "document/gui/app_state.h"
#include "document/gui/gl_child.h"
#include "document/gui/long_work.h"
#include "document/gui/scene_objects.h"
#include "document/gui/scene_viewer.h"
#include "editing/atom_editing.h"
#include "editing/gui/add_atoms_dialog.h"
#include "editing/gui/atom_properties_dialog.h"
#include "editing/gui/dialog_support.h"
#include "editing/gui/edit_atoms_dialog.h"
#include "editing/gui/editing_dialogs.h"
#include "editing/gui/measure_dialog.h"
#include "editing/gui/region_dialog.h"
#include "editing/gui/tag_dialogs.h"
#include "platform/gui/modal_dialog.h"
#include "platform/message_box.h"
#include "shell/gui/gl_view_window.h"

using namespace FX;

namespace {

// Answers a FOX update request: the widget that asked is sent ID_ENABLE or ID_DISABLE as a command
// and sets its own state. The returned 1 marks the update as handled. The sender is dereferenced
// unchecked, so these handlers must be called with a real widget.
long enableSender(FXObject* sender, bool enabled) {
    sender->handle(nullptr, FXSEL(SEL_COMMAND, enabled ? FXWindow::ID_ENABLE : FXWindow::ID_DISABLE), nullptr);
    return 1;
}

// Works like enableSender for the check mark. The two are independent, so a menu item that needs
// both states gets both messages, as in onUpdAddBonds.
long checkSender(FXObject* sender, bool checked) {
    sender->handle(nullptr, FXSEL(SEL_COMMAND, checked ? FXWindow::ID_CHECK : FXWindow::ID_UNCHECK), nullptr);
    return 1;
}

}  // namespace

// The private clipboard format, registered on first use when the main
// window has not done it.
static FXDragType privateClipboardFormat(FXApp* app) {
    // Registering the same name again yields the same type, so this path agrees with the cached
    // value. A clipboardFormat of 0 stands for "not registered yet".
    if (appState == nullptr) return app->registerDragType("Tavrel2");
    if (appState->clipboardFormat == 0) appState->clipboardFormat = app->registerDragType("Tavrel2");
    return appState->clipboardFormat;
}

// --- Selection and deletion

long GLChild::onCmdSelectAll(FXObject*, FXSelector, void*) {
    // The snapshot comes before the change, so that undo restores the previous selection. The
    // other selection commands keep the same order.
    saveUndoSnapshot();
    doc.selectAll();
    updateAtomSpheres();
    return 1;
}

long GLChild::onUpdSelectAll(FXObject* sender, FXSelector, void*) {
    // With 5 atoms the command is on for 0 to 4 selected and off at 5, where it would change
    // nothing.
    return enableSender(sender, doc.atomCount != 0 && doc.selectedCount != doc.atomCount);
}

long GLChild::onCmdSelectNone(FXObject*, FXSelector, void*) {
    saveUndoSnapshot();
    doc.selectNone();
    updateAtomSpheres();
    return 1;
}

long GLChild::onCmdSelectInvert(FXObject*, FXSelector, void*) {
    saveUndoSnapshot();
    invertSelection(doc);
    updateAtomSpheres();
    return 1;
}

long GLChild::onUpdAtomsPresent(FXObject* sender, FXSelector, void*) { return enableSender(sender, doc.atomCount != 0); }

long GLChild::onUpdSelectionPresent(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.selectedCount != 0);
}

long GLChild::onUpdNever(FXObject* sender, FXSelector, void*) { return enableSender(sender, false); }

long GLChild::onCmdDeleteAll(FXObject*, FXSelector, void*) {
    saveUndoSnapshot();
    deleteAllAtoms(doc);
    rebuildScene();
    return 1;
}

long GLChild::onUpdDeleteAll(FXObject* sender, FXSelector, void*) {
    // The flag keeps the structure from being emptied through this command while the dialog it
    // belongs to is open.
    return enableSender(sender, doc.atomCount != 0 && doc.openDialogFlags.coincidenceSiteLattice == 0);
}

// Shared by Delete selected and Cut. When the counts are equal, the work goes through
// onCmdDeleteAll, which takes its own snapshot and redraws; otherwise the free function removes
// the marked atoms and the caller must redraw. The leading :: on that call is needed because this
// method's name hides the free function inside the class.
int GLChild::deleteSelectedAtoms() {
    if (doc.atomCount == doc.selectedCount) {
        onCmdDeleteAll(nullptr, 0, nullptr);
        return doc.atomCount;
    }
    if (doc.dialogActive == 0) saveUndoSnapshot();
    // Flags that disagree with the count may leave nothing: the structure
    // is then emptied as by Delete all.
    return ::deleteSelectedAtoms(doc);
}

long GLChild::onCmdDeleteSelected(FXObject*, FXSelector, void*) {
    runLongWork(this, "Deleting atoms...", [&](WorkProgress&) {
        deleteSelectedAtoms();
        // Unused types can be told apart once the atoms are gone, so this follows the deletion. It
        // comes before rebuildScene so that the scene is built from the final type table.
        doc.removeUnusedTypes();
        doc.modified = 1;
        rebuildScene();
        return true;
    });
    return 1;
}

long GLChild::onCmdShowSelectedOnly(FXObject*, FXSelector, void*) {
    // This is a display switch: no atom or selection flag changes, so neither an undo snapshot nor
    // the modified mark is needed. The scene is rebuilt because the set of drawn atoms differs.
    doc.showSelectedOnly = 1;
    rebuildScene();
    return 1;
}

long GLChild::onUpdShowSelectedOnly(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.selectedCount != 0 && doc.showSelectedOnly == 0);
}

long GLChild::onCmdShowAll(FXObject*, FXSelector, void*) {
    doc.showSelectedOnly = 0;
    rebuildScene();
    return 1;
}

long GLChild::onUpdShowAll(FXObject* sender, FXSelector, void*) { return enableSender(sender, doc.showSelectedOnly != 0); }

long GLChild::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    long handled = FXMDIChild::onFocusIn(sender, selector, data);
    writeCounters();
    // Lets onUpdPaste ask the clipboard again. While the flag is set, that handler leaves the
    // Paste item in whatever state it had.
    doc.pasteCheckSuspended = 0;
    return handled;
}

long GLChild::onActivated(FXObject* sender, FXSelector selector, void* data) {
    long handled = FXMDIChild::onSelected(sender, selector, data);
    writeCounters();
    if (appState != nullptr) {
        // The animation panel belongs to the application state, not to this window, so on
        // activation its widgets are loaded with this document's values. Either widget may be
        // absent.
        const AnimationWidgets& panel = appState->animationWidgets;
        if (panel.makeMpegCheck != nullptr) panel.makeMpegCheck->setCheck(doc.animationFlags.makeMpeg != 0);
        if (panel.delayField != nullptr) panel.delayField->setText(FXStringVal(doc.animationDelay));
    }
    doc.pasteCheckSuspended = 0;
    return handled;
}

// --- Clipboard

long GLChild::onCmdCopy(FXObject*, FXSelector, void*) {
    // Three formats are offered: two plain text ones for other programs and the private one, which
    // onUpdPaste looks for.
    const FXDragType types[3] = {stringType, textType, privateClipboardFormat(getApp())};
    if (!acquireClipboard(types, 3)) return 1;
    doc.rebuildClipboardText();
    // Set after acquireClipboard, because taking the clipboard tells the former owner that it lost
    // it. That owner can be this same window, and onClipboardLost would clear a flag set earlier.
    clipboardServed = true;
    return 1;
}

// If the clipboard cannot be acquired, nothing is deleted, so a failed cut does not lose atoms.
long GLChild::onCmdCut(FXObject*, FXSelector, void*) {
    const FXDragType types[3] = {stringType, textType, privateClipboardFormat(getApp())};
    if (!acquireClipboard(types, 3)) return 1;
    // The text must be built before the deletion, while the selected atoms still exist.
    doc.rebuildClipboardText();
    clipboardServed = true;
    deleteSelectedAtoms();
    doc.removeUnusedTypes();
    doc.modified = 1;
    rebuildScene();
    return 1;
}

long GLChild::onUpdCopy(FXObject* sender, FXSelector, void*) { return enableSender(sender, doc.selectedCount != 0); }

long GLChild::onCmdPaste(FXObject*, FXSelector, void*) {
    FXString text;
    // A window without an id is not realised and cannot ask for clipboard data. This and the next
    // two exits come before the snapshot, so a paste that gets no text adds no undo step.
    if (!id()) return 1;
    if (!getDNDData(FROM_CLIPBOARD, textType, text)) return 1;
    if (appState == nullptr) return 1;
    // Pasted atoms can be taken back like every other change of the structure.
    saveUndoSnapshot();
    // The atoms are read from the plain text format. The private format serves as the mark by
    // which onUpdPaste recognises atom data.
    pasteAtomsText(doc, appState->reference, text.text());
    rebuildScene();
    return 1;
}

long GLChild::onUpdPaste(FXObject* sender, FXSelector, void*) {
    // Returning 1 without messaging the sender keeps the item's present state and spares the
    // clipboard query.
    if (doc.pasteCheckSuspended != 0) return 1;
    // A window not yet realised (an import still reading its file, whose
    // boxes run the GUI update) cannot ask for the clipboard: the toolkit
    // would abort the program.
    if (!id()) return enableSender(sender, false);
    // Text alone does not enable the command: after servePlainText, which offers no private
    // format, Paste stays grey.
    return enableSender(sender, offeredDNDType(FROM_CLIPBOARD, privateClipboardFormat(getApp())));
}

// Supplies the data when some program asks for what this window put on the clipboard. The base
// class gets the first chance; then the requested type must be one of the three offered formats
// and clipboardServed must still be set. Returning 0 leaves the request unanswered.
long GLChild::onClipboardRequest(FXObject* sender, FXSelector selector, void* data) {
    if (FXMDIChild::onClipboardRequest(sender, selector, data)) return 1;
    const FXEvent* event = static_cast<const FXEvent*>(data);
    const FXDragType type = event->target;
    if (type != stringType && type != textType && type != privateClipboardFormat(getApp())) return 0;
    if (!clipboardServed) return 0;
    // Everything before the terminating zero, each line ending CR LF.
    const std::string& stored = doc.clipboardText;
    // For the stored text "AB", CR, LF, zero, find gives 4, so 5 bytes are allocated and 4 are
    // reported. Without a zero, find returns npos and min falls back to the full size.
    const size_t length = std::min(stored.find('\0'), stored.size());
    FXuchar* bytes = nullptr;
    FXMALLOC(&bytes, FXuchar, length + 1);
    std::copy_n(stored.data(), length, bytes);
    bytes[length] = 0;
    // FOX takes over the buffer here, which is why it comes from FXMALLOC and is not freed in this
    // method. The reported length leaves out the terminating zero.
    setDNDData(FROM_CLIPBOARD, type, bytes, FXuint(length));
    return 1;
}

long GLChild::onClipboardLost(FXObject* sender, FXSelector selector, void* data) {
    FXMDIChild::onClipboardLost(sender, selector, data);
    // From here on, requests are refused in onClipboardRequest, even though doc.clipboardText
    // still holds the old text.
    clipboardServed = false;
    return 1;
}

// --- Tags

long GLChild::onCmdCreateTag(FXObject*, FXSelector, void*) {
    TagsDialog dialog(this, &doc.modified);
    // The suggested number is one above the tag count: with 2 tags the dialog opens with 3.
    dialog.setValues(defaultTagName(doc), doc.tagCount + 1);
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0) {
        if (!createTag(doc, dialog.name, dialog.number)) {
            showMessage(MessageIcon::Warning, "Warning", "Such name or value tag allredy exists");
            // Leaving here keeps the selection, so the user can try again with another name or
            // number.
            return 1;
        }
    }
    doc.selectNone();
    rebuildScene();
    return 1;
}

long GLChild::onUpdCreateTag(FXObject* sender, FXSelector, void*) {
    // The command goes off once the count reaches MAX_TAGS - 1, one below the table limit used in
    // chooseTag.
    return enableSender(sender, doc.selectedCount != 0 && doc.tagCount < MAX_TAGS - 1);
}

long GLChild::onUpdTagsPresent(FXObject* sender, FXSelector, void*) { return enableSender(sender, doc.tagCount != 0); }

long GLChild::onUpdDeselectByTag(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.selectedCount != 0 && doc.tagCount != 0);
}

// Runs the tag chooser; the chosen name, or nothing when cancelled.
static std::optional<std::string> chooseTag(GLChild* window, const char* title) {
    SelectTagDialog dialog(window, title);
    for (int k = 0; k < window->doc.tagCount && k < MAX_TAGS; ++k) dialog.combo->appendItem(window->doc.tagNames[k].c_str());
    // An empty list has no row 0 to make current, hence the test.
    if (dialog.combo->getNumItems() > 0) dialog.combo->setCurrentItem(0);
    if (runModalDialog(dialog, PLACEMENT_CURSOR) == 0) return std::nullopt;
    // The text is returned instead of a row index; the callers look the tag up by name. It is
    // copied into a std::string because the dialog is destroyed on return.
    return std::string(dialog.combo->getText().text());
}

long GLChild::onCmdSelectByTag(FXObject*, FXSelector, void*) {
    std::optional<std::string> name = chooseTag(this, "Select by tag");
    if (!name) return 1;
    // A name that matches no tag gives no value, and the selection then stays as it was.
    if (std::optional<int32_t> value = tagValueByName(doc, *name)) doc.selectByTag(*value);
    doc.modified = 1;
    rebuildScene();
    return 1;
}

long GLChild::onCmdDeselectByTag(FXObject*, FXSelector, void*) {
    std::optional<std::string> name = chooseTag(this, "Deselect tag");
    if (!name) return 1;
    if (std::optional<int32_t> value = tagValueByName(doc, *name)) deselectByTag(doc, *value);
    doc.modified = 1;
    rebuildScene();
    return 1;
}

long GLChild::onCmdDeleteTag(FXObject*, FXSelector, void*) {
    std::optional<std::string> name = chooseTag(this, "Delete tag");
    if (!name) return 1;
    deleteTag(doc, *name);
    doc.modified = 1;
    rebuildScene();
    return 1;
}

// --- Picks

long GLChild::onViewerSelected(FXObject*, FXSelector, void* data) {
    // The viewer passes a null-terminated array. One object is a click and goes to pickAtoms; two
    // or more are a lasso.
    FXGLObject** objects = static_cast<FXGLObject**>(data);
    if (objects == nullptr || objects[0] == nullptr) return 1;
    if (objects[1] == nullptr) {
        // The viewer's own selection is dropped, since the selection these commands work on is
        // kept in doc.
        if (viewer != nullptr) viewer->setSelection(nullptr);
        pickAtoms(objects[0]);
        return 1;
    }
    if (measure.distanceMode) {
        showMessage(MessageIcon::Information, "Info", "You are running some dialog which forbids the lasso mode.");
        return 1;
    }
    // Collects the atoms first and toggles them in one call, so the spheres are refreshed once for
    // the whole lasso. Bond halves and indices outside 0 to atomCount - 1 are skipped.
    std::vector<int> atoms;
    for (int k = 0; objects[k] != nullptr; ++k)
        if (objects[k]->isMemberOf(FXMETACLASS(ScenePick))) {
            const ScenePick* pick = static_cast<const ScenePick*>(objects[k]);
            if (!pick->isBond() && pick->atom >= 0 && pick->atom < doc.atomCount) atoms.push_back(pick->atom);
        }
    toggleAtoms(doc, atoms.data(), int(atoms.size()));
    updateAtomSpheres();
    return 1;
}

// Hands one pick to the first consumer that wants it. The order is bond removal, the atom force
// and scan surface handlers, surface measurement (which lets the pick go on), the surface dialog,
// the local RDF centre, the atom table and finally pickAtom, which does the ordinary selection or
// bond building. Moving a step changes which dialog wins when several are open.
void GLChild::pickAtoms(FXGLObject* object) {
    if (object == nullptr || picksIgnored(doc) || !object->isMemberOf(FXMETACLASS(ScenePick))) return;
    const ScenePick* pick = static_cast<const ScenePick*>(object);
    if (doc.removeBondMode != 0) {
        // In this mode an atom pick is swallowed, so it neither selects the atom nor reaches the
        // dialogs below.
        if (!pick->isBond()) return;
        if (pickBond(doc, pick->atom, pick->otherAtom) == PickEffect::RebuildScene) rebuildScene();
        return;
    }
    if (pick->isBond()) return;
    const int atom = pick->atom;
    // A true result from this handler or the next means that it has used the pick, and nothing
    // further may act on it.
    if (pickForAtomForce(atom)) return;
    if (pickForScanSurface(atom)) return;
    // Also guards the pointer: measureDialog is dereferenced below only where this is true.
    const bool measuring = measureDialog != nullptr && measure.anyMode();
    if (measuring && measure.surfaceMode && atom >= 0 && atom < doc.atomCount) {
        measureSurfacePick(doc, measure, atom, measureDialog->lines[2]);
        measureDialog->showLines(2);
        updateAtomSpheres();
    }
    if (pickSurfaceAtom(atom)) return;
    // The measured surface distance and the surface dialog come before the
    // RDF centre when several dialogs take picks at once.
    if (localRdfPick(atom)) return;
    // The table editor replaces ordinary selection. Row and atom index are the same number, so
    // atom 7 makes row 7 current; a pick beyond the last row is ignored.
    if (doc.editAtomsMode != 0 && editAtomsDialog != nullptr) {
        FXTable* table = editAtomsDialog->table;
        if (atom < 0 || atom >= table->getNumRows()) return;
        table->setCurrentItem(atom, 0, FALSE);
        // setCurrentItem was told not to notify, so the row handler is called directly and runs
        // once for the pick.
        editAtomsDialog->onCmdRowSelected(nullptr, 0, nullptr);
        return;
    }
    const PickEffect effect = pickAtom(doc, atom);
    // Distance and angle are measured after pickAtom has updated the selection, and only if it
    // asked for a sphere refresh. Picks made while bonds are being added do not count as measuring
    // points.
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
    switch (effect) {
        case PickEffect::RefreshSpheres:
            updateAtomSpheres();
            break;
        case PickEffect::RebuildScene:
            rebuildScene();
            break;
        case PickEffect::AlreadyBonded:
            // The spheres are drawn before the message so that the pair is visible while the box
            // is open. The selection is cleared afterwards and drawn again.
            updateAtomSpheres();
            showMessage(MessageIcon::Information, "Info", "Already bonded.");
            doc.selectNone();
            updateAtomSpheres();
            break;
        case PickEffect::None:
            break;
    }
}

long GLChild::onCmdAddBonds(FXObject*, FXSelector, void*) {
    // The same command switches the mode on and off. Either way bond removal ends, since both
    // modes use picks, and bondFirstAtom returns to -1 so that a half-finished pair is not
    // continued later.
    doc.addBondMode = doc.addBondMode != 0 ? 0 : 1;
    doc.bondFirstAtom = -1;
    doc.removeBondMode = 0;
    doc.autoBonds = 0;
    doc.selectNone();
    rebuildScene();
    return 1;
}

long GLChild::onUpdAddBonds(FXObject* sender, FXSelector, void*) {
    // This update handler also changes state: once the structure is empty, the mode is ended so
    // that it does not come back with the next atoms.
    if (doc.atomCount == 0) doc.addBondMode = 0;
    enableSender(sender, doc.atomCount != 0);
    return checkSender(sender, doc.addBondMode != 0);
}

long GLChild::onCmdRemoveBonds(FXObject*, FXSelector, void*) {
    doc.removeBondMode = doc.removeBondMode != 0 ? 0 : 1;
    doc.addBondMode = 0;
    doc.autoBonds = 0;
    return 1;
}

long GLChild::onUpdRemoveBonds(FXObject* sender, FXSelector, void*) {
    // Removal works by picking drawn bond halves, so bonds must both exist and be shown.
    enableSender(sender, doc.bondCount != 0 && doc.showBonds != 0);
    return checkSender(sender, doc.removeBondMode != 0);
}

// --- Selection by type and plane

long GLChild::onCmdSelectType(FXObject*, FXSelector, void*) {
    FXDialogSelectType dialog(this, "Select type", "selecttypedlg.htm", 10);
    for (int t = 0; t < doc.typeCount(); ++t) dialog.combo->appendItem(doc.typeNames[t].c_str());
    if (dialog.combo->getNumItems() > 0) dialog.combo->setCurrentItem(0);
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0) {
        // Taken only after OK, so cancelling leaves no undo step.
        saveUndoSnapshot();
        selectByTypeName(doc, dialog.combo->getText().text());
    }
    dialog.hide();
    updateAtomSpheres();
    return 1;
}

long GLChild::onCmdSelectPlane(FXObject*, FXSelector, void*) {
    // The dialog is modeless: show returns at once, so the object is allocated on the heap to
    // outlive this handler. The other dialogs opened with create and show follow the same pattern.
    FXDialogSelPlane* dialog = new FXDialogSelPlane(this);
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    return 1;
}

long GLChild::onUpdSelectPlane(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.openDialogFlags.selectType == 0);
}

// --- Copy, move, scale

long GLChild::onCmdCopyAtoms(FXObject*, FXSelector, void*) {
    FXDialogCopy dialog(this);
    // A reference to the remembered values, so the dialog opens with the shift and count last
    // accepted.
    CopyShift& stored = copyShift();
    dialog.fields[0]->setText(numberText(stored.a));
    dialog.fields[1]->setText(numberText(stored.b));
    dialog.fields[2]->setText(numberText(stored.c));
    dialog.fields[3]->setText(FXStringVal(stored.rep));
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0) {
        const int rep = fieldInt(dialog.fields[3]);
        // Checked before anything is changed: a refused count leaves the atoms, the undo history
        // and the remembered values untouched.
        if (!copiesFit(doc, rep)) {
            showMessage(MessageIcon::Error, "Error",
                        "The copies would make more than " + std::to_string(MAX_BUILT_ATOMS) +
                            " atoms: choose a smaller Rep");
        } else {
            saveUndoSnapshot();
            doc.modified = 1;
            stored = {fieldDouble(dialog.fields[0]), fieldDouble(dialog.fields[1]), fieldDouble(dialog.fields[2]), rep};
            copySelectedAtoms(doc, stored.a, stored.b, stored.c, stored.rep);
        }
    }
    dialog.hide();
    rebuildScene();
    return 1;
}

long GLChild::onCmdMoveAtoms(FXObject*, FXSelector, void*) {
    FXDialogMove* dialog = new FXDialogMove(this);
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    rebuildScene();
    return 1;
}

long GLChild::onUpdMoveAtoms(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.selectedCount != 0 && doc.openDialogFlags.move == 0);
}

long GLChild::onCmdScaleAtoms(FXObject*, FXSelector, void*) {
    FXDialogScaleVector dialog(this);
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0) {
        saveUndoSnapshot();
        doc.modified = 1;
        ScaleFactors& stored = scaleFactors();
        // The check box state is only remembered here; the scaling uses the three factors exactly
        // as the fields give them.
        stored = {fieldDouble(dialog.fields[0]), fieldDouble(dialog.fields[1]), fieldDouble(dialog.fields[2]),
                  static_cast<unsigned char>(dialog.same->getCheck() ? 1 : 0)};
        scaleSelectedAtoms(doc, stored.x, stored.y, stored.z);
        rebuildScene();
    }
    dialog.hide();
    return 1;
}

// --- Types

long GLChild::onCmdSetType(FXObject*, FXSelector, void*) {
    FXDialogSelectType dialog(this, "Set type", "settypedlg.htm", ChoiceBox::ROWS);
    dialog.setTitle("Set type");
    if (appState != nullptr)
        for (const ElementRecord& element : appState->reference.elements)
            dialog.combo->appendItem(element.symbol.c_str());
    dialog.combo->setSortFunc(FXList::ascending);
    // Sorted after filling, because appended items stay in insertion order. Choosing row 0
    // afterwards makes the alphabetically first symbol the default.
    dialog.combo->sortItems();
    if (dialog.combo->getNumItems() > 0) dialog.combo->setCurrentItem(0);
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0 && appState != nullptr) {
        saveUndoSnapshot();
        const std::string name = dialog.combo->getText().text();
        // Worked out before the call, so it describes the table as it was. With MAX_TYPES types in
        // use, a new name gives true and a name already in the table gives false. The warning
        // needs both this and a failed call, so other failures do not report a full table.
        const bool tableFull = doc.typeCount() >= MAX_TYPES && !doc.hasType(name);
        if (!setSelectedType(doc, appState->reference, name) && tableFull)
            showMessage(MessageIcon::Warning, "Warning", "No more than 10 atom types are possible.");
    }
    dialog.hide();
    rebuildScene();
    doc.modified = 1;
    return 1;
}

// --- Region selection

long GLChild::onCmdSelectRegion(FXObject*, FXSelector, void*) {
    FXDialogSelect* dialog = new FXDialogSelect(this);
    // Greys the menu command through onUpdSelectRegion while the dialog is open, so a second one
    // cannot be started from there.
    doc.openDialogFlags.select = 1;
    for (FXTextField* const* group : {dialog->boxFields, dialog->sphereFields})
        for (int k = 0; k < (group == dialog->boxFields ? 6 : 4); ++k) group[k]->setText("0");
    for (FXTextField* field : dialog->cylinderFields) field->setText("0");
    dialog->axisList->setCurrentItem(0);
    dialog->axisList->setNumVisible(3);
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    return 1;
}

long GLChild::onUpdSelectRegion(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.openDialogFlags.select == 0);
}

// --- Type properties

long GLChild::onCmdAtomProperties(FXObject*, FXSelector, void*) {
    EditAtomPropDialog dialog(this);
    runModalDialog(dialog, PLACEMENT_CURSOR);
    dialog.hide();
    return 1;
}

long GLChild::onUpdAtomProperties(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.typeCount() != 0);
}

// --- Adding atoms

long GLChild::onCmdAddAtoms(FXObject*, FXSelector, void*) {
    FXDialogAddAtoms* dialog = new FXDialogAddAtoms(this);
    // While this is set, onUpdAddAtoms keeps the command disabled.
    doc.openDialogFlags.addAtoms = 1;
    for (FXTextField* field : dialog->fields) field->setText("0");
    if (appState != nullptr)
        for (const ElementRecord& element : appState->reference.elements)
            dialog->elements->appendItem(element.symbol.c_str());
    dialog->elements->setSortFunc(FXList::ascending);
    dialog->elements->sortItems();
    dialog->elements->showRows();
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    return 1;
}

long GLChild::onUpdAddAtoms(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.openDialogFlags.addAtoms == 0);
}

// --- Atom table editor

long GLChild::onCmdEditAtoms(FXObject*, FXSelector, void*) {
    FXDialogEditAtoms* dialog = new FXDialogEditAtoms(this);
    // The pointer is stored at once, but pickAtoms uses it only together with editAtomsMode, which
    // is set at the very end when the table is filled and shown.
    editAtomsDialog = dialog;
    for (FXTextField* field : dialog->fields) field->setText("0");
    // The rows must exist before row 0 can be made current below.
    dialog->fillRows(true);
    if (appState != nullptr)
        for (const ElementRecord& element : appState->reference.elements)
            dialog->elements->appendItem(element.symbol.c_str());
    dialog->elements->setSortFunc(FXList::ascending);
    dialog->elements->sortItems();
    dialog->elements->showRows();
    if (doc.atomCount > 0) {
        dialog->table->setCurrentItem(0, 0, FALSE);
        dialog->table->selectRow(0, FALSE);
        dialog->showRow(0);
        // Selects atom 0 to match the current row. The test keeps selectedCount equal to the
        // number of set flags: with atoms 2 and 5 selected the count goes from 2 to 3, but if atom
        // 0 is already selected it stays.
        if (doc.atomSelected[0] != 1) {
            doc.atomSelected[0] = 1;
            ++doc.selectedCount;
        }
    }
    rebuildScene();
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    doc.editAtomsMode = 1;
    return 1;
}

long GLChild::onUpdEditAtoms(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.editAtomsMode == 0);
}

// --- Measurement

void GLChild::servePlainText(const std::string& text) {
    // Only the text formats are offered, as this text is not atom data and must not enable Paste.
    const FXDragType types[2] = {stringType, textType};
    if (!acquireClipboard(types, 2)) return;
    doc.clipboardText = text;
    // onClipboardRequest sends what precedes the first zero. The text "1.54" is stored as 5
    // characters and served as 4; a zero inside the text would cut it short there.
    doc.clipboardText.push_back('\0');
    clipboardServed = true;
}

long GLChild::onCmdMeasure(FXObject*, FXSelector, void*) {
    measure.distanceState = 1;
    FXDialogCheckLattice* dialog = new FXDialogCheckLattice(this);
    measureDialog = dialog;
    // Measuring starts in distance mode with the other two off. These flags also mark the dialog
    // as active: onUpdMeasure disables the command while any of them is set.
    measure.distanceMode = true;
    measure.angleMode = measure.surfaceMode = false;
    doc.openDialogFlags.measurement[0] = 1;
    // FALSE suppresses the notification, so loading the stored setting does not run the check
    // box's command.
    dialog->torsionCheck->setCheck(measure.torsion, FALSE);
    // Clears atoms selected earlier, so measuring begins with no atom already marked.
    doc.selectNone();
    rebuildScene();
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    return 1;
}

long GLChild::onUpdMeasure(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && !measure.anyMode());
}
