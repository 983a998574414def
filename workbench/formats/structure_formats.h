// The seven structure exchange formats and the one table that routes an
// import (by file name) or an export (by type) to its reader or writer.
#pragma once
#include <iosfwd>
#include <optional>
#include <string>

#include "document/document_data.h"

// Export types, in the order of the export dialog's pattern list.
enum class StructureType { Pdb = 0, Cif, Xtl, Xyz, Mopac, Poscar, Xyzc };
constexpr int STRUCTURE_TYPE_COUNT = 7;

class DocumentHost;
struct FormatContext;

// A reader fills the new document from the file's text; a writer writes the
// whole text. They reach the window (its title, questions and their own
// message boxes) through the context's seams and the host. On failure they
// return false, having shown their message already (a cancelled question
// shows none). After a successful read the commands create the viewer and
// reset the view, so readers touch nothing but the document.
using StructureReader = bool (*)(std::istream& in, DocumentData& doc, const FormatContext& ctx, DocumentHost& host);
using StructureWriter = bool (*)(std::ostream& out, const DocumentData& doc, const FormatContext& ctx,
                                 DocumentHost& host);

// One row of the table of formats. The Import and Export dialogs' file
// types, the extension an export adds and the reader an import takes are all
// read from the rows, in the order of the types.
struct StructureFormat {
    StructureType type;
    const char* name;           // "PDB", used in messages
    const char* exportLabel;    // "PDB Files": the export dialog's file type
    const char* pattern;        // "*.pdb": the file-name field of the export dialog
    const char* extension;      // added to an export name without one; empty: none
    const char* importLabel;    // "PDB Files": the import dialog's file type
    const char* importPattern;  // "*.pdb"
    // An import file is known by its extension (`extension` without the dot,
    // ignoring case) or, for a format without one, by its title, ignoring case.
    const char* importTitle;
    StructureReader reader;  // null while the format has no reader
    StructureWriter writer;  // null while the format has no writer
};

const StructureFormat& structureFormat(StructureType type);

// The export dialog's pattern list, one "label (pattern)" per type.
const std::string& exportPatterns();
// The import dialog's: all supported files first, then one per type.
const std::string& importPatterns();

// The reader of a file by its name: the first row, in type order, whose
// extension or title the name has (so "POSCAR.xyz" is an XYZ file but
// "POSCAR.xyzc" a POSCAR file).
std::optional<StructureType> importTypeForPath(const std::string& path);

// Pieces of a path's last component.
std::string fileExtension(const std::string& path);  // after the last '.', as written; empty when none
std::string fileTitle(const std::string& path);      // without folder and extension
std::string withoutExtension(const std::string& path);
