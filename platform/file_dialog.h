// The modal file dialog, reached through one seam so that tests can choose a
// file. The window layer installs the toolkit's dialog as the default.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct FileDialogRequest {
    std::string title;
    int width = 500;
    int height = 300;
    std::string patterns;  // pattern list, one "Name (pattern)" per line
    int currentPattern = 0;
    std::string fileName;  // the text of the file-name field at start
    std::string folder;    // the folder shown first
};

struct FileDialogAnswer {
    bool accepted = false;  // false: cancelled
    std::string path;
    std::string folder;     // the folder the dialog ended in
    int pattern = 0;        // the pattern chosen last
    std::vector<std::string> paths;  // every chosen file (OpenMultiple), in the dialog's order
};

// Open: an existing file must be chosen. Save: any name will do.
// OpenMultiple: one or more existing files.
enum class FileDialogMode { Open, Save, OpenMultiple };

FileDialogAnswer runFileDialog(const FileDialogRequest& request, FileDialogMode mode);

using FileDialogHandler = std::function<FileDialogAnswer(const FileDialogRequest& request, FileDialogMode mode)>;

// A handler set here takes precedence over the default (tests); an empty
// function removes it.
void setFileDialogHandler(FileDialogHandler handler);
// The toolkit's dialog of the window layer; an empty function removes it.
void setDefaultFileDialogHandler(FileDialogHandler handler);
