// The document format bound to files.
#include <cstdarg>
#include <fxver.h>
#include <fxdefs.h>
#include <FXHash.h>
#include <FXStream.h>
#include <FXString.h>
#include <FXIO.h>
#include <FXFile.h>
#include <FXFileStream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "formats/document_format.h"

namespace {

// The file a save replaces: the target of a symbolic link rather than the
// link itself.
std::string resolvedTarget(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
        if (!ec) return target.string();
    }
    return path;
}

// Permissions for the saved file: those of the file it replaces, else what a
// newly created file would get.
mode_t permissionsFor(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

DocumentReadResult readDocumentFile(const std::string& path, DocumentData& doc, DocumentView& view) {
    FX::FXFileStream stream;
    if (path.empty() || !stream.open(FX::FXString(path.c_str()), FX::FXStreamLoad, 8192))
        return {DocumentReadStatus::CannotOpen, "Can't open file " + path};
    DocumentReadResult result = loadDocument(stream, doc, view);
    stream.close();
    return result;
}

bool writeDocumentFile(const std::string& path, const DocumentData& doc, const DocumentView& view) {
    if (path.empty()) return false;
    const std::string target = resolvedTarget(path);
    std::vector<char> temp(target.begin(), target.end());
    const std::string suffix = ".XXXXXX";
    temp.insert(temp.end(), suffix.begin(), suffix.end());
    temp.push_back('\0');
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    const std::string tempPath = temp.data();
    bool ok = ::fchmod(fd, permissionsFor(target)) == 0;
    ::close(fd);

    if (ok) {
        FX::FXFileStream stream;
        ok = stream.open(FX::FXString(tempPath.c_str()), FX::FXStreamSave, 8192);
        if (ok) {
            storeDocument(stream, doc, view);
            ok = stream.status() == FX::FXStreamOK;
            ok = stream.close() && ok;
            ok = ok && stream.status() == FX::FXStreamOK;
        }
    }
    if (ok) {
        // On disk before it replaces the old file.
        int sync = ::open(tempPath.c_str(), O_RDONLY);
        ok = sync >= 0 && ::fsync(sync) == 0;
        if (sync >= 0) ::close(sync);
    }
    ok = ok && std::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) std::remove(tempPath.c_str());
    return ok;
}
