// The program-wide object of the windows: the main window and its widgets
// that documents update, the document being animated and whether an engine
// job runs, beside the reference data and the session settings it owns for
// the windows to pass on. Created once at start-up before any window and
// reached through `appState`; core code never sees it.
#pragma once
#include <cstdint>
#include <string>

#include "document/reference_data.h"
#include "document/gui/app_state.h"
#include "document/session_settings.h"

namespace FX {
class FXList;
class FXRecentFiles;
class FXTextField;
class FXCheckButton;
}  // namespace FX
class GLViewWindow;
class DocumentWindow;

// The animation panel's widgets (owned by the main window).
struct AnimationWidgets {
    FX::FXList* frameList = nullptr;
    FX::FXTextField* delayField = nullptr;
    FX::FXCheckButton* makeMpegCheck = nullptr;
    FX::FXCheckButton* createAviCheck = nullptr;
    FX::FXCheckButton* showTempCheck = nullptr;
    FX::FXCheckButton* invertColorsCheck = nullptr;
    FX::FXTextField* minTemperatureField = nullptr;
    FX::FXTextField* maxTemperatureField = nullptr;
};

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

// Opens a page of the folder "help" of the program folder.
void openHelpPage(const std::string& page);
