// Files written by another program (ASE) read correctly, and our POSCAR, CIF
// and XYZ exports read back by it with the same structure. Skipped when no
// Python with ASE (Debian python3-ase) is installed.
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "format_test_support.h"
#include "formats/cif_file.h"
#include "formats/poscar_file.h"
#include "formats/xyz_file.h"
#include "support/test_support.h"

using namespace formattest;

namespace {

const std::string SCRIPT = std::string(TEST_SOURCE_DIR) + "/workbench/formats/ase_crosscheck.py";

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// A Python interpreter that can import ase, or "".
std::string pythonWithAse() {
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string command = std::string(candidate) + " -c 'import ase' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) return candidate;
    }
    return {};
}

struct ReferenceAtom {
    std::string symbol;
    Vec3 fractional, cartesian;
};

struct Reference {
    std::array<double, 6> cell{};
    std::vector<ReferenceAtom> atoms;
};

Reference readReference(const std::string& path) {
    Reference ref;
    std::ifstream in(path);
    std::string word;
    while (in >> word) {
        if (word == "cell") {
            for (double& x : ref.cell) in >> x;
        } else {
            ReferenceAtom atom;
            in >> atom.symbol;
            for (double& x : atom.fractional) in >> x;
            for (double& x : atom.cartesian) in >> x;
            ref.atoms.push_back(atom);
        }
    }
    return ref;
}

void expectCell(const Reference& ref, const DocumentData& doc, const std::string& label) {
    const double cell[6] = {doc.cellA, doc.cellB, doc.cellC, doc.cellAlpha, doc.cellBeta, doc.cellGamma};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(cell[k], ref.cell[size_t(k)], 1e-5) << label << " parameter " << k;
}

// Every reference atom has its own atom of the same element at the same
// place in the cell.
void expectFractionalSites(const Reference& ref, const DocumentData& doc, double tolerance, const std::string& label) {
    ASSERT_EQ(doc.atomCount, int(ref.atoms.size())) << label;
    std::vector<bool> used(ref.atoms.size(), false);
    for (const ReferenceAtom& atom : ref.atoms) {
        bool found = false;
        for (int i = 0; i < doc.atomCount && !found; ++i) {
            if (used[size_t(i)] || typeName(doc, i) != atom.symbol) continue;
            const Vec3 f = doc.cartesianToFractional(doc.atomX[i], doc.atomY[i], doc.atomZ[i]);
            bool same = true;
            for (int j = 0; j < 3; ++j) {
                double d = std::fabs(f[j] - atom.fractional[j]);
                d -= std::floor(d);
                same = same && std::min(d, 1.0 - d) < tolerance;
            }
            if (same) used[size_t(i)] = found = true;
        }
        EXPECT_TRUE(found) << label << ": no " << atom.symbol << " at " << atom.fractional[0] << " "
                           << atom.fractional[1] << " " << atom.fractional[2];
    }
}

class AseCrossCheck : public FormatTest {};

TEST_F(AseCrossCheck, FilesOfAnotherProgramReadAndOurExportsReadBack) {
    const std::string python = pythonWithAse();
    if (python.empty()) GTEST_SKIP() << "python3-ase is not installed";
    testsupport::TempDir dir;
    const std::string generate = python + " " + quoted(SCRIPT) + " generate " + quoted(dir.path());
    ASSERT_EQ(std::system(generate.c_str()), 0);

    for (const std::string name : {"rocksalt", "rutile", "wurtzite"}) {
        const Reference ref = readReference(dir.file(name + ".ref"));
        ASSERT_FALSE(ref.atoms.empty()) << name;
        FormatContext ctx = context();

        auto poscar = newDocument();
        std::ifstream poscarIn(dir.file(name + ".poscar"));
        ASSERT_TRUE(importPoscar(poscarIn, *poscar, ctx)) << name << ": " << lastMessage();
        expectCell(ref, *poscar, name + ".poscar");
        expectFractionalSites(ref, *poscar, 1e-9, name + ".poscar");

        auto cif = newDocument();
        std::ifstream cifIn(dir.file(name + ".cif"));
        ASSERT_TRUE(importCif(cifIn, *cif, ctx)) << name << ": " << lastMessage();
        expectCell(ref, *cif, name + ".cif");
        expectFractionalSites(ref, *cif, 2e-5, name + ".cif");

        auto xyz = newDocument();
        std::ifstream xyzIn(dir.file(name + ".xyz"));
        ASSERT_TRUE(importXyz(xyzIn, *xyz, ctx)) << name << ": " << lastMessage();
        ASSERT_EQ(xyz->atomCount, int(ref.atoms.size()));
        for (int i = 0; i < xyz->atomCount; ++i) {
            EXPECT_EQ(typeName(*xyz, i), ref.atoms[size_t(i)].symbol);
            EXPECT_NEAR(xyz->atomX[i], ref.atoms[size_t(i)].cartesian[0], 1e-7);
            EXPECT_NEAR(xyz->atomY[i], ref.atoms[size_t(i)].cartesian[1], 1e-7);
            EXPECT_NEAR(xyz->atomZ[i], ref.atoms[size_t(i)].cartesian[2], 1e-7);
        }

        std::ofstream(dir.file(name + ".out.poscar")) << [&] {
            std::ostringstream out;
            exportPoscar(out, *poscar);
            return out.str();
        }();
        std::ofstream(dir.file(name + ".out.cif")) << [&] {
            std::ostringstream out;
            exportCif(out, *cif, name, ctx);
            return out.str();
        }();
        std::ofstream(dir.file(name + ".out.xyz")) << [&] {
            std::ostringstream out;
            exportXyz(out, *xyz, name);
            return out.str();
        }();
    }

    const std::string report = dir.file("check.txt");
    const std::string check = python + " " + quoted(SCRIPT) + " check " + quoted(dir.path()) + " >" +
                              quoted(report) + " 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << testsupport::readFile(report);
}

}  // namespace
