// Frame lists of the animation and the analyses over saved frames: each
// entry is a PDB or P1 CIF file whose coordinates replace the document's.
#pragma once
#include "formats/format_support.h"

// Opens the entry of doc.frameFiles at doc.frameIndex, advances frameIndex
// and reads it by its extension ("pdb", "cif"; any other reads nothing and
// succeeds). False when the entry is missing or empty, when the file cannot
// be opened ("Can not open file " and the path) or when the reader failed.
bool openFrameFile(DocumentData& doc, const FormatContext& ctx);
// The same on a list of the caller's own (the analyses over frames keep
// their chosen files apart from the animation's list).
bool openFrameFile(DocumentData& doc, const std::vector<std::string>& files, const FormatContext& ctx);

// The time of an engine snapshot: its first record, "REMARK", gives the
// simulated time in the engine's units and, after " = ", in seconds. False
// (and `seconds` untouched) for a file that gives none, such as a CIF frame
// or a PDB file of another program.
bool snapshotTime(const std::string& path, double& seconds);
