// Writes to the engine's output files that check what the system did: a
// write, flush or close the system refuses (a full disk, a file-size limit)
// stops the engine through ERR_MSG naming the file, so a cut-short file never
// looks like a finished one.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "core/threads.h"

namespace zuro {

// Writes `name` through a temporary file ("name.tmp", same folder) renamed
// over the old file once it is whole, so that a reader, or a later run after
// a kill or a full disk, finds the old file or the new one, never a part.
// write(f) writes the text and tells whether it could. Up to `attempts`
// tries, 5 ms apart; false when none succeeded (the old file is kept).
bool REPLACE_FILE(const std::string& name, FunctionRef<bool(FILE*)> write, int attempts = 1);
// Writes `text` over the start of the existing file `name` and cuts it
// after the text, without creating it or a temporary file: for a last line
// where no new file fits. False when it could not.
bool OVERWRITE_FILE(const std::string& name, const std::string& text);

// Rows of the files that stay open during runs: `line` and a line end.
// Rows already written stay as they are when one fails.
void PUT_LINE(FILE* f, const std::string& line);
void PUT_BYTES(FILE* f, const void* data, size_t size);
// Hands what is buffered to the system (the workbench reads these files
// while the run goes on).
void FLUSH_OUTPUT(FILE* f);

// A file written whole (final configuration, snapshot). When a write or
// the close fails the cut-short file is removed, which also gives its room
// back for the message, and the engine stops.
class WholeFile {
public:
    explicit WholeFile(std::string name);  // replaces an existing file
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    bool isOpen() const { return f_ != nullptr; }
    void line(const std::string& text);
    void text(const std::string& text);  // as it is, without a line end
    void close();

private:
    [[noreturn]] void fail(int error);
    std::string name_;
    FILE* f_;
};

}  // namespace zuro
