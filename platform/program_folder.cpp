/*
 * Finds the folder of the running program by cutting its path after the last slash.
 * runningProgramFolder prefers the link under /proc; if that gives no absolute path, it takes
 * argument 0, joined to the current folder when relative.
 */
#include "platform/program_folder.h"

#include <unistd.h>

#include <cerrno>

#include <vector>

namespace {

std::string currentFolder() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string readOwnExecutable() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        // readlink cuts a long path without an error and adds no terminator, so a completely
        // filled buffer is tried again at twice the size.
        if (size_t(n) < buffer.size()) return std::string(buffer.data(), size_t(n));
        if (buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

// For example, "bin/app" against "/opt" becomes "/opt/bin/app" and gives "/opt/bin/".
std::string programFolderFromPath(const std::string& programPath, const std::string& folder) {
    std::string absolute = programPath;
    if (!absolute.empty() && absolute[0] != '/') {
        std::string base = folder;
        if (!base.empty() && base.back() != '/') base += '/';
        absolute = base + absolute;
    }
    size_t slash = absolute.rfind('/');
    if (slash == std::string::npos) return absolute;
    return absolute.substr(0, slash + 1);
}

std::string runningProgramFolder(const char* argument0) {
    std::string own = readOwnExecutable();
    if (!own.empty() && own[0] == '/') return programFolderFromPath(own, "/");
    return programFolderFromPath(argument0 != nullptr ? argument0 : "", currentFolder());
}
