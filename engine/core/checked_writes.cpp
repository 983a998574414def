#include "core/checked_writes.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "core/err_msg.h"

namespace zuro {

namespace {

// The name of an open file for the message: the last part of the path the
// system keeps for its descriptor.
std::string nameOf(FILE* f) {
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fileno(f));
    const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
    if (n <= 0) return "of the results";
    const std::string full(path, static_cast<size_t>(n));
    const size_t slash = full.find_last_of('/');
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

[[noreturn]] void writeFailed(const std::string& name, int error) {
    ERR_MSG("Error: can't write file " + name + ": " + std::strerror(error));
}

void check(FILE* f, bool ok) {
    if (!ok) writeFailed(nameOf(f), errno);
}

}  // namespace

bool REPLACE_FILE(const std::string& name, FunctionRef<bool(FILE*)> write, int attempts) {
    const std::string tmp = name + ".tmp";
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
            const bool written = write(f);
            const bool closed = std::fclose(f) == 0;
            if (written && closed && std::rename(tmp.c_str(), name.c_str()) == 0) return true;
            std::remove(tmp.c_str());
        }
    }
    return false;
}

bool OVERWRITE_FILE(const std::string& name, const std::string& text) {
    FILE* f = std::fopen(name.c_str(), "r+b");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
    ok = ok && ftruncate(fileno(f), static_cast<off_t>(text.size())) == 0;
    return std::fclose(f) == 0 && ok;
}

void PUT_LINE(FILE* f, const std::string& line) {
    check(f, std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fputc('\n', f) != EOF);
}

void PUT_BYTES(FILE* f, const void* data, size_t size) { check(f, std::fwrite(data, 1, size, f) == size); }

void FLUSH_OUTPUT(FILE* f) { check(f, std::fflush(f) == 0); }

WholeFile::WholeFile(std::string name) : name_(std::move(name)), f_(std::fopen(name_.c_str(), "w")) {}

WholeFile::~WholeFile() {
    if (f_) std::fclose(f_);
}

void WholeFile::line(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), f_) != text.size() || std::fputc('\n', f_) == EOF) fail(errno);
}

void WholeFile::text(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), f_) != text.size()) fail(errno);
}

void WholeFile::close() {
    const bool written = std::fflush(f_) == 0;
    const int error = errno;
    const bool closed = std::fclose(f_) == 0;
    f_ = nullptr;
    if (!written) fail(error);
    if (!closed) fail(errno);
}

void WholeFile::fail(int error) {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    std::remove(name_.c_str());
    writeFailed(name_, error);
}

}  // namespace zuro
