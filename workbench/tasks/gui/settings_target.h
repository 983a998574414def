// The settings commands of one document window: interaction, box and
// atom-group settings (Ewald sum, charge equilibration, boundaries and walls,
// analysis volumes, shock waves, the applied force, fixed atoms and
// centring).
#pragma once
#include <fx.h>

#include "document/gui/feature_target.h"

class SetVolumeDialog;
class ShockWavesDialog;
class AtomFreqDialog;

class SettingsTarget : public FeatureTarget {
    FXDECLARE_ABSTRACT(SettingsTarget)
public:
    explicit SettingsTarget(DocumentWindow& owner) : FeatureTarget(owner) {}
    ~SettingsTarget() override { destroySettingsWindows(); }

    long onCmdEwaldSum(FX::FXObject*, FX::FXSelector, void*);
    long onCmdQEq(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBoundaryConditions(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSetVolumes(FX::FXObject*, FX::FXSelector, void*);
    long onUpdSetVolumes(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSelectVolumes(FX::FXObject*, FX::FXSelector, void*);
    long onUpdSelectVolumes(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAtomVelocities(FX::FXObject*, FX::FXSelector, void*);
    long onUpdAtomVelocities(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAtomForce(FX::FXObject*, FX::FXSelector, void*);
    long onUpdAtomForce(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAddFixedAtoms(FX::FXObject*, FX::FXSelector, void*);
    long onUpdAddFixedAtoms(FX::FXObject*, FX::FXSelector, void*);
    long onCmdUnfixAtoms(FX::FXObject*, FX::FXSelector, void*);
    long onUpdUnfixAtoms(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSelectFixedAtoms(FX::FXObject*, FX::FXSelector, void*);
    long onUpdSelectFixedAtoms(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCentreAtoms(FX::FXObject*, FX::FXSelector, void*);
    long onUpdCentreAtoms(FX::FXObject*, FX::FXSelector, void*);

    // A pick while the force dialog is open goes to it; false otherwise.
    bool pickForAtomForce(int atom);
    // The window is going: its modeless settings dialogs go with it.
    void destroySettingsWindows();

    SetVolumeDialog* volumeDialog = nullptr;        // the latest volume dialog
    ShockWavesDialog* shockWavesDialog = nullptr;   // the latest shock-wave dialog
    AtomFreqDialog* atomForceDialog = nullptr;      // the latest force dialog
};
