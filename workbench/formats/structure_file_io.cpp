#include "formats/structure_file_io.h"

#include <sstream>

#include "document/reference_data.h"
#include "formats/cif_file.h"
#include "document/document_host.h"
#include "formats/format_support.h"
#include "formats/mopac_file.h"
#include "formats/pdb_file.h"
#include "formats/poscar_file.h"
#include "formats/xtl_file.h"
#include "formats/xyz_file.h"
#include "formats/xyzc_file.h"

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

using Reader = bool (*)(std::istream&, DocumentData&, const FormatContext&);

bool importWith(Reader reader, std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error) {
    if (doc.referenceData() == nullptr) {
        error = NO_REFERENCE_DATA;
        return false;
    }
    std::istringstream in(readAll(file));
    return reader(in, doc, formatContextFor(host, *doc.referenceData()));
}

// Runs a writer into a text and copies it to the file.
template <typename Write>
bool exportWith(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error, Write write) {
    if (doc.referenceData() == nullptr) {
        error = NO_REFERENCE_DATA;
        return false;
    }
    std::ostringstream out;
    const bool ok = write(out, formatContextFor(host, *doc.referenceData()));
    return writeAll(file, out.str()) && ok;
}

}  // namespace

FormatContext formatContextFor(DocumentHost& host, const ReferenceData& reference) {
    FormatContext ctx{reference, {}};
    ctx.ui.showMessage = [&host](MessageKind kind, const std::string& title, const std::string& text) {
        if (host.readingStopped && host.readingStopped()) return;
        const bool aboutFile = kind == MessageKind::Error && !host.fileBeingRead.empty();
        host.showMessage(kind == MessageKind::Error     ? MessageIcon::Error
                         : kind == MessageKind::Warning ? MessageIcon::Warning
                                                        : MessageIcon::Information,
                         title, aboutFile ? fileErrorText(host.fileBeingRead, text) : text);
    };
    ctx.ui.askInteger = [&host](const std::string& title, const std::string& text, int low, int high, int initial) {
        return host.askInteger(title, text, low, high, initial);
    };
    ctx.ui.choosePdbExportKind = [&host] { return host.choosePdbExportKind(); };
    return ctx;
}

bool importPdbFile(std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error) {
    return importWith(importPdb, file, doc, host, error);
}
bool importCifFile(std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error) {
    return importWith(importCif, file, doc, host, error);
}
bool importXyzFile(std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error) {
    return importWith(importXyz, file, doc, host, error);
}
bool importMopacFile(std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error) {
    return importWith(importMopac, file, doc, host, error);
}
bool importPoscarFile(std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error) {
    return importWith(importPoscar, file, doc, host, error);
}
bool importXyzcFile(std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error) {
    return importWith(importXyzc, file, doc, host, error);
}

bool importXtlFile(std::FILE* file, DocumentData& doc, DocumentHost& host, std::string& error) {
    if (doc.referenceData() == nullptr) {
        error = NO_REFERENCE_DATA;
        return false;
    }
    std::istringstream in(readAll(file));
    std::string title;
    if (!importXtl(in, doc, formatContextFor(host, *doc.referenceData()), &title)) return false;
    if (!title.empty()) host.setWindowTitle(title);
    return true;
}

bool exportPdbFile(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error) {
    // False when the options dialog was cancelled: nothing is written.
    return exportWith(file, doc, host, error, [&](std::ostream& out, const FormatContext& ctx) {
        return exportPdb(out, doc, ctx);
    });
}
bool exportCifFile(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error) {
    return exportWith(file, doc, host, error, [&](std::ostream& out, const FormatContext& ctx) {
        return exportCif(out, doc, host.windowTitle(), ctx);
    });
}
bool exportXtlFile(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error) {
    return exportWith(file, doc, host, error, [&](std::ostream& out, const FormatContext&) {
        exportXtl(out, doc, host.windowTitle());
        return true;
    });
}
bool exportXyzFile(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error) {
    return exportWith(file, doc, host, error, [&](std::ostream& out, const FormatContext&) {
        exportXyz(out, doc, host.windowTitle());
        return true;
    });
}
bool exportMopacFile(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error) {
    return exportWith(file, doc, host, error, [&](std::ostream& out, const FormatContext&) {
        exportMopac(out, doc, host.windowTitle());
        return true;
    });
}
bool exportPoscarFile(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error) {
    return exportWith(file, doc, host, error, [&](std::ostream& out, const FormatContext&) {
        exportPoscar(out, doc);
        return true;
    });
}
bool exportXyzcFile(std::FILE* file, const DocumentData& doc, DocumentHost& host, std::string& error) {
    return exportWith(file, doc, host, error, [&](std::ostream& out, const FormatContext&) {
        exportXyzc(out, doc, host.windowTitle());
        return true;
    });
}
