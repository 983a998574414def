// The modal file dialog, reached through one seam so that tests can choose a
// file. The window layer installs the toolkit's dialog as the default.
#pragma once
#include <functional>
#include <string>

struct FileDialogRequest {
    std::string title = "Open file";
    std::string patterns;      // one pattern per line, e.g. "Tavrel Files (*.tvr)"
    int patternIndex = 0;      // the pattern shown first
    std::string folder;        // the folder shown first
    std::string fileName;      // the text of the file-name field at start
    bool save = false;         // a file that does not exist yet may be chosen
};

struct FileDialogResult {
    bool accepted = false;     // false: the user cancelled
    std::string path;          // the chosen file
    std::string folder;        // the dialog's folder when it closed
    int patternIndex = 0;      // the dialog's pattern when it closed
};

FileDialogResult runFileDialog(const FileDialogRequest& request);

using FileDialogHandler = std::function<FileDialogResult(const FileDialogRequest& request)>;

// A handler set here takes precedence over the default (tests); an empty
// function removes it.
void setFileDialogHandler(FileDialogHandler handler);
// The toolkit's dialog of the window layer; an empty function removes it.
void setDefaultFileDialogHandler(FileDialogHandler handler);
