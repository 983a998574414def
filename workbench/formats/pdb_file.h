// PDB files: ATOM/HETATM, CRYST1 and CONECT records in fixed columns. The
// import can build the whole crystal from an asymmetric unit; the export
// writes one of four kinds; the frame reader replaces the coordinates of an
// existing document (the engine's snapshots are such frames).
#pragma once
#include <iosfwd>

#include "formats/format_support.h"

// Kinds of the PDB export (the radio buttons of the export options dialog).
enum PdbExportKind {
    PDB_WITHOUT_CELL = 0,
    PDB_SUPER_CELL_P1 = 1,
    PDB_UNIT_CELL_P1 = 2,
    PDB_ASYMMETRIC_CELL = 3,
};

// Fills a new document from a PDB file. A CRYST1 record asks through
// ctx.ui.askInteger whether to build the crystal. False after an error box
// ("Invalid atomic symbol", too many types, a bad cell or space group); the
// document then holds what was read so far.
bool importPdb(std::istream& in, DocumentData& doc, const FormatContext& ctx);

// Asks for the kind through ctx.ui.choosePdbExportKind and writes the file;
// false (nothing written) on Cancel.
bool exportPdb(std::ostream& out, const DocumentData& doc, const FormatContext& ctx);
// Writes a PDB file of the given kind. Kind 3 writes no bonds and warns when
// the document has some.
void writePdb(std::ostream& out, const DocumentData& doc, int kind, const FormatContext& ctx);

// Replaces the coordinates (and the types, by name) of the document's atoms
// by those of one PDB frame; the atom count becomes the number of records.
bool readPdbFrame(std::istream& in, DocumentData& doc);
