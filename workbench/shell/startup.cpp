#include "shell/startup.h"

#include <ostream>

#include "document/app_globals.h"

void storeCommandLine(AppGlobals& globals, int argc, char** argv, std::ostream& diagnostics) {
    int count = argc > 1 ? argc - 1 : 0;
    if (count > MAX_ARGUMENTS) {
        diagnostics << "Only the first " << MAX_ARGUMENTS << " documents of the command line are opened."
                    << std::endl;
        count = MAX_ARGUMENTS;
    }
    globals.argumentCount = count;
    for (int i = 0; i < count; ++i) globals.commandLine[size_t(i)] = argv[i + 1];
}

void setStartFolders(AppGlobals& globals, const std::string& programFolder) {
    globals.programFolder = programFolder;
    globals.imageFolder = programFolder;
    globals.importFolder = programFolder;
    globals.documentFolder = programFolder + "Template";
    globals.imageFilterIndex = 0;
    globals.importFilterIndex = 0;
    globals.resultFilterIndex = 0;
}
