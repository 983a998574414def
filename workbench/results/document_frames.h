// Frames read into the document itself: the analyses over saved frames and
// the animation player load each PDB or CIF frame into the document window's
// own atoms. The analyses first keep a copy of the document and put it back
// at their end, so the document is left as it was.
#pragma once
#include <string>
#include <vector>

#include "document/document_commands.h"
#include "formats/format_support.h"
#include "results/frame_source.h"
#include "results/temperature_analysis.h"

// The document's atoms as a frame.
FrameAtoms frameAtomsOf(const DocumentData& doc);

// The chosen frame files read one after another into the document through
// its frame cursor (doc.frameIndex). A file that cannot be opened or read is
// reported by the reader, passed over and answered with false, so an
// analysis may stop there or go on with the next file.
class DocumentFrames : public FrameSource {
public:
    DocumentFrames(DocumentData& doc, std::vector<std::string> files, const FormatContext& ctx);
    bool nextFrame(FrameAtoms& frame) override;
    int framesRead() const { return read_; }

private:
    DocumentData& doc_;
    std::vector<std::string> files_;
    const FormatContext& ctx_;
    int next_ = 0;
    int read_ = 0;
};

// A copy of the document in its temporary folder, taken before an analysis
// loads frames into it and put back afterwards.
class DocumentCopy {
public:
    // Saves the document as `name` in its temporary folder. False (and the
    // save's own message shown) when it could not be written: the frames
    // must then not replace the atoms, since nothing could restore them.
    DocumentCopy(DocumentCommands& commands, const std::string& name);
    ~DocumentCopy();  // restores the document when restore() was not called
    DocumentCopy(const DocumentCopy&) = delete;
    DocumentCopy& operator=(const DocumentCopy&) = delete;

    bool saved() const { return saved_; }
    // Reads the copy back as a snapshot (the document keeps its path, title
    // and recent files) and deletes it. True when the document was restored.
    bool restore();
    // Deletes the copy without reading it back (the document is going).
    void discard();

private:
    DocumentCommands& commands_;
    std::string path_;
    bool saved_ = false;
    uint64_t editState_ = 0;
};

// How the animation player's load of one frame file ended.
enum class FrameLoad {
    Loaded,
    CannotOpen,        // "Can not open file " + path
    InvalidExtension,  // "Invalid file extension"
    Unreadable,        // the reader reported its own error
};

// Reads one ".pdb" or ".cif" frame (extension compared without letter case)
// into the document.
FrameLoad loadFrameFile(DocumentData& doc, const std::string& path, const FormatContext& ctx);

// The velocity file beside a frame read into the per-atom colours of the
// document (doc.atomColors, one per atom) on the temperature scale
// [tMin, tMax]. False when the file cannot be opened or does not start with
// its factor.
bool readFrameVelocities(DocumentData& doc, const ReferenceData& reference, const std::string& velocityPath,
                         double tMin, double tMax, bool invert);

// Element masses of the document's types as the temperature analyses use
// them (entry t - 1 for type t).
std::vector<double> documentTemperatureMasses(const DocumentData& doc, const ReferenceData& reference);

// The kinetic temperature of the chosen atoms of the document from a
// velocity file read line by line; false when the file cannot be opened or
// does not start with its factor.
bool temperatureOfVelocityFile(const DocumentData& doc, const ReferenceData& reference, const std::string& velocityPath,
                               int choice, double& temperature);
