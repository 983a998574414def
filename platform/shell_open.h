// Opening a file or an address with the desktop's default application.
#pragma once
#include <functional>
#include <string>

// Hands the path to the desktop opener ("xdg-open") as one argument, never
// through a shell, and does not wait for it. Returns false when the opener
// could not be started or the file to open does not exist; `problem` then
// says why, in words for the user.
bool platformShellOpen(const std::string& path, std::string* problem = nullptr);

// Tests replace the opener; an empty function restores the desktop opener.
using ShellOpenHandler = std::function<bool(const std::string& path)>;
void setShellOpenHandler(ShellOpenHandler handler);

// The program that opens paths (a name looked up on PATH); "xdg-open" unless
// changed.
void setShellOpenProgram(const std::string& program);
