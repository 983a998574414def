#include "formats/structure_formats.h"

#include <array>

#include "formats/format_support.h"
#include "document/document_host.h"
#include "formats/cif_file.h"
#include "formats/mopac_file.h"
#include "formats/pdb_file.h"
#include "formats/poscar_file.h"
#include "formats/xtl_file.h"
#include "formats/xyz_file.h"
#include "formats/xyzc_file.h"

namespace {

// The shapes of the formats' own readers and writers, fitted to the table's.
template <bool (*READ)(std::istream&, DocumentData&, const FormatContext&)>
bool reads(std::istream& in, DocumentData& doc, const FormatContext& ctx, DocumentHost&) {
    return READ(in, doc, ctx);
}

template <bool (*WRITE)(std::ostream&, const DocumentData&, const FormatContext&)>
bool writes(std::ostream& out, const DocumentData& doc, const FormatContext& ctx, DocumentHost&) {
    return WRITE(out, doc, ctx);
}

// A writer that cannot fail and heads its file with the window's title.
template <void (*WRITE)(std::ostream&, const DocumentData&, const std::string&)>
bool writesTitled(std::ostream& out, const DocumentData& doc, const FormatContext&, DocumentHost& host) {
    WRITE(out, doc, host.windowTitle());
    return true;
}

// The XTL title names the window.
bool readXtl(std::istream& in, DocumentData& doc, const FormatContext& ctx, DocumentHost& host) {
    std::string title;
    if (!importXtl(in, doc, ctx, &title)) return false;
    if (!title.empty()) host.setWindowTitle(title);
    return true;
}

bool writeCif(std::ostream& out, const DocumentData& doc, const FormatContext& ctx, DocumentHost& host) {
    return exportCif(out, doc, host.windowTitle(), ctx);
}

bool writePoscar(std::ostream& out, const DocumentData& doc, const FormatContext&, DocumentHost&) {
    exportPoscar(out, doc);
    return true;
}

// The one table of formats, in type order.
const std::array<StructureFormat, STRUCTURE_TYPE_COUNT> FORMATS = {{
    {StructureType::Pdb, "PDB", "PDB Files", "*.pdb", ".pdb", "PDB Files", "*.pdb", nullptr, reads<importPdb>,
     writes<exportPdb>},
    {StructureType::Cif, "CIF", "CIF Files", "*.cif", ".cif", "CIF Files", "*.cif", nullptr, reads<importCif>,
     writeCif},
    {StructureType::Xtl, "XTL", "XTL Files", "*.xtl", ".xtl", "XTL Files", "*.xtl", nullptr, readXtl,
     writesTitled<exportXtl>},
    {StructureType::Xyz, "XYZ", "XYZ Files", "*.xyz", ".xyz", "XYZ Files", "*.xyz", nullptr, reads<importXyz>,
     writesTitled<exportXyz>},
    {StructureType::Mopac, "Mopac", "Mopac Files", "*.mop", ".mop", "Mopac Files", "*.mop", nullptr,
     reads<importMopac>, writesTitled<exportMopac>},
    // A POSCAR file is known by its name, so no extension is added.
    {StructureType::Poscar, "POSCAR", "POSCAR Files", "poscar.*", "", "Vasp Files", "POSCAR.*", "POSCAR",
     reads<importPoscar>, writePoscar},
    {StructureType::Xyzc, "XYZC", "XYZC Files", "*.xyzc", ".xyzc", "XYZC Files", "*.xyzc", nullptr,
     reads<importXyzc>, writesTitled<exportXyzc>},
}};

std::string lastComponent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

const StructureFormat& structureFormat(StructureType type) { return FORMATS[size_t(type)]; }

const std::string& exportPatterns() {
    static const std::string patterns = [] {
        std::string list;
        for (const StructureFormat& f : FORMATS)
            list += (list.empty() ? "" : "\n") + std::string(f.exportLabel) + " (" + f.pattern + ")";
        return list;
    }();
    return patterns;
}

const std::string& importPatterns() {
    static const std::string patterns = [] {
        std::string all, each;
        for (const StructureFormat& f : FORMATS) {
            all += (all.empty() ? "" : ",") + std::string(f.importPattern);
            each += "\n" + std::string(f.importLabel) + " (" + f.importPattern + ")";
        }
        return "All Supported Files (" + all + ")" + each;
    }();
    return patterns;
}

std::string fileExtension(const std::string& path) {
    std::string name = lastComponent(path);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string fileTitle(const std::string& path) {
    std::string name = lastComponent(path);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string withoutExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

std::optional<StructureType> importTypeForPath(const std::string& path) {
    const std::string extension = toLowerText(fileExtension(path));
    const std::string title = toUpperText(fileTitle(path));
    for (const StructureFormat& f : FORMATS) {
        if (f.extension[0] == '.' && extension == f.extension + 1) return f.type;
        if (f.importTitle != nullptr && title == f.importTitle) return f.type;
    }
    return std::nullopt;
}
