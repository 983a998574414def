// Feeds one structure-file reader arbitrary bytes: it must end with success
// or an error message, never crash, overrun or hang. The reader is chosen
// by the FUZZ_READER definition of the target: a frame reader, or a format
// of the table by its name (its reader, then its writer on what was read).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "document/reference_data.h"
#include "document/document_host.h"
#include "formats/cif_file.h"
#include "formats/pdb_file.h"
#include "formats/structure_formats.h"

namespace {

const ReferenceData& reference() {
    static const ReferenceData* r = [] {
        auto* loaded = new ReferenceData;
        if (!loaded->loadReferenceData(DATA_DIR)) std::abort();
        return loaded;
    }();
    return *r;
}

// The document's arrays grow by a million elements at a time; under the
// sanitizers that turns every input past 100 atoms into seconds of memory
// traffic, so the fuzzed documents grow in small steps.
void growInSmallSteps(DocumentData& doc) {
    for (DoubleArray* a : {&doc.atomX, &doc.atomY, &doc.atomZ, &doc.asymX, &doc.asymY, &doc.asymZ, &doc.unitX,
                           &doc.unitY, &doc.unitZ})
        a->setGrowBy(256);
    for (IntArray* a : {&doc.atomTypes, &doc.atomSelected, &doc.atomTags, &doc.asymTypes, &doc.unitTypes,
                        &doc.unitCellTags, &doc.bondFirst, &doc.bondSecond})
        a->setGrowBy(256);
}

// A small existing document for the frame readers to overwrite.
void fillFrameDocument(DocumentData& doc, const ReferenceData& g) {
    doc.cellA = doc.cellB = doc.cellC = 4;
    doc.cellVectorsFromParameters();
    doc.nonPeriodic = 0;
    typeForSymbol(doc, g, "Na");
    typeForSymbol(doc, g, "Cl");
    for (int i = 0; i < 4; ++i) doc.setAtom(uint32_t(i), i, i, i, 1 + i % 2, 0, 0);
    doc.atomCount = 4;
    for (int k = 0; k < 3; ++k) {
        doc.bondFirst.setAtGrow(uint32_t(k), k);
        doc.bondSecond.setAtGrow(uint32_t(k), k + 1);
    }
    doc.bondCount = 3;
}

// The window as the table's readers and writers see it: no boxes, and the
// title an XTL file gives kept for the writer.
struct FuzzHost : DocumentHost {
    std::string title = "fuzz";
    void showMessage(MessageIcon, const std::string&, const std::string&) override {}
    bool askYesNo(MessageIcon, const std::string&, const std::string&) override { return false; }
    FileDialogAnswer askSaveFile(const FileDialogRequest&) override { return {}; }
    std::string windowTitle() const override { return title; }
    void setWindowTitle(const std::string& t) override { title = t; }
};

const StructureFormat& formatNamed(const std::string& name) {
    for (int t = 0; t < STRUCTURE_TYPE_COUNT; ++t) {
        const StructureFormat& format = structureFormat(StructureType(t));
        if (toLowerText(format.name) == name) return format;
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ReferenceData& g = reference();
    FormatContext ctx{g, {}};
    ctx.ui.askInteger = [](const std::string&, const std::string&, int, int, int) -> std::optional<int> { return 1; };
    auto doc = std::make_unique<DocumentData>(&g);
    growInSmallSteps(*doc);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
#if defined(FUZZ_READER_pdb)
    if (importPdb(in, *doc, ctx)) {
        std::ostringstream out;
        for (int kind = 0; kind < 4; ++kind) writePdb(out, *doc, kind, ctx);
    }
#elif defined(FUZZ_READER_pdb_frame)
    fillFrameDocument(*doc, g);
    readPdbFrame(in, *doc);
#elif defined(FUZZ_READER_cif_frame)
    fillFrameDocument(*doc, g);
    readCifFrame(in, *doc, ctx);
#else
    static const StructureFormat& format = formatNamed(FUZZ_READER);
    FuzzHost host;
    if (format.reader(in, *doc, ctx, host)) {
        std::ostringstream out;
        format.writer(out, *doc, ctx, host);
    }
#endif
    return 0;
}
