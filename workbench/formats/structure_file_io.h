// The structure readers and writers of the table of formats on an open file,
// with the window reached through its DocumentHost (title, the PDB questions
// and the formats' own message boxes).
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "document/document_data.h"

class DocumentHost;
class ReferenceData;
struct FormatContext;
struct StructureFormat;

// The file an import reads: its path, which its reader's error boxes name,
// and whether the user stopped its reading, after which the reader's
// complaints about the rest of it are not shown.
struct FileBeingRead {
    std::string path;
    std::function<bool()> stopped;
};

// The readers' and writers' seams answered by the window, for the reading of
// `reading` when it is given.
FormatContext formatContextFor(DocumentHost& host, const ReferenceData& reference,
                               const FileBeingRead* reading = nullptr);

// An import or export through the format's row: the file's whole text read
// or written in one piece, with the seams answered by the host. False on
// failure, with its message shown or left in `error` for an error box; a
// cancelled PDB export options dialog writes nothing and leaves no error.
bool importStructure(const StructureFormat& format, std::FILE* file, const FileBeingRead& reading, DocumentData& doc,
                     DocumentHost& host, std::string& error);
bool exportStructure(const StructureFormat& format, std::FILE* file, const DocumentData& doc, DocumentHost& host,
                     std::string& error);
