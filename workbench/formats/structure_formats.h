// The seven structure exchange formats and the one table that routes an
// import (by file name) or an export (by type) to its reader or writer.
#pragma once
#include <cstdio>
#include <optional>
#include <string>

#include "document/document_data.h"

// Export types, in the order of the export dialog's pattern list.
enum class StructureType { Pdb = 0, Cif, Xtl, Xyz, Mopac, Poscar, Xyzc };
constexpr int STRUCTURE_TYPE_COUNT = 7;

class DocumentHost;

// A reader fills the new document from the open file (text mode "r"); a
// writer writes the whole file (text mode "w"). They reach the window (its
// title, questions and their own message boxes) through the host. On failure
// they return false and either have shown their message already or leave it
// in `error` for the document commands to show in an error box. After a
// successful read the commands create the viewer and reset the view, so
// readers touch nothing but the document.
using StructureImporter = bool (*)(std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error);
using StructureExporter = bool (*)(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error);

struct StructureFormat {
    StructureType type;
    const char* name;        // "PDB", used in messages
    const char* pattern;     // "*.pdb": the file-name field of the export dialog
    const char* extension;   // added to an export name without one; empty: none
    StructureImporter importer;  // null while the format has no reader
    StructureExporter exporter;  // null while the format has no writer
};

// The export dialog's pattern list.
extern const char* const EXPORT_PATTERNS;

const StructureFormat& structureFormat(StructureType type);

// The reader of a file by its name: the extension after the last '.',
// ignoring case, "pdb", "cif", "xyz", "xtl", "mop"; else a file whose title
// (name without folder and extension) is "POSCAR" in any case; else "xyzc".
std::optional<StructureType> importTypeForPath(const std::string& path);

// Pieces of a path's last component.
std::string fileExtension(const std::string& path);  // after the last '.', as written; empty when none
std::string fileTitle(const std::string& path);      // without folder and extension
std::string withoutExtension(const std::string& path);
