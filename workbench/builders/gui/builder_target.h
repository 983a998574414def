// The builder commands of one document window and what the builder dialogs
// keep in it.
#pragma once
#include <fx.h>

#include <vector>

#include "document/gui/feature_target.h"
#include "document/gui/menu_table.h"

class AddAtomsToSurface;

class BuilderTarget : public FeatureTarget {
    FXDECLARE_ABSTRACT(BuilderTarget)
public:
    explicit BuilderTarget(DocumentWindow& owner) : FeatureTarget(owner) {}

    // The menus of the feature, in the order of the menu bar.
    static const MenuTable& menus();

    long onCmdBuildCrystal(FX::FXObject*, FX::FXSelector, void*);
    long onUpdBuildCrystal(FX::FXObject*, FX::FXSelector, void*);
    long onCmdRebuildUnitCell(FX::FXObject*, FX::FXSelector, void*);
    long onUpdRebuildUnitCell(FX::FXObject*, FX::FXSelector, void*);
    long onCmdMakeUnitCell(FX::FXObject*, FX::FXSelector, void*);
    long onUpdMakeUnitCell(FX::FXObject*, FX::FXSelector, void*);
    long onCmdLatticeProperties(FX::FXObject*, FX::FXSelector, void*);
    long onUpdLatticeProperties(FX::FXObject*, FX::FXSelector, void*);
    long onCmdRedefineLattice(FX::FXObject*, FX::FXSelector, void*);
    long onUpdRedefineLattice(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCleaveSurface(FX::FXObject*, FX::FXSelector, void*);
    long onUpdCleaveSurface(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAddAtomToSurface(FX::FXObject*, FX::FXSelector, void*);
    long onUpdAddAtomToSurface(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSurfaceSuperCell(FX::FXObject*, FX::FXSelector, void*);
    long onUpdSurfaceSuperCell(FX::FXObject*, FX::FXSelector, void*);
    long onCmdShowSurfaceParameters(FX::FXObject*, FX::FXSelector, void*);
    long onUpdShowSurfaceParameters(FX::FXObject*, FX::FXSelector, void*);
    long onCmdEnumerateCsl(FX::FXObject*, FX::FXSelector, void*);
    long onUpdEnumerateCsl(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBuildBicrystal(FX::FXObject*, FX::FXSelector, void*);
    long onUpdBuildBicrystal(FX::FXObject*, FX::FXSelector, void*);

    // A pick while the add-atoms-to-surface dialog is open: the picked atom
    // becomes the one that dialog moves. False when that dialog is not open.
    bool pickSurfaceAtom(int atom);
    AddAtomsToSurface* addAtomsToSurfaceDialog = nullptr;  // read only while its pick mode is on
    int surfaceMarkerAtom = -1;  // 0-based atom the add-atoms-to-surface dialog moves; -1 before any

    // The builder dialogs of this window that still exist. Hidden ones are
    // deleted when the next one is made, the rest with the window, so a dialog
    // never outlives the document it works on.
    struct BuilderDialogs {
        std::vector<FX::FXTopWindow*> windows;
        BuilderDialogs() = default;
        BuilderDialogs(const BuilderDialogs&) = delete;
        BuilderDialogs& operator=(const BuilderDialogs&) = delete;
        ~BuilderDialogs() {
            for (FX::FXTopWindow* window : windows) delete window;
        }
    } builderDialogs;
    // Keeps a new builder dialog, deleting the hidden ones first.
    void keepBuilderDialog(FX::FXTopWindow* dialog);
    // Whether a builder dialog of this window still exists.
    bool hasBuilderDialog(const FX::FXTopWindow* dialog) const;
};
