// The document format bound to files.
#include <cstdarg>
#include <fxver.h>
#include <fxdefs.h>
#include <FXHash.h>
#include <FXStream.h>
#include <FXString.h>
#include <FXIO.h>
#include <FXFile.h>
#include <FXFileStream.h>

#include "formats/document_format.h"
#include "formats/replaced_file.h"

DocumentReadResult readDocumentFile(const std::string& path, DocumentData& doc, DocumentView& view) {
    FX::FXFileStream stream;
    if (path.empty() || !stream.open(FX::FXString(path.c_str()), FX::FXStreamLoad, 8192))
        return {DocumentReadStatus::CannotOpen, "Can't open file " + path};
    DocumentReadResult result = loadDocument(stream, doc, view);
    stream.close();
    return result;
}

bool writeDocumentFile(const std::string& path, const DocumentData& doc, const DocumentView& view) {
    return writeReplacing(path, [&](const std::string& tempPath) {
        FX::FXFileStream stream;
        if (!stream.open(FX::FXString(tempPath.c_str()), FX::FXStreamSave, 8192)) return false;
        storeDocument(stream, doc, view);
        bool ok = stream.status() == FX::FXStreamOK;
        ok = stream.close() && ok;
        return ok && stream.status() == FX::FXStreamOK;
    });
}
