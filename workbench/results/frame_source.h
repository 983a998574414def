// Frames of an analysis over saved snapshots, as plain arrays. The analyses
// over frames ask a FrameSource for one frame after another; the document
// window's source reads the chosen PDB or CIF files into the document, a test
// hands over frames it built itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/lattice.h"

struct FrameAtoms {
    std::vector<int32_t> types;  // 1-based type of each atom
    std::vector<double> x, y, z; // Cartesian Å
    int32_t count() const { return int32_t(types.size()); }
};

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Reads the next frame into `frame`. False at the end of the list or when
    // a frame cannot be opened or read (the source reports that itself); the
    // analysis then ends with the frames read so far.
    virtual bool nextFrame(FrameAtoms& frame) = 0;
};

// A source over frames held in memory.
class FrameList : public FrameSource {
public:
    explicit FrameList(std::vector<FrameAtoms> frames) : frames_(std::move(frames)) {}
    bool nextFrame(FrameAtoms& frame) override {
        if (next_ >= frames_.size()) return false;
        frame = frames_[next_++];
        return true;
    }
    size_t framesRead() const { return next_; }

private:
    std::vector<FrameAtoms> frames_;
    size_t next_ = 0;
};

// `path` with the extension of its last component replaced by `extension`
// (which carries its dot, ".v"); appended when the name has none.
std::string replaceExtension(const std::string& path, const std::string& extension);
// The extension of the last path component without its dot; "" when none.
// A leading dot of the name does not start an extension.
std::string pathExtension(const std::string& path);
