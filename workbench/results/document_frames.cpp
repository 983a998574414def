#include "results/document_frames.h"

#include <cstdio>
#include <fstream>

#include "document/reference_data.h"
#include "formats/cif_file.h"
#include "formats/frame_files.h"
#include "formats/pdb_file.h"

FrameAtoms frameAtomsOf(const DocumentData& doc) {
    FrameAtoms frame;
    const uint32_t n = uint32_t(std::max(doc.atomCount, 0));
    frame.types.reserve(n);
    frame.x.reserve(n);
    frame.y.reserve(n);
    frame.z.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        frame.types.push_back(doc.atomTypes[i]);
        frame.x.push_back(doc.atomX[i]);
        frame.y.push_back(doc.atomY[i]);
        frame.z.push_back(doc.atomZ[i]);
    }
    return frame;
}

DocumentFrames::DocumentFrames(DocumentData& doc, std::vector<std::string> files, const FormatContext& ctx)
    : doc_(doc), files_(std::move(files)), ctx_(ctx) {
    doc_.frameIndex = 0;
}

bool DocumentFrames::nextFrame(FrameAtoms& frame) {
    if (size_t(next_) >= files_.size()) return false;
    // The cursor points at this file even when an earlier one failed to open.
    doc_.frameIndex = next_++;
    const bool ok = openFrameFile(doc_, files_, ctx_);
    doc_.frameIndex = next_;
    if (!ok) return false;
    ++read_;
    frame = frameAtomsOf(doc_);
    return true;
}

DocumentCopy::DocumentCopy(DocumentCommands& commands, const std::string& name) : commands_(commands) {
    const std::string& folder = commands_.document().tempFolder.path();
    if (folder.empty()) {
        commands_.host().showMessage(MessageIcon::Error, "Error", "Can't save file");
        return;
    }
    path_ = folder + "/" + name;
    editState_ = commands_.document().editState();
    saved_ = commands_.saveDocument(path_);
    if (!saved_) std::remove(path_.c_str());
}

DocumentCopy::~DocumentCopy() {
    if (saved_) restore();
}

bool DocumentCopy::restore() {
    if (!saved_) return false;
    saved_ = false;
    DocumentData& doc = commands_.document();
    const uint8_t wasLoading = doc.loading;
    doc.loading = 1;
    const bool ok = commands_.openDocument(path_);
    doc.loading = wasLoading;
    std::remove(path_.c_str());
    if (ok) doc.restoreEditState(editState_);  // the document as it was, modified or not
    // The view shows what the document holds now, the copy or what replaced it.
    doc.markChanged(DocumentChange::Structure);
    return ok;
}

void DocumentCopy::discard() {
    if (!saved_) return;
    saved_ = false;
    std::remove(path_.c_str());
}

FrameLoad loadFrameFile(DocumentData& doc, const std::string& path, const FormatContext& ctx) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return FrameLoad::CannotOpen;
    const std::string extension = toLowerText(pathExtension(path));
    if (extension == "pdb") return readPdbFrame(in, doc) ? FrameLoad::Loaded : FrameLoad::Unreadable;
    if (extension == "cif") return readCifFrame(in, doc, ctx) ? FrameLoad::Loaded : FrameLoad::Unreadable;
    return FrameLoad::InvalidExtension;
}

std::vector<double> documentTemperatureMasses(const DocumentData& doc, const ReferenceData& reference) {
    return temperatureMasses(doc.typeNames, doc.typeMasses, MAX_TYPES, reference.elements);
}

bool readFrameVelocities(DocumentData& doc, const ReferenceData& reference, const std::string& velocityPath,
                         double tMin, double tMax, bool invert) {
    std::ifstream in(velocityPath, std::ios::binary);
    Velocities velocities;
    if (!in || !readVelocityLines(in, doc.atomCount, velocities)) return false;
    // One colour per atom of this frame, so the table follows the frame's
    // atom count.
    doc.atomColors = frameTemperatureColours(velocities, doc.atomCount, doc.atomTypes.data(),
                                             documentTemperatureMasses(doc, reference), tMin, tMax, invert);
    return true;
}

bool temperatureOfVelocityFile(const DocumentData& doc, const ReferenceData& reference, const std::string& velocityPath,
                               int choice, double& temperature) {
    std::ifstream in(velocityPath, std::ios::binary);
    Velocities velocities;
    if (!in || !readVelocityLines(in, doc.atomCount, velocities)) return false;
    temperature = kineticTemperature(velocities, doc.atomCount, doc.atomTypes.data(), doc.atomSelected.data(),
                                     documentTemperatureMasses(doc, reference), choice);
    return true;
}
