// The start-up steps that come before the toolkit: the command line and the
// program-wide folders.
#pragma once
#include <iosfwd>
#include <string>

struct SessionSettings;

// Copies the arguments after the program path into the argument store, in
// order, with their count. The store holds MAX_ARGUMENTS; further arguments
// are reported on `diagnostics` and not opened.
void storeCommandLine(SessionSettings& session, int argc, char** argv, std::ostream& diagnostics);

// The program folder and the folders and filters every file dialog starts
// with: images and imports in the program folder, documents in its
// "Template" folder, every filter the first.
void setStartFolders(SessionSettings& session, const std::string& programFolder);
