/*
 * Reads a file through a second stream whose read callback counts bytes and asks the progress
 * whether to go on. The constructor opens and measures the inner file, then hands the address of
 * reads_ to fopencookie as the cookie. Once stopped is set, readReporting returns -1 before it
 * touches the inner file. Closing the outer stream closes the inner one through closeInner.
 */
#include "document/work_progress.h"

#include <sys/types.h>

namespace {

constexpr int64_t REPORT_EVERY_BYTES = int64_t(1) << 20;

ssize_t readReporting(void* cookie, char* buffer, size_t size) {
    auto* reads = static_cast<ReportingFile::Reads*>(cookie);
    if (reads->stopped) return -1;
    const size_t got = std::fread(buffer, 1, size, reads->file);
    if (got == 0 && std::ferror(reads->file)) return -1;
    reads->done += int64_t(got);
    if (reads->done >= reads->nextReport) {
        // Counting on from done gives a single report for a read that crosses several marks.
        reads->nextReport = reads->done + REPORT_EVERY_BYTES;
        reads->stopped = !reads->progress->report(reads->done, reads->size);
        if (reads->stopped) return -1;
    }
    return ssize_t(got);
}

int closeInner(void* cookie) {
    auto* reads = static_cast<ReportingFile::Reads*>(cookie);
    const int result = std::fclose(reads->file);
    reads->file = nullptr;
    return result;
}

}  // namespace

ReportingFile::ReportingFile(const std::string& path, WorkProgress* progress) {
    std::FILE* inner = std::fopen(path.c_str(), "r");
    if (inner == nullptr || progress == nullptr) {
        file_ = inner;
        return;
    }
    if (std::fseek(inner, 0, SEEK_END) == 0) reads_.size = std::ftell(inner);
    std::rewind(inner);
    reads_.file = inner;
    reads_.progress = progress;
    reads_.nextReport = REPORT_EVERY_BYTES;
    cookie_io_functions_t io{readReporting, nullptr, nullptr, closeInner};
    // The stream holds the address of reads_, so this object must stay in place until file_ is
    // closed.
    file_ = fopencookie(&reads_, "r", io);
    if (file_ == nullptr) {
        std::fclose(inner);
        reads_.file = nullptr;
    }
}

ReportingFile::~ReportingFile() {
    if (file_ != nullptr) std::fclose(file_);
}
