// The program folder: where the running program file lies. Data files,
// templates and help pages are found there.
#pragma once
#include <string>

// The folder part of a program path, made absolute against `currentFolder`
// when it is relative: everything up to and including its last "/".
std::string programFolderFromPath(const std::string& programPath, const std::string& currentFolder);

// The folder of the running program's own file. The kernel's link to it is
// used when it can be read, so a program started through PATH (argument 0
// without a folder) still finds its folder; otherwise argument 0 is used.
std::string runningProgramFolder(const char* argument0);

