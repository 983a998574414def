// The structure readers and writers as the import and export dispatch calls
// them: on an open file, with the window reached through its DocumentHost
// (title, the PDB questions and the formats' own message boxes).
#pragma once
#include <cstdio>
#include <string>

#include "document/document_data.h"

class DocumentHost;
class ReferenceData;
struct FormatContext;

// The readers' and writers' seams answered by the window.
FormatContext formatContextFor(DocumentHost& host, const ReferenceData& reference);

bool importPdbFile(std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error);
bool importCifFile(std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error);
bool importXtlFile(std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error);
bool importXyzFile(std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error);
bool importMopacFile(std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error);
bool importPoscarFile(std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error);
bool importXyzcFile(std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error);

// Cancel in the PDB export options writes nothing: false without an error
// text, so that no file is left behind.
bool exportPdbFile(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error);
bool exportCifFile(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error);
bool exportXtlFile(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error);
bool exportXyzFile(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error);
bool exportMopacFile(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error);
bool exportPoscarFile(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error);
bool exportXyzcFile(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error);
