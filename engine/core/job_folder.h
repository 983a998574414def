// The job folder of an engine process (its working directory): one engine
// at a time works in it, a new run starts without the signals of an earlier
// one, and room is kept for the last message on a full disk.
#pragma once

#include <string>

namespace zuro {

// The file whose lock marks the folder as taken. It also holds the kept room.
inline constexpr const char* JOB_LOCK_FILE = "zuro.lock";

// Takes the working directory for this process: locks JOB_LOCK_FILE (the
// system drops the lock when the process ends, however it ends), keeps a
// little room in it and removes the "error.txt" and the "abort.txt" of an
// earlier run (a stop request made since this process started is kept).
// Returns an empty text, or the message why the folder can't be taken; then
// nothing in the folder has been touched.
std::string TAKE_JOB_FOLDER();

// Gives the kept room back to the file system: the message and the end line
// of a stop, or the end of the engine. Does nothing when none is kept.
void RELEASE_KEPT_ROOM();

}  // namespace zuro
