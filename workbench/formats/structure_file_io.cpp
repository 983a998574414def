#include "formats/structure_file_io.h"

#include <sstream>

#include "document/reference_data.h"
#include "document/document_host.h"
#include "formats/format_support.h"
#include "formats/structure_formats.h"

namespace {

const char* const NO_REFERENCE_DATA = "The periodic table and space-group tables are not loaded";

std::string readAll(std::FILE* file) {
    std::string text;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

bool writeAll(std::FILE* file, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

}  // namespace

FormatContext formatContextFor(DocumentHost& host, const ReferenceData& reference, const FileBeingRead* reading) {
    FormatContext ctx{reference, {}};
    ctx.ui.showMessage = [&host, reading](MessageKind kind, const std::string& title, const std::string& text) {
        if (reading != nullptr && reading->stopped && reading->stopped()) return;
        const bool aboutFile = kind == MessageKind::Error && reading != nullptr && !reading->path.empty();
        host.showMessage(kind == MessageKind::Error     ? MessageIcon::Error
                         : kind == MessageKind::Warning ? MessageIcon::Warning
                                                        : MessageIcon::Information,
                         title, aboutFile ? fileErrorText(reading->path, text) : text);
    };
    ctx.ui.askInteger = [&host](const std::string& title, const std::string& text, int low, int high, int initial) {
        return host.askInteger(title, text, low, high, initial);
    };
    ctx.ui.choosePdbExportKind = [&host] { return host.choosePdbExportKind(); };
    return ctx;
}

bool importStructure(const StructureFormat& format, std::FILE* file, const FileBeingRead& reading, DocumentData& doc,
                     DocumentHost& host, std::string& error) {
    if (doc.referenceData() == nullptr) {
        error = NO_REFERENCE_DATA;
        return false;
    }
    std::istringstream in(readAll(file));
    return format.reader(in, doc, formatContextFor(host, *doc.referenceData(), &reading), host);
}

bool exportStructure(const StructureFormat& format, std::FILE* file, const DocumentData& doc, DocumentHost& host,
                     std::string& error) {
    if (doc.referenceData() == nullptr) {
        error = NO_REFERENCE_DATA;
        return false;
    }
    std::ostringstream out;
    const bool ok = format.writer(out, doc, formatContextFor(host, *doc.referenceData()), host);
    return writeAll(file, out.str()) && ok;
}
