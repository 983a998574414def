// How a long piece of work on a document (bonds of a large structure, an
// analysis over many frames) tells how far it is, and learns that the user
// wants it stopped. The work asks every so many items; the window's side
// shows the progress and a Cancel button, tests count or stop.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

class WorkProgress {
public:
    virtual ~WorkProgress() = default;
    // `done` of `total` items are done; false asks the work to stop, leaving
    // the document as it was before it began.
    virtual bool report(int64_t done, int64_t total) = 0;
};

// Counts the items of a loop and asks the progress (if any) every `every` of
// them, so a loop over millions of items asks a few hundred times.
class ProgressTicker {
public:
    ProgressTicker(WorkProgress* progress, int64_t total, int64_t every = 4096)
        : progress_(progress), total_(total), every_(every > 0 ? every : 1) {}
    // One more item done; false once the work is to stop.
    bool tick() {
        ++done_;
        if (progress_ == nullptr || stopped_ || done_ % every_ != 0) return !stopped_;
        stopped_ = !progress_->report(done_, total_);
        return !stopped_;
    }
    bool stopped() const { return stopped_; }

private:
    WorkProgress* progress_;
    int64_t total_, every_, done_ = 0;
    bool stopped_ = false;
};

// A file read through the C library whose reads tell the progress how many
// of its bytes are read, about every megabyte. Once the progress stops the
// work, every further read fails as at a read error, so any reader ends.
class ReportingFile {
public:
    // Without a progress, the plain file. get() is null when the file cannot
    // be opened.
    ReportingFile(const std::string& path, WorkProgress* progress);
    ~ReportingFile();
    ReportingFile(const ReportingFile&) = delete;
    ReportingFile& operator=(const ReportingFile&) = delete;

    std::FILE* get() const { return file_; }
    bool stopped() const { return reads_.stopped; }

    struct Reads {
        std::FILE* file = nullptr;
        WorkProgress* progress = nullptr;
        int64_t size = 0, done = 0, nextReport = 0;
        bool stopped = false;
    };

private:
    Reads reads_;
    std::FILE* file_ = nullptr;
};
