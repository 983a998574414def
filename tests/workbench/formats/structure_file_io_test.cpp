// The formats as the import and export commands reach them: by file name and
// export type, with the window's title and questions through its host.
#include "formats/structure_file_io.h"

#include <filesystem>

#include "document/document_commands.h"
#include "formats/structure_formats.h"
#include "fake_document_host.h"
#include "format_test_support.h"
#include "support/test_support.h"

using namespace formattest;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

struct AnsweringHost : FakeDocumentHost {
    std::optional<int> integerAnswer, pdbKind;
    std::vector<std::string> integerQuestions;
    std::optional<int> askInteger(const std::string& t, const std::string&, int, int, int) override {
        integerQuestions.push_back(t);
        return integerAnswer;
    }
    std::optional<int> choosePdbExportKind() override { return pdbKind; }
};

class StructureFileIo : public FormatTest {};

TEST_F(StructureFileIo, ImportAsksThroughTheWindowAndExportsEveryType) {
    TempDir dir;
    writeFile(dir.file("copper.PDB"),
              "CRYST1    3.615    3.615    3.615  90.00  90.00  90.00 F m -3 m\n"
              "ATOM        CU                   0.000   0.000   0.000\n");
    auto doc = newDocument();
    AnsweringHost host;
    host.integerAnswer = 1;
    DocumentCommands commands(*doc, host);
    ASSERT_TRUE(commands.importFile(dir.file("copper.PDB"))) << host.lastMessage();
    EXPECT_EQ(host.integerQuestions, std::vector<std::string>{"PDB Import Options"});
    EXPECT_EQ(doc->atomCount, 4);
    EXPECT_EQ(host.viewersCreated, 1);

    host.title = "copper";
    host.pdbKind = 1;
    const char* const names[] = {"out.pdb", "out.cif", "out.xtl", "out.xyz", "out.mop", "POSCAR", "out.xyzc"};
    for (int type = 0; type < STRUCTURE_TYPE_COUNT; ++type) {
        const std::string path = dir.file(names[type]);
        ASSERT_TRUE(commands.exportFile(path, type)) << names[type] << ": " << host.lastMessage();
        auto back = newDocument();
        AnsweringHost readerHost;
        DocumentCommands reader(*back, readerHost);
        ASSERT_TRUE(reader.importFile(path)) << names[type] << ": " << readerHost.lastMessage();
        expectSameAtoms(*doc, *back, 1e-3);
        if (type == int(StructureType::Xtl)) {
            EXPECT_EQ(readerHost.title, "TITLE copper");
        }
    }
    EXPECT_NE(readFile(dir.file("out.xyz")).find("data_copper"), std::string::npos);
}

TEST_F(StructureFileIo, FormatMessagesKeepTheirTitlesAndCancelWritesNothing) {
    TempDir dir;
    writeFile(dir.file("a.xyzc"), "1\nt\nO 0 0 0\nBox\n");
    auto doc = newDocument();
    AnsweringHost host;
    DocumentCommands commands(*doc, host);
    EXPECT_FALSE(commands.importFile(dir.file("a.xyzc")));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, "");
    EXPECT_EQ(host.messages[0].text, dir.file("a.xyzc") + ":\nCell Vectors or Cell directive not found.");

    auto molecule = newDocument();
    fillDocument(*molecule, programReference(), 1, 1, 1, 90, 90, 90, {{"O", 0, 0, 0}});
    molecule->nonPeriodic = 1;
    AnsweringHost exportHost;
    DocumentCommands exporter(*molecule, exportHost);
    EXPECT_FALSE(exporter.exportFile(dir.file("m.cif"), int(StructureType::Cif)));
    ASSERT_EQ(exportHost.messages.size(), 1u);
    EXPECT_EQ(exportHost.messages[0].title, "None periodic structure");

    EXPECT_FALSE(std::filesystem::exists(dir.file("m.cif")));

    // Cancel in the PDB options: no file, and an old one keeps its text.
    EXPECT_FALSE(exporter.exportFile(dir.file("m.pdb"), int(StructureType::Pdb)));
    EXPECT_FALSE(std::filesystem::exists(dir.file("m.pdb")));
    writeFile(dir.file("old.pdb"), "keep\n");
    EXPECT_FALSE(exporter.exportFile(dir.file("old.pdb"), int(StructureType::Pdb)));
    EXPECT_EQ(readFile(dir.file("old.pdb")), "keep\n");
    EXPECT_EQ(exportHost.messages.size(), 1u);
    // No temporary file stays behind either.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "a.xyzc" || entry.path().filename() == "old.pdb") << entry.path();
}

}  // namespace
