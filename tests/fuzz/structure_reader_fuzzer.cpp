// Feeds one structure-file reader arbitrary bytes: it must end with success
// or an error message, never crash, overrun or hang. The reader is chosen
// by the FUZZ_READER_* definition of the target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "document/reference_data.h"
#include "formats/cif_file.h"
#include "formats/mopac_file.h"
#include "formats/pdb_file.h"
#include "formats/poscar_file.h"
#include "formats/xtl_file.h"
#include "formats/xyz_file.h"
#include "formats/xyzc_file.h"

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
#elif defined(FUZZ_READER_cif)
    if (importCif(in, *doc, ctx)) {
        std::ostringstream out;
        exportCif(out, *doc, "fuzz", ctx);
    }
#elif defined(FUZZ_READER_cif_frame)
    fillFrameDocument(*doc, g);
    readCifFrame(in, *doc, ctx);
#elif defined(FUZZ_READER_xtl)
    std::string title;
    if (importXtl(in, *doc, ctx, &title)) {
        std::ostringstream out;
        exportXtl(out, *doc, title);
    }
#elif defined(FUZZ_READER_xyz)
    if (importXyz(in, *doc, ctx)) {
        std::ostringstream out;
        exportXyz(out, *doc, "fuzz");
    }
#elif defined(FUZZ_READER_xyzc)
    if (importXyzc(in, *doc, ctx)) {
        std::ostringstream out;
        exportXyzc(out, *doc, "fuzz");
    }
#elif defined(FUZZ_READER_mopac)
    if (importMopac(in, *doc, ctx)) {
        std::ostringstream out;
        exportMopac(out, *doc, "fuzz");
    }
#elif defined(FUZZ_READER_poscar)
    if (importPoscar(in, *doc, ctx)) {
        std::ostringstream out;
        exportPoscar(out, *doc);
    }
#else
#error "no reader chosen"
#endif
    return 0;
}
