#include "formats/start_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool isFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::string documentFolderOf(const DocumentData& doc) {
    if (doc.documentPath.empty()) return {};
    return fs::path(doc.documentPath).parent_path().string();
}

bool isProgramFolder(const std::string& folder, const SessionSettings& session) {
    std::error_code ec;
    return !session.programFolder.empty() && fs::equivalent(folder, session.programFolder, ec);
}

// The first of the folders that exists and is neither the program folder
// nor a template folder; home when none is.
std::string firstUsable(const SessionSettings& session, std::initializer_list<std::string> folders) {
    for (const std::string& folder : folders)
        if (isFolder(folder) && !isProgramFolder(folder, session) && !insideTemplateFolder(folder, session))
            return folder;
    return homeFolder();
}

}  // namespace

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* account = getpwuid(getuid()); account != nullptr && account->pw_dir != nullptr)
        return account->pw_dir;
    return "/";
}

bool insideTemplateFolder(const std::string& path, const SessionSettings& session) {
    if (session.programFolder.empty()) return false;
    return path.find(session.programFolder + "Template") != std::string::npos;
}

std::string saveAsStartFolder(const DocumentData& doc, const SessionSettings& session) {
    return firstUsable(session, {documentFolderOf(doc), session.documentFolder});
}

namespace {

// A folder that holds a job (its script) or a document is another
// document's: a new folder goes beside it, where one can be made.
bool holdsJobOrDocument(const std::string& folder) {
    std::error_code ec;
    if (fs::exists(fs::path(folder) / "lat.txt", ec)) return true;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".tvr") return true;
    return false;
}

}  // namespace

std::string newJobFolder(const SessionSettings& session, const std::string& documentTitle) {
    std::error_code ec;
    std::string last = session.documentFolder;
    if (isFolder(last) && holdsJobOrDocument(last)) {
        const std::string parent = fs::path(last).parent_path().string();
        if (access(parent.c_str(), W_OK) == 0) last = parent;
    }
    const fs::path base = firstUsable(session, {last});
    std::string name;
    for (char c : documentTitle) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.';
        name += plain ? c : '_';
    }
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) name = "job";
    fs::path folder = base / name;
    for (int k = 2; k < 100000 && fs::exists(folder, ec); ++k) folder = base / (name + "-" + std::to_string(k));
    return folder.string();
}

std::string frameStartFolder(const DocumentData& doc, const SessionSettings& session) {
    const std::string folder = documentFolderOf(doc);
    const std::string frames = folder.empty() ? std::string() : (fs::path(folder) / "pdb_v").string();
    return firstUsable(session, {frames, session.frameFolder, folder});
}

std::string exportStartFolder(const DocumentData& doc, const SessionSettings& session) {
    return firstUsable(session, {documentFolderOf(doc), session.exportFolder});
}

std::string importStartFolder(const SessionSettings& session) {
    return firstUsable(session, {session.importFolder, session.documentFolder});
}

std::string graphExportStartFolder(const DocumentData& doc, const SessionSettings& session) {
    return firstUsable(session, {documentFolderOf(doc), session.importFolder, session.documentFolder});
}
