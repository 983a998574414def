// The workbench's entry: reference data first (without it nothing can be
// shown), then the toolkit, the main window and the event loop.
#include <fx.h>

#include <clocale>
#include <iostream>

#include "shell/gui/app_state.h"
#include "platform/program_folder.h"
#include "shell/gui/gl_view_window.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    FX::FXApp application("Tavrel", "Ormikon");

    // Lives as long as the program.
    appState = new AppState();
    storeCommandLine(appState->session, argc, argv, std::cerr);
    setStartFolders(appState->session, runningProgramFolder(argc > 0 ? argv[0] : nullptr));

    // Without its data the program cannot show a structure: say so and end
    // before any window exists. This is a failure, so the status says so too.
    if (!loadReferenceDataOrReport(appState->reference, appState->session.programFolder, std::cout)) return 1;

    application.init(argc, argv);
    // Numbers are read and written the same way whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    new GLViewWindow(&application);
    application.create();
    return application.run();
}
