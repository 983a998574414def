// The editing commands of one document window: selection, deletion, the
// atom clipboard, tags, picks, bonds and the selection and geometry dialogs.
#pragma once
#include <fx.h>
#include <fx3d.h>

#include "document/gui/feature_target.h"
#include "document/gui/menu_table.h"
#include "editing/measurement.h"

class EditAtomsDialog;
class MeasureDialog;

class EditingTarget : public FeatureTarget {
    FXDECLARE_ABSTRACT(EditingTarget)
public:
    explicit EditingTarget(DocumentWindow& owner) : FeatureTarget(owner) {}

    // The menus of the feature, in the order of the menu bar.
    static const MenuTable& menus();

    long onCmdSelectAll(FX::FXObject*, FX::FXSelector, void*);
    long onUpdSelectAll(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSelectNone(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSelectInvert(FX::FXObject*, FX::FXSelector, void*);
    long onCmdDeleteAll(FX::FXObject*, FX::FXSelector, void*);
    long onUpdDeleteAll(FX::FXObject*, FX::FXSelector, void*);
    long onCmdDeleteSelected(FX::FXObject*, FX::FXSelector, void*);
    long onUpdSelectionPresent(FX::FXObject*, FX::FXSelector, void*);
    long onCmdShowSelectedOnly(FX::FXObject*, FX::FXSelector, void*);
    long onUpdShowSelectedOnly(FX::FXObject*, FX::FXSelector, void*);
    long onCmdShowAll(FX::FXObject*, FX::FXSelector, void*);
    long onUpdShowAll(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCopy(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCut(FX::FXObject*, FX::FXSelector, void*);
    long onUpdCopy(FX::FXObject*, FX::FXSelector, void*);
    long onCmdPaste(FX::FXObject*, FX::FXSelector, void*);
    long onUpdPaste(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCreateTag(FX::FXObject*, FX::FXSelector, void*);
    long onUpdCreateTag(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSelectByTag(FX::FXObject*, FX::FXSelector, void*);
    long onUpdTagsPresent(FX::FXObject*, FX::FXSelector, void*);
    long onCmdDeselectByTag(FX::FXObject*, FX::FXSelector, void*);
    long onUpdDeselectByTag(FX::FXObject*, FX::FXSelector, void*);
    long onCmdDeleteTag(FX::FXObject*, FX::FXSelector, void*);
    long onViewerSelected(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAddBonds(FX::FXObject*, FX::FXSelector, void*);
    long onUpdAddBonds(FX::FXObject*, FX::FXSelector, void*);
    long onCmdRemoveBonds(FX::FXObject*, FX::FXSelector, void*);
    long onUpdRemoveBonds(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSelectType(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSelectPlane(FX::FXObject*, FX::FXSelector, void*);
    long onUpdSelectPlane(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCopyAtoms(FX::FXObject*, FX::FXSelector, void*);
    long onCmdMoveAtoms(FX::FXObject*, FX::FXSelector, void*);
    long onUpdMoveAtoms(FX::FXObject*, FX::FXSelector, void*);
    long onCmdScaleAtoms(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSetType(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSelectRegion(FX::FXObject*, FX::FXSelector, void*);
    long onUpdSelectRegion(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAtomProperties(FX::FXObject*, FX::FXSelector, void*);
    long onUpdAtomProperties(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAddAtoms(FX::FXObject*, FX::FXSelector, void*);
    long onUpdAddAtoms(FX::FXObject*, FX::FXSelector, void*);
    long onCmdEditAtoms(FX::FXObject*, FX::FXSelector, void*);
    long onUpdEditAtoms(FX::FXObject*, FX::FXSelector, void*);
    long onCmdMeasure(FX::FXObject*, FX::FXSelector, void*);
    long onUpdMeasure(FX::FXObject*, FX::FXSelector, void*);

    // Removes the selected atoms (all of them through Delete all) and
    // returns the number removed; takes an undo snapshot unless an editing
    // dialog has taken one. Callers rebuild the scene.
    int deleteSelectedAtoms();
    // One pick of the viewer (a ScenePick): a bond half or an atom.
    void pickAtoms(FX::FXGLObject* object);
    // Measures the surface distance of a picked atom while that tab is on;
    // never takes the pick (false), so the dialogs after it still get it.
    bool measureSurfaceDistance(int atom);

    EditAtomsDialog* editAtomsDialog = nullptr;      // read only while doc.editAtomsMode is set
    MeasureDialog* measureDialog = nullptr;  // read only while a measurement mode is on
    MeasureState measure;                    // the measurement dialog's modes and results
};
