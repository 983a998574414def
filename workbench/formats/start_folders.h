// Where the file dialogs start: where the user works. A document's own
// folder first (its job's "pdb_v" for frames), then the last folder used
// for that kind of file, then the home folder; never the program folder or
// its "Template" folder, which hold what the program ships.
#pragma once
#include <string>

#include "document/document_data.h"
#include "document/session_settings.h"

// $HOME, else the account's home folder, else "/".
std::string homeFolder();
// Whether the path lies in the "Template" folder of the program folder.
bool insideTemplateFolder(const std::string& path, const SessionSettings& session);

// Save As: the document's folder, the last folder a document was saved or
// opened in (SessionSettings::documentFolder), or home.
std::string saveAsStartFolder(const DocumentData& doc, const SessionSettings& session);
// The first save of an untitled document (and so its first job): a new
// folder of its own, named after the document (with "-2", "-3", ... when
// that name is taken), beside the folder a document was last saved or
// opened in when that folder holds a job or a document (and its parent can
// take a folder), else in that folder; home when neither can be used. A job
// fills its folder with its script and results, so the first one never
// starts in another document's folder. Returns the folder's path; it does
// not exist yet.
std::string newJobFolder(const SessionSettings& session, const std::string& documentTitle);
// Frames of the animation and of the analyses over frames: the "pdb_v" of
// the document's job, the last folder frames were chosen in
// (SessionSettings::frameFolder), the document's folder, or home.
std::string frameStartFolder(const DocumentData& doc, const SessionSettings& session);
// Export: the document's folder, the last folder exported to
// (SessionSettings::exportFolder), or home.
std::string exportStartFolder(const DocumentData& doc, const SessionSettings& session);
// Import: the last folder a structure was imported from or graph data
// exported to (SessionSettings::importFolder), the last folder a document was
// saved or opened in, or home.
std::string importStartFolder(const SessionSettings& session);
// The export of a document's graph data: the document's folder, where its
// results lie, then as import.
std::string graphExportStartFolder(const DocumentData& doc, const SessionSettings& session);
