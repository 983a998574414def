// The program-wide object of the shell: the main window and its widgets
// that documents update, beside the reference data and the session settings
// it owns and hands to each document window it makes. Created once at
// start-up before any window and reached through `appState`; the features
// never see it: they take what they need from their DocumentWindow.
#pragma once
#include <string>

#include "document/reference_data.h"
#include "document/session_settings.h"
#include "results/gui/animation_panel.h"

namespace FX {
class FXRecentFiles;
class FXTextField;
}  // namespace FX
class GLViewWindow;

class AppState {
public:
    ReferenceData reference;
    SessionSettings session;

    GLViewWindow* mainWindow = nullptr;
    // The main window's list of recent files, which documents add to as they
    // are opened and saved; null without a main window.
    FX::FXRecentFiles* recentFiles = nullptr;
    AnimationWidgets animationWidgets;
    FX::FXTextField* atomCountField = nullptr;
    FX::FXTextField* selectedCountField = nullptr;
};

// The one program-wide object; null until the program's entry creates it.
extern AppState* appState;

// The reference data and session settings of the program-wide object, or
// null before it exists (documents and commands then work without them).
const ReferenceData* appReferenceData();
SessionSettings* appSessionSettings();
