// The two tabs of the main window's right-hand panel: the control panel
// (view angles, colours and settings of the active viewer; display style,
// sizes, CPK view and sphere quality of the active document) and the
// animation panel. Every control sends its message to the MDI client, so it
// reaches the active document window or its viewer, and takes its state back
// from their update handlers.
#pragma once
#include <fx.h>

#include <string>

#include "platform/gui/dialog_support.h"

// A field of the viewer's angles or zoom: the viewer's long numbers are
// shown rounded to what the field can show (whole degrees for the angles),
// so the user sees the head of the number, never its tail, and never "-0".
// The user types any number of the rule (fractions of degrees too).
class ViewNumberField : public NumberEntryField {
    FXDECLARE(ViewNumberField)
protected:
    ViewNumberField() = default;

public:
    ViewNumberField(FX::FXComposite* parent, FX::FXint columns, FX::FXObject* target, FX::FXSelector selector,
                    FX::FXuint options, const std::string& label, NumberRule rule, bool wholeNumbers);
    long onCmdSetRealValue(FX::FXObject*, FX::FXSelector, void*);

private:
    bool wholeNumbers_ = false;
};

// The rows of the display-style radio buttons. A click marks one style
// only, also while no document answers the buttons, and is handed on to the
// documents, whose update handlers mark the style of the active one.
class StyleRows : public FX::FXMatrix {
    FXDECLARE(StyleRows)
protected:
    StyleRows() = default;

public:
    StyleRows(FX::FXComposite* parent, FX::FXObject* documents);
    long onCmdStyle(FX::FXObject*, FX::FXSelector, void*);
    long onUpdStyle(FX::FXObject*, FX::FXSelector, void*);

private:
    FX::FXObject* documents_ = nullptr;
};

// Fills the "Control panel" tab; returns the sphere-quality slider.
FX::FXSlider* buildControlPanel(FX::FXComposite* tab, FX::FXObject* documents);

// Fills the "Animation" tab and records its widgets in the program-wide
// object (when there is one).
void buildAnimationPanel(FX::FXComposite* tab, FX::FXObject* documents);
