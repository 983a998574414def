#include "formats/frame_files.h"

#include <fstream>

#include "formats/cif_file.h"
#include "formats/pdb_file.h"

bool openFrameFile(DocumentData& doc, const FormatContext& ctx) { return openFrameFile(doc, doc.frameFiles, ctx); }

bool openFrameFile(DocumentData& doc, const std::vector<std::string>& files, const FormatContext& ctx) {
    if (doc.frameIndex < 0 || size_t(doc.frameIndex) >= files.size()) return false;
    // A copy: the reader may change the document that holds the list.
    const std::string path = files[size_t(doc.frameIndex)];
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ctx.ui.error("Error", "Can not open file " + path);
        return false;
    }
    ++doc.frameIndex;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : toLowerText(path.substr(dot + 1));
    if (extension == "pdb") return readPdbFrame(in, doc);
    if (extension == "cif") return readCifFrame(in, doc, ctx);
    return true;
}

bool snapshotTime(const std::string& path, double& seconds) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line.compare(0, 6, "REMARK") != 0) return false;
    const size_t equals = line.find(" = ");
    if (equals == std::string::npos) return false;
    size_t used = 0;
    double value = 0;
    const std::string rest = line.substr(equals + 3);
    if (!readDouble(rest, value, &used)) return false;
    // The unit follows the number: seconds, as the engine writes them.
    if (trimText(rest.substr(used)) != "s") return false;
    seconds = value;
    return true;
}
