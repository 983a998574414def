// The program's reference data loaded once from the build's program folder,
// a recording stand-in for the message boxes and dialogs, and small builders
// of documents for the format tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "document/reference_data.h"
#include "formats/format_support.h"

namespace formattest {

inline const ReferenceData& programReference() {
    static const ReferenceData* loaded = [] {
        auto* r = new ReferenceData;
        std::string error;
        if (!r->loadReferenceData(PROGRAM_DIR, &error)) ADD_FAILURE() << error;
        return r;
    }();
    return *loaded;
}

struct Shown {
    MessageKind kind;
    std::string title, text;
};

class FormatTest : public ::testing::Test {
protected:
    // The seams record what they were asked and answer from the fields below.
    FormatContext context() {
        FormatContext ctx{programReference(), {}};
        ctx.ui.showMessage = [this](MessageKind kind, const std::string& title, const std::string& text) {
            shown.push_back({kind, title, text});
        };
        ctx.ui.askInteger = [this](const std::string& title, const std::string& text, int low, int high,
                                   int initial) -> std::optional<int> {
            questions.push_back(title + "|" + text + "|" + std::to_string(low) + "|" + std::to_string(high) + "|" +
                                std::to_string(initial));
            return buildAnswer;
        };
        ctx.ui.choosePdbExportKind = [this] { return exportKind; };
        return ctx;
    }

    static std::unique_ptr<DocumentData> newDocument() { return std::make_unique<DocumentData>(&programReference()); }

    // The one message shown, or "" when none was.
    std::string lastMessage() const { return shown.empty() ? std::string() : shown.back().text; }

    std::vector<Shown> shown;
    std::vector<std::string> questions;
    std::optional<int> buildAnswer;
    std::optional<int> exportKind;
};

// A periodic document with the given cell and atoms (symbol, Cartesian).
struct AtomSpec {
    std::string symbol;
    double x, y, z;
};

inline void fillDocument(DocumentData& doc, const ReferenceData& reference, double a, double b, double c, double alpha,
                         double beta, double gamma, const std::vector<AtomSpec>& atoms) {
    doc.cellA = a;
    doc.cellB = b;
    doc.cellC = c;
    doc.cellAlpha = alpha;
    doc.cellBeta = beta;
    doc.cellGamma = gamma;
    doc.cellVectorsFromParameters();
    doc.nonPeriodic = 0;
    int count = 0;
    for (const AtomSpec& atom : atoms) {
        int type = typeForSymbol(doc, reference, atom.symbol);
        doc.setAtom(uint32_t(count++), atom.x, atom.y, atom.z, type, 0, 0);
    }
    doc.atomCount = count;
    finishImport(doc, reference, true);
}

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

inline std::string typeName(const DocumentData& doc, int atom) {
    return doc.typeNames[size_t(doc.atomTypes[atom] - 1)];
}

// Expects the same atoms (type name and Cartesian position) in the same order.
inline void expectSameAtoms(const DocumentData& expected, const DocumentData& actual, double tolerance) {
    ASSERT_EQ(expected.atomCount, actual.atomCount);
    for (int i = 0; i < expected.atomCount; ++i) {
        EXPECT_EQ(typeName(expected, i), typeName(actual, i)) << "atom " << i;
        EXPECT_NEAR(expected.atomX[i], actual.atomX[i], tolerance) << "atom " << i;
        EXPECT_NEAR(expected.atomY[i], actual.atomY[i], tolerance) << "atom " << i;
        EXPECT_NEAR(expected.atomZ[i], actual.atomZ[i], tolerance) << "atom " << i;
    }
}

inline void expectSameCell(const DocumentData& expected, const DocumentData& actual, double tolerance) {
    EXPECT_NEAR(expected.cellA, actual.cellA, tolerance);
    EXPECT_NEAR(expected.cellB, actual.cellB, tolerance);
    EXPECT_NEAR(expected.cellC, actual.cellC, tolerance);
    EXPECT_NEAR(expected.cellAlpha, actual.cellAlpha, tolerance);
    EXPECT_NEAR(expected.cellBeta, actual.cellBeta, tolerance);
    EXPECT_NEAR(expected.cellGamma, actual.cellGamma, tolerance);
}

}  // namespace formattest
