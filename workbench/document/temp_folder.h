// A private folder under the system's temporary folder, made with mkdtemp and
// removed with everything in it when its owner goes.
#pragma once
#include <string>

class TempFolder {
public:
    TempFolder();  // creates the folder; path() is empty when that failed
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};
