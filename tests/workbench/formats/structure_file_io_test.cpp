// The formats as the import and export commands reach them: by file name and
// export type, with the window's title and questions through its host.
#include "formats/structure_file_io.h"

#include <filesystem>
#include <string>
#include <vector>

#include "formats/document_file_commands.h"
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
    DocumentFileCommands commands(*doc, host);
    ASSERT_TRUE(commands.importFile(dir.file("copper.PDB"))) << host.lastMessage();
    EXPECT_EQ(host.integerQuestions, std::vector<std::string>{"PDB Import Options"});
    EXPECT_EQ(doc->atomCount, 4);
    EXPECT_EQ(host.viewersCreated, 1);

    host.title = "copper";
    host.pdbKind = 1;
    for (int type = 0; type < STRUCTURE_TYPE_COUNT; ++type) {
        // Each file named as its import knows it: by the extension, or else
        // by the title.
        const StructureFormat& format = structureFormat(StructureType(type));
        const std::string name = *format.extension ? std::string("out") + format.extension : format.importTitle;
        const std::string path = dir.file(name);
        ASSERT_TRUE(commands.exportFile(path, type)) << name << ": " << host.lastMessage();
        auto back = newDocument();
        AnsweringHost readerHost;
        DocumentFileCommands reader(*back, readerHost);
        ASSERT_TRUE(reader.importFile(path)) << name << ": " << readerHost.lastMessage();
        expectSameAtoms(*doc, *back, 1e-3);
        if (type == int(StructureType::Xtl)) {
            EXPECT_EQ(readerHost.title, "TITLE copper");
        }
    }
    EXPECT_NE(readFile(dir.file("out.xyz")).find("data_copper"), std::string::npos);
}

// An import with a progress reports the bytes read, about every megabyte;
// stopped, it reads no further and ends without a message.
TEST_F(StructureFileIo, ImportReportsTheBytesReadAndStopsWhenAsked) {
    TempDir dir;
    const int atoms = 100000;
    std::string text = std::to_string(atoms) + "\ncopper\n";
    for (int i = 0; i < atoms; ++i)
        text += "Cu " + std::to_string(i % 100) + ".5 " + std::to_string(i / 100 % 100) + ".25 " +
                std::to_string(i / 10000) + ".125\n";
    const std::string path = dir.file("copper.xyz");
    writeFile(path, text);
    struct Progress : WorkProgress {
        int answers = 0;
        std::vector<int64_t> done;
        bool report(int64_t n, int64_t total) override {
            EXPECT_EQ(total, int64_t(total_));
            done.push_back(n);
            return int(done.size()) <= answers;
        }
        size_t total_ = 0;
    };
    for (int answers : {0, 1000}) {
        SCOPED_TRACE(answers);
        auto doc = newDocument();
        AnsweringHost host;
        DocumentFileCommands commands(*doc, host);
        Progress progress;
        progress.answers = answers;
        progress.total_ = text.size();
        const bool imported = commands.importFile(path, &progress);
        EXPECT_TRUE(host.messages.empty()) << host.lastMessage();
        ASSERT_FALSE(progress.done.empty());
        EXPECT_GE(progress.done[0], int64_t(1) << 20);
        if (answers == 0) {
            EXPECT_FALSE(imported);
            EXPECT_EQ(progress.done.size(), 1u);
            continue;
        }
        EXPECT_TRUE(imported);
        EXPECT_EQ(doc->atomCount, atoms);
        EXPECT_EQ(progress.done.size(), text.size() >> 20);
    }
}

// A reader's errors name the file it reads, and say nothing once the user
// stopped the reading; a reading of no named file speaks plainly.
TEST_F(StructureFileIo, ReadersErrorsNameTheirFileUntilItsReadingStops) {
    FakeDocumentHost host;
    bool stopped = false;
    const FileBeingRead reading{"/data/a.xyz", [&] { return stopped; }};
    formatContextFor(host, programReference(), &reading).ui.error("", "Bad line");
    EXPECT_EQ(host.lastMessage(), "/data/a.xyz:\nBad line");
    formatContextFor(host, programReference()).ui.error("", "Bad line");
    EXPECT_EQ(host.lastMessage(), "Bad line");
    host.messages.clear();
    stopped = true;
    formatContextFor(host, programReference(), &reading).ui.error("", "Bad line");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(StructureFileIo, FormatMessagesKeepTheirTitlesAndCancelWritesNothing) {
    TempDir dir;
    writeFile(dir.file("a.xyzc"), "1\nt\nO 0 0 0\nBox\n");
    auto doc = newDocument();
    AnsweringHost host;
    DocumentFileCommands commands(*doc, host);
    EXPECT_FALSE(commands.importFile(dir.file("a.xyzc")));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, "");
    EXPECT_EQ(host.messages[0].text, dir.file("a.xyzc") + ":\nCell Vectors or Cell directive not found.");

    auto molecule = newDocument();
    fillDocument(*molecule, programReference(), 1, 1, 1, 90, 90, 90, {{"O", 0, 0, 0}});
    molecule->nonPeriodic = 1;
    AnsweringHost exportHost;
    DocumentFileCommands exporter(*molecule, exportHost);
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
