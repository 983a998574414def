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

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "formats/document_format.h"
#include "formats/replaced_file.h"

namespace {

// An open file read front to back: small items through a buffer, large
// ones (the arrays) straight into their places.
class FileSource : public DocumentSource {
public:
    explicit FileSource(const std::string& path) {
        fd_ = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
        size_ = fd_ >= 0 ? size_t(info.st_size) : 0;
    }
    ~FileSource() override {
        if (fd_ >= 0) ::close(fd_);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    size_t size() const override { return size_; }

    bool read(void* to, size_t n) override {
        auto* out = static_cast<uint8_t*>(to);
        const size_t buffered = std::min(n, end_ - next_);
        std::memcpy(out, buffer_.data() + next_, buffered);
        next_ += buffered;
        out += buffered;
        n -= buffered;
        if (n >= buffer_.size()) return readFully(out, n);
        if (n == 0) return true;
        const ssize_t got = readSome(buffer_.data(), buffer_.size());
        if (got < ssize_t(n)) return false;
        std::memcpy(out, buffer_.data(), n);
        next_ = n;
        end_ = size_t(got);
        return true;
    }
    bool skip(size_t n) override {
        const size_t buffered = std::min(n, end_ - next_);
        next_ += buffered;
        n -= buffered;
        return n == 0 || ::lseek(fd_, off_t(n), SEEK_CUR) >= 0;
    }

private:
    ssize_t readSome(uint8_t* to, size_t n) {
        for (;;) {
            const ssize_t got = ::read(fd_, to, n);
            if (got >= 0 || errno != EINTR) return got;
        }
    }
    bool readFully(uint8_t* to, size_t n) {
        while (n > 0) {
            const ssize_t got = readSome(to, n);
            if (got <= 0) return false;
            to += got;
            n -= size_t(got);
        }
        return true;
    }

    int fd_ = -1;
    size_t size_ = 0;
    std::array<uint8_t, 65536> buffer_{};
    size_t next_ = 0, end_ = 0;
};

}  // namespace

DocumentReadResult readDocumentFile(const std::string& path, DocumentData& doc, DocumentView& view) {
    FileSource source(path);
    if (!source.isOpen()) return {DocumentReadStatus::CannotOpen, "Can't open file " + path};
    return loadDocumentFrom(source, doc, view);
}

bool writeDocumentFile(const std::string& path, const DocumentData& doc, const DocumentView& view, bool durable) {
    return writeReplacing(path, durable, [&](const std::string& tempPath) {
        FX::FXFileStream stream;
        // Large blocks: a large structure is written in few calls.
        if (!stream.open(FX::FXString(tempPath.c_str()), FX::FXStreamSave, 1 << 20)) return false;
        storeDocument(stream, doc, view);
        bool ok = stream.status() == FX::FXStreamOK;
        ok = stream.close() && ok;
        return ok && stream.status() == FX::FXStreamOK;
    });
}
