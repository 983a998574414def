#include "formats/structure_formats.h"

#include <array>

#include "formats/format_support.h"
#include "formats/structure_file_io.h"

const char* const EXPORT_PATTERNS =
    "PDB Files (*.pdb)\nCIF Files (*.cif)\nXTL Files (*.xtl)\nXYZ Files (*.xyz)\nMopac Files (*.mop)\n"
    "POSCAR Files (poscar.*)\nXYZC Files (*.xyzc)";

namespace {

// The one table of readers and writers, in export-type order.
const std::array<StructureFormat, STRUCTURE_TYPE_COUNT> FORMATS = {{
    {StructureType::Pdb, "PDB", "*.pdb", ".pdb", importPdbFile, exportPdbFile},
    {StructureType::Cif, "CIF", "*.cif", ".cif", importCifFile, exportCifFile},
    {StructureType::Xtl, "XTL", "*.xtl", ".xtl", importXtlFile, exportXtlFile},
    {StructureType::Xyz, "XYZ", "*.xyz", ".xyz", importXyzFile, exportXyzFile},
    {StructureType::Mopac, "Mopac", "*.mop", ".mop", importMopacFile, exportMopacFile},
    // A POSCAR file is known by its name, so no extension is added.
    {StructureType::Poscar, "POSCAR", "poscar.*", "", importPoscarFile, exportPoscarFile},
    {StructureType::Xyzc, "XYZC", "*.xyzc", ".xyzc", importXyzcFile, exportXyzcFile},
}};

std::string lastComponent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

const StructureFormat& structureFormat(StructureType type) { return FORMATS[size_t(type)]; }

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
    if (extension == "pdb") return StructureType::Pdb;
    if (extension == "cif") return StructureType::Cif;
    if (extension == "xyz") return StructureType::Xyz;
    if (extension == "xtl") return StructureType::Xtl;
    if (extension == "mop") return StructureType::Mopac;
    if (toUpperText(fileTitle(path)) == "POSCAR") return StructureType::Poscar;
    if (extension == "xyzc") return StructureType::Xyzc;
    return std::nullopt;
}
