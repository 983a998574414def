// Opening a file or an address with the desktop's default application.
#pragma once
#include <functional>
#include <string>

// Hands the path to the desktop opener ("xdg-open") as one argument, never
// through a shell, and does not wait for it. Returns false when the opener
// could not be started or the file to open does not exist; `problem` then
// says why, in words for the user.
bool platformShellOpen(const std::string& path, std::string* problem = nullptr);

// "Can't open <path>: <problem>", the words a failed open is reported in.
std::string cannotOpenText(const std::string& path, const std::string& problem);

// Opens the file with the desktop's opener: 1 when it was handed over;
// 0 after an error box that says why it could not be.
int shellOpenOrReport(const std::string& path);

// The opener runs on after platformShellOpen has returned (it may wait for
// the viewer it starts). When it then ends with a failure (an exit status
// other than 0, or a signal), the handler hears of it with the path and why,
// in words for the user. It is called on the thread that waits for the
// opener, never after an empty function has removed it.
using OpenerFailureHandler = std::function<void(const std::string& path, const std::string& problem)>;
void setOpenerFailureHandler(OpenerFailureHandler handler);

// Tests replace the opener; an empty function restores the desktop opener.
using ShellOpenHandler = std::function<bool(const std::string& path)>;
void setShellOpenHandler(ShellOpenHandler handler);

// The program that opens paths (a name looked up on PATH); "xdg-open" unless
// changed.
void setShellOpenProgram(const std::string& program);
