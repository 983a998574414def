// The AVI movie of an animation ("output.avi" by default), a RIFF
// AVI file with one uncompressed 24-bit RGB video stream at 5 frames per
// second, every frame a key frame.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "document/document_data.h"  // Color

constexpr int AVI_FRAMES_PER_SECOND = 5;

// Bytes of one 24-bit row padded to 4 bytes.
constexpr int aviRowBytes(int width) { return ((width * 24 + 31) / 32) * 4; }

class AviWriter {
public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Creates the file, replacing an old one. False when it cannot be created.
    bool open(const std::string& path);
    // Appends one frame of width x height pixels, rows from the top. The first
    // frame fixes the movie's size; a later frame of another size is cropped
    // or padded with black at its right and bottom edges. Each frame goes to
    // the disk at once. False when the file is not open, when it cannot be
    // written (close then fails too) or when the frame would take it past
    // the size an AVI file can describe (close still completes the movie of
    // the frames before).
    bool addFrame(const Color* pixels, int width, int height);
    // Completes the headers and the index and closes the file. False when
    // the movie in the file is not complete.
    bool close();

    bool isOpen() const { return file_ != nullptr; }
    int frameCount() const { return int(frameSizes_.size()); }

private:
    bool writeHeaders();

    std::FILE* file_ = nullptr;
    bool failed_ = false;
    int width_ = 0, height_ = 0;
    long moviListStart_ = 0;   // offset of the 'movi' list's size field
    std::vector<uint32_t> frameOffsets_;  // from the 'movi' fourcc
    std::vector<uint32_t> frameSizes_;
};

// The player's movie hooks: one movie at a time. aviOpen deletes an old
// file `path` and creates a new one; aviAddFrame appends frame i (the frames
// come in order from 0); aviClose finishes it.
bool aviOpen(const std::string& path = "output.avi");
bool aviAddFrame(int frameNumber, const Color* pixels, int width, int height);
bool aviClose();
