#include "results/avi_writer.h"

#include <algorithm>
#include <cstring>

namespace {

// The largest file the 32-bit sizes of a plain RIFF AVI can describe safely.
constexpr uint64_t MAX_AVI_BYTES = 0x7FFF0000;

constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr uint32_t AVIIF_KEYFRAME = 0x10;

void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void putFourCC(std::vector<uint8_t>& out, const char* code) { out.insert(out.end(), code, code + 4); }

bool write32At(std::FILE* file, long offset, uint32_t value) {
    std::vector<uint8_t> bytes;
    put32(bytes, value);
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, 4, file) == 4;
}

// Offsets of the fields patched when the movie is closed.
constexpr long RIFF_SIZE_AT = 4;
constexpr long AVIH_TOTAL_FRAMES_AT = 12 + 12 + 8 + 16;
constexpr long STRH_LENGTH_AT = 12 + 12 + 8 + 56 + 12 + 8 + 32;

AviWriter& movie() {
    static AviWriter writer;
    return writer;
}

}  // namespace

AviWriter::~AviWriter() {
    if (file_ != nullptr) close();
}

bool AviWriter::open(const std::string& path) {
    if (file_ != nullptr) close();
    file_ = std::fopen(path.c_str(), "wb");
    failed_ = file_ == nullptr;
    width_ = height_ = 0;
    frameOffsets_.clear();
    frameSizes_.clear();
    return file_ != nullptr;
}

bool AviWriter::writeHeaders() {
    uint32_t imageSize = uint32_t(aviRowBytes(width_)) * uint32_t(height_);
    std::vector<uint8_t> h;
    putFourCC(h, "RIFF");
    put32(h, 0);  // patched on close
    putFourCC(h, "AVI ");

    putFourCC(h, "LIST");
    put32(h, 4 + (8 + 56) + (12 + (8 + 56) + (8 + 40)));
    putFourCC(h, "hdrl");

    putFourCC(h, "avih");
    put32(h, 56);
    put32(h, 1000000 / AVI_FRAMES_PER_SECOND);  // microseconds per frame
    put32(h, imageSize * AVI_FRAMES_PER_SECOND);
    put32(h, 0);              // padding granularity
    put32(h, AVIF_HASINDEX);
    put32(h, 0);              // total frames, patched on close
    put32(h, 0);              // initial frames
    put32(h, 1);              // streams
    put32(h, imageSize);      // suggested buffer size
    put32(h, uint32_t(width_));
    put32(h, uint32_t(height_));
    for (int i = 0; i < 4; ++i) put32(h, 0);

    putFourCC(h, "LIST");
    put32(h, 4 + (8 + 56) + (8 + 40));
    putFourCC(h, "strl");

    putFourCC(h, "strh");
    put32(h, 56);
    putFourCC(h, "vids");
    put32(h, 0);  // handler: none
    put32(h, 0);  // flags
    put16(h, 0);  // priority
    put16(h, 0);  // language
    put32(h, 0);  // initial frames
    put32(h, 1);  // scale
    put32(h, AVI_FRAMES_PER_SECOND);  // rate
    put32(h, 0);  // start
    put32(h, 0);  // length, patched on close
    put32(h, imageSize);
    put32(h, 0);  // quality
    put32(h, 0);  // sample size
    put16(h, 0);
    put16(h, 0);
    put16(h, uint32_t(width_));
    put16(h, uint32_t(height_));

    putFourCC(h, "strf");
    put32(h, 40);
    put32(h, 40);
    put32(h, uint32_t(width_));
    put32(h, uint32_t(height_));  // positive: rows from the bottom up
    put16(h, 1);
    put16(h, 24);
    put32(h, 0);  // BI_RGB
    put32(h, imageSize);
    for (int i = 0; i < 4; ++i) put32(h, 0);

    moviListStart_ = long(h.size()) + 4;
    putFourCC(h, "LIST");
    put32(h, 0);  // patched on close
    putFourCC(h, "movi");
    return std::fwrite(h.data(), 1, h.size(), file_) == h.size();
}

bool AviWriter::addFrame(const Color* pixels, int width, int height) {
    if (file_ == nullptr || failed_ || pixels == nullptr || width <= 0 || height <= 0) return false;
    if (frameSizes_.empty()) {
        width_ = width;
        height_ = height;
        if (!writeHeaders()) return failed_ = true, false;
    }
    const int rowBytes = aviRowBytes(width_);
    const uint32_t imageSize = uint32_t(rowBytes) * uint32_t(height_);
    long position = std::ftell(file_);
    if (position < 0 || uint64_t(position) + imageSize + 8 + 16 * (frameSizes_.size() + 1) > MAX_AVI_BYTES) {
        return false;
    }

    std::vector<uint8_t> chunk;
    chunk.reserve(imageSize + 8);
    putFourCC(chunk, "00db");
    put32(chunk, imageSize);
    // Rows are stored from the bottom up, each pixel as blue, green, red.
    for (int row = height_ - 1; row >= 0; --row) {
        size_t start = chunk.size();
        for (int column = 0; column < width_; ++column) {
            Color c = row < height && column < width ? pixels[size_t(row) * size_t(width) + size_t(column)] : 0;
            chunk.push_back(uint8_t(c >> 16));
            chunk.push_back(uint8_t(c >> 8));
            chunk.push_back(uint8_t(c));
        }
        chunk.resize(start + size_t(rowBytes), 0);
    }
    frameOffsets_.push_back(uint32_t(position - (moviListStart_ + 4)));
    frameSizes_.push_back(imageSize);
    // Flushed at once: a disk that is full fails this frame, not the close.
    if (std::fwrite(chunk.data(), 1, chunk.size(), file_) != chunk.size() || std::fflush(file_) != 0)
        return failed_ = true, false;
    return true;
}

bool AviWriter::close() {
    if (file_ == nullptr) return false;
    bool ok = !failed_;
    if (ok && frameSizes_.empty()) {
        // A movie without frames still gets complete headers (of size 0 x 0).
        ok = writeHeaders();
    }
    if (ok) {
        long moviEnd = std::ftell(file_);
        std::vector<uint8_t> index;
        putFourCC(index, "idx1");
        put32(index, uint32_t(16 * frameSizes_.size()));
        for (size_t i = 0; i < frameSizes_.size(); ++i) {
            putFourCC(index, "00db");
            put32(index, AVIIF_KEYFRAME);
            put32(index, frameOffsets_[i]);
            put32(index, frameSizes_[i]);
        }
        ok = std::fwrite(index.data(), 1, index.size(), file_) == index.size();
        long fileEnd = std::ftell(file_);
        ok = ok && moviEnd > 0 && fileEnd > 0;
        ok = ok && write32At(file_, RIFF_SIZE_AT, uint32_t(fileEnd - 8));
        ok = ok && write32At(file_, AVIH_TOTAL_FRAMES_AT, uint32_t(frameSizes_.size()));
        ok = ok && write32At(file_, STRH_LENGTH_AT, uint32_t(frameSizes_.size()));
        ok = ok && write32At(file_, moviListStart_, uint32_t(moviEnd - (moviListStart_ + 4)));
    }
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
}

bool aviOpen(const std::string& path) {
    std::remove(path.c_str());
    return movie().open(path);
}

bool aviAddFrame(int /*frameNumber*/, const Color* pixels, int width, int height) {
    return movie().addFrame(pixels, width, height);
}

bool aviClose() { return movie().close(); }
