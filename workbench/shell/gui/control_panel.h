// The two tabs of the main window's right-hand panel: the control panel
// (view angles, colours and settings of the active viewer; display style,
// sizes, CPK view and sphere quality of the active document) and the
// animation panel. Every control sends its message to the MDI client, so it
// reaches the active document window or its viewer, and takes its state back
// from their update handlers.
#pragma once
#include <fx.h>

// Fills the "Control panel" tab; returns the sphere-quality slider.
FX::FXSlider* buildControlPanel(FX::FXComposite* tab, FX::FXObject* documents);

// Fills the "Animation" tab and records its widgets in the program-wide
// object (when there is one).
void buildAnimationPanel(FX::FXComposite* tab, FX::FXObject* documents);
