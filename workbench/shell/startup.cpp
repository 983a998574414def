/*
 * Fills the session settings at program start, from the command line and the program's own folder.
 */
#include "shell/startup.h"

#include <ostream>

#include "document/session_settings.h"

void storeCommandLine(SessionSettings& session, int argc, char** argv, std::ostream& diagnostics) {
    // The program's own name is not counted: argc 4 gives 3, and argc 0 or 1 gives 0.
    int count = argc > 1 ? argc - 1 : 0;
    if (count > MAX_ARGUMENTS) {
        diagnostics << "Only the first " << MAX_ARGUMENTS << " documents of the command line are opened."
                    << std::endl;
        count = MAX_ARGUMENTS;
    }
    session.argumentCount = count;
    for (int i = 0; i < count; ++i) session.commandLine[size_t(i)] = argv[i + 1];
}

void setStartFolders(SessionSettings& session, const std::string& programFolder) {
    session.programFolder = programFolder;
    session.imageFolder = programFolder;
    session.importFolder = programFolder;
    // Joined without a separator, so programFolder has to end in one.
    session.documentFolder = programFolder + "Template";
    session.imageFilterIndex = 0;
    session.importFilterIndex = 0;
    session.resultFilterIndex = 0;
}
