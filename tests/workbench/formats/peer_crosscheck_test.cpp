// Structure files written by other programs (ASE, pymatgen, gemmi, Open
// Babel) read as those programs read them, and our exports read back by them
// as the same crystal. peer_crosscheck.py writes the files and compares; this
// test reads each with the workbench's reader of its format (chosen by the
// file's name, as the Import command chooses), writes what it read, exports
// it again in the same format and reads that export too. Skipped when the
// Debian packages python3-ase, python3-pymatgen, python3-gemmi, python3-spglib and openbabel
// are not installed.
#include <cstdlib>
#include <fstream>

#include "fake_document_host.h"
#include "format_test_support.h"
#include "formats/structure_formats.h"
#include "formats/pdb_file.h"
#include "support/test_support.h"

using namespace formattest;

namespace {

const std::string SCRIPT = std::string(TEST_SOURCE_DIR) + "/workbench/formats/peer_crosscheck.py";

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// A Python interpreter that has the peers, or "".
std::string pythonWithPeers() {
    if (std::system("obabel -V >/dev/null 2>&1") != 0) return {};
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string command =
            std::string(candidate) + " -c 'import ase, pymatgen.core, gemmi, spglib' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) return candidate;
    }
    return {};
}

// What the workbench read, for the script: the cell's rows (or "nocell")
// and each atom's species and Cartesian position.
std::string neutralText(const DocumentData& doc) {
    std::string text;
    if (doc.nonPeriodic) {
        text += "nocell\n";
    } else {
        text += "cell";
        for (const Vec3& row : doc.cellMatrix)
            for (double x : row) text += cformat(" %.17g", x);
        text += "\n";
    }
    for (int i = 0; i < doc.atomCount; ++i)
        text += cformat("atom %s %.17g %.17g %.17g\n", typeName(doc, i).c_str(), doc.atomX[i], doc.atomY[i],
                        doc.atomZ[i]);
    return text;
}

class PeerCrossCheck : public FormatTest {
protected:
    // Reads one case's file and exports it again; the reading, or the error
    // the reader showed, goes to read.txt.
    void readAndExport(const std::string& folder, const std::string& fileName, bool asymmetric) {
        const std::string path = folder + "/" + fileName;
        std::optional<StructureType> type = importTypeForPath(path);
        ASSERT_TRUE(type) << path;
        const StructureFormat& format = structureFormat(*type);
        FakeDocumentHost host;
        shown.clear();
        buildAnswer = asymmetric ? std::optional<int>(1) : std::nullopt;
        auto doc = newDocument();
        std::ifstream in(path);
        if (!format.reader(in, *doc, context(), host)) {
            std::ofstream(folder + "/read.txt") << "error " << lastMessage() << "\n";
            return;
        }
        std::ofstream(folder + "/read.txt") << neutralText(*doc);
        // The document keeps its cell as its parameters give it, so that
        // it is the same crystal when the document is opened again.
        const Mat3 own = cellVectorsFrom(doc->cellA, doc->cellB, doc->cellC, doc->cellAlpha, doc->cellBeta,
                                         doc->cellGamma);
        for (int i = 0; i < 3 && !doc->nonPeriodic; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(doc->cellMatrix[i][j], own[i][j], 1e-9) << path;
        exportKind = doc->nonPeriodic ? PDB_WITHOUT_CELL : asymmetric ? PDB_ASYMMETRIC_CELL : PDB_SUPER_CELL_P1;
        std::ostringstream out;
        EXPECT_TRUE(format.writer(out, *doc, context(), host)) << path;
        std::ofstream(folder + "/export/" + fileName) << out.str();

        // The export read by the workbench itself.
        auto again = newDocument();
        std::istringstream exported(out.str());
        if (format.reader(exported, *again, context(), host))
            std::ofstream(folder + "/export/read.txt") << neutralText(*again);
        else
            std::ofstream(folder + "/export/read.txt") << "error " << lastMessage() << "\n";
    }
};

TEST_F(PeerCrossCheck, FilesOfOtherProgramsReadAsTheyReadThemAndOurExportsReadBack) {
    const std::string python = pythonWithPeers();
    if (python.empty()) GTEST_SKIP() << "python3-ase, python3-pymatgen, python3-gemmi or openbabel is not installed";
    testsupport::TempDir dir;
    const std::string generate = python + " " + quoted(SCRIPT) + " generate " + quoted(dir.path());
    ASSERT_EQ(std::system(generate.c_str()), 0);

    std::ifstream listing(dir.file("cases.txt"));
    std::string line;
    int cases = 0;
    while (std::getline(listing, line)) {
        std::istringstream words(line);
        std::string name, fileName, kind;
        if (!(words >> name >> fileName)) continue;
        words >> kind;
        readAndExport(dir.file(name), fileName, kind == "asymmetric");
        ++cases;
    }
    ASSERT_GT(cases, 0);

    const std::string report = dir.file("check.txt");
    const std::string check = python + " " + quoted(SCRIPT) + " check " + quoted(dir.path()) + " >" +
                              quoted(report) + " 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << testsupport::readFile(report);
}

}  // namespace
