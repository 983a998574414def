// The program folder's reference data, which the builder tests' documents
// are made with, and small structures and checks shared by those tests.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "builders/unit_cell.h"
#include "document/document_data.h"
#include "document/reference_data.h"

// Gives the builder tests shared reference data, ready-made copper crystals and measures of the
// result. The crystal helpers write a description with its lengths and angles as text and pass it
// through the real builder, so a test that uses them also depends on that builder working. The
// counting and distance helpers only read the document.
class BuilderTest : public ::testing::Test {
public:
    static const ReferenceData& reference() {
        // Loaded once on first use and kept for the whole run, since documents are made with its
        // address. A failed load is reported but the object is still returned; ADD_FAILURE fits
        // here because the ASSERT macros need a function returning void.
        static const ReferenceData* loaded = [] {
            auto* r = new ReferenceData;
            std::string error;
            if (!r->loadReferenceData(std::string(PROGRAM_DIR) + "/", &error)) ADD_FAILURE() << error;
            return r;
        }();
        return *loaded;
    }

protected:

    static std::string programFolder() { return std::string(PROGRAM_DIR) + "/"; }

    // A crystal applied from the builder's description; fails the test when
    // the builder refuses it.
    static void applyOrFail(DocumentData& doc, const CrystalDescription& crystal) {
        CrystalApply result = applyCrystal(doc, crystal, programFolder());
        // ASSERT leaves only this helper, not the test that called it, so the caller goes on with
        // whatever the document then holds.
        ASSERT_TRUE(result.outcome.ok()) << result.outcome.text;
    }

    static CrystalDescription cubicCrystal(int group, double a, std::vector<CrystalAtomRow> atoms,
                                           std::array<int, 3> counts = {1, 1, 1}) {
        CrystalDescription c;
        c.group = group;
        // to_string writes six decimals: 3.61 becomes 3.610000, and finer digits are rounded away.
        std::string length = std::to_string(a);
        c.parameters = {length, length, length, "90", "90", "90"};
        c.asymmetricRows = std::move(atoms);
        c.counts = counts;
        c.boxSizes = {std::to_string(counts[0]), std::to_string(counts[1]), std::to_string(counts[2])};
        return c;
    }

    // fcc copper, conventional cell.
    static void makeFcc(DocumentData& doc, double a = 3.61, std::array<int, 3> counts = {1, 1, 1}) {
        applyOrFail(doc, cubicCrystal(225, a, {{"Cu", "0", "0", "0"}}, counts));
    }
    // One atom per cell, simple cubic.
    static void makeSimpleCubic(DocumentData& doc, double a, std::array<int, 3> counts = {1, 1, 1}) {
        applyOrFail(doc, cubicCrystal(1, a, {{"Cu", "0", "0", "0"}}, counts));
    }

    static Vec3 position(const DocumentData& doc, int i) { return {doc.atomX[i], doc.atomY[i], doc.atomZ[i]}; }

    // Smallest distance between two atoms, periodic images of the whole cell
    // (super cell counts included) counted; 1e300 with fewer than 2 atoms.
    static double minimumSeparation(const DocumentData& doc, bool periodicC = true) {
        Mat3 cell = doc.cellMatrix;
        const int counts[3] = {doc.superCellN1, doc.superCellN2, doc.superCellN3};
        for (int i = 0; i < 3; ++i)
            for (double& x : cell[i]) x *= counts[i];
        double best = 1e300;
        const int reachC = periodicC ? 1 : 0;
        // Shifts of -1, 0 and 1 give 27 images per pair, or 9 without C. Because both signs are
        // tried, j below i would only repeat distances.
        for (int i = 0; i < doc.atomCount; ++i)
            for (int j = i; j < doc.atomCount; ++j)
                for (int p = -1; p <= 1; ++p)
                    for (int q = -1; q <= 1; ++q)
                        for (int r = -reachC; r <= reachC; ++r) {
                            // Starting j at i lets an atom meet its own images, so a single atom
                            // in a cube of edge 4 gives 4. Only the atom against itself unshifted
                            // is skipped.
                            if (i == j && p == 0 && q == 0 && r == 0) continue;
                            const Vec3 a = position(doc, i), b = position(doc, j);
                            double d2 = 0.0;
                            for (int k = 0; k < 3; ++k) {
                                double d = a[k] - b[k] + p * cell[0][k] + q * cell[1][k] + r * cell[2][k];
                                d2 += d * d;
                            }
                            best = std::min(best, std::sqrt(d2));
                        }
        return best;
    }

    static int countTag(const DocumentData& doc, int32_t tag) {
        int n = 0;
        for (int i = 0; i < doc.atomCount; ++i) n += doc.atomTags[i] == tag;
        return n;
    }

    static int countSelected(const DocumentData& doc) {
        int n = 0;
        // Counts the flags themselves, not selectedCount, which can disagree with them.
        for (int i = 0; i < doc.atomCount; ++i) n += doc.atomSelected[i] == 1;
        return n;
    }
};
