// Names of the files a script makes the engine read, write or delete.
#pragma once

#include <string>

namespace zuro {

// A name that stays a file of the job folder: 1 to 29 letters, digits, "_",
// "-" and "."; not "." or "..".
bool IS_PLAIN_FILE_NAME(const std::string& name);
// One of the files the engine itself reads or writes in the job folder (in
// any letter case).
bool IS_ENGINE_FILE(const std::string& name);

// A file a command writes, rewrites or deletes because the script named it:
// anything but a plain name that is no file of the engine is refused through
// ERR_MSG ("written" or "deleted" says which). `own` is the file the command
// writes when no name is given; naming it is allowed. A name to be written
// may not be a file the script reads as a table, a selection or a shock
// group's file (SCRIPT_READ_FILES), and is kept in SCRIPT_WRITTEN_FILES.
void CHECK_SCRIPT_FILE_NAME(const std::string& name, const char* action, const char* own = nullptr);

// Opens an existing input file by its exact name or, when that is missing,
// the path whose every missing folder and file name is the one entry of its
// folder that matches ignoring letter case.
std::string RESOLVE_INPUT_NAME(const std::string& name);

// Name of a volume's result file with the digit (2..5) inserted before the
// first "." or appended; digit 0 gives the name itself.
std::string VOLUME_FILE_NAME(const std::string& volumeName, int digit);
// The digits of every result file a volume may have: stress (0, the name
// itself), temperature, distribution, mean-square displacement, conductivity.
inline constexpr int VOLUME_FILE_DIGITS[] = {0, 2, 3, 4, 5};
// Stops the engine unless the volume name can name its result files: 1 to 29
// letters, digits, "_", "-" and ".", not "." or "..", and none of its files
// one that the engine uses itself.
void CHECK_VOLUME_NAME(const std::string& name);
// Stops the engine when a result file of the volume `name` would be one of
// volumes 1..earlier as well, or a file the script has written: one of the
// two would be lost. Also when it would be a file the script reads
// (SCRIPT_READ_FILES, the shock groups' files): the run would write over
// it, and the next run of the job read the result instead.
void CHECK_VOLUME_FILES(const std::string& name, int earlier);
// Whether reading `path` (as a script names it: a plain name or a path)
// reaches the file `name` of the job folder, letter case aside (an input
// found by another case is shadowed by a file of the exact name).
bool READS_JOB_FILE(const std::string& path, const std::string& name);

// The path of an input file the script names (found as RESOLVE_INPUT_NAME
// finds it). A name that is there but no regular file (a folder, a device, a
// pipe) is refused through ERR_MSG, since reading it may never end; a missing
// file is left to the caller's own message.
std::string INPUT_FILE_PATH(const std::string& name);

}  // namespace zuro
