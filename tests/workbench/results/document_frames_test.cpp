// Frames read into a document for the analyses and the animation, the copy
// that puts the document back afterwards, and the velocity files beside the
// frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/document_file_commands.h"
#include "formats/structure_file_io.h"
#include "results/document_frames.h"
#include "results/image_files.h"
#include "support/test_support.h"
#include "workbench/document/scene_fixture.h"
#include "workbench/formats/fake_document_host.h"
#include "workbench/results/pdb_frames.h"

using testsupport::TempDir;
using testsupport::writeFile;

namespace {

using pdbframes::argonFrame;

constexpr double ARGON_MASS = 39.948;

class DocumentFramesTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        reference_.elements[17].symbol = "Ar";
        reference_.elements[17].mass = ARGON_MASS;
        argon = addType(doc, "Ar", makeColor(0, 200, 200), 0.5);
        for (int i = 0; i < 3; ++i) addAtom(doc, i, 0, 0, argon);
    }
    FormatContext context() { return formatContextFor(host, reference_); }

    DocumentData doc{&reference_};
    FakeDocumentHost host;
    DocumentFileCommands commands{doc, host};
    int argon = 0;
    TempDir dir;
};

}  // namespace

TEST_F(DocumentFramesTest, FramesReplaceTheAtomsAndAMissingFileIsPassedOver) {
    writeFile(dir.file("0.pdb"), argonFrame({{1, 1, 1}, {2, 2, 2}}));
    writeFile(dir.file("2.pdb"), argonFrame({{3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}}));
    doc.frameFiles = {"animation list"};
    const FormatContext ctx = context();
    DocumentFrames frames(doc, {dir.file("0.pdb"), dir.file("1.pdb"), dir.file("2.pdb")}, ctx);
    FrameAtoms frame;
    ASSERT_TRUE(frames.nextFrame(frame));
    EXPECT_EQ(doc.atomCount, 2);
    EXPECT_EQ(doc.frameIndex, 1);
    EXPECT_EQ(frame.count(), 2);
    EXPECT_DOUBLE_EQ(frame.y[1], 2);
    EXPECT_EQ(frame.types[0], argon);

    EXPECT_FALSE(frames.nextFrame(frame));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, "Error");
    EXPECT_EQ(host.messages[0].text, "Can not open file " + dir.file("1.pdb"));
    EXPECT_EQ(doc.atomCount, 2);

    // The cursor has moved past the missing file: the next frame is the third.
    ASSERT_TRUE(frames.nextFrame(frame));
    EXPECT_EQ(frame.count(), 4);
    EXPECT_DOUBLE_EQ(doc.atomX[3], 6);
    EXPECT_EQ(doc.frameIndex, 3);
    EXPECT_FALSE(frames.nextFrame(frame));
    EXPECT_EQ(frames.framesRead(), 2);
    EXPECT_EQ(doc.frameFiles, std::vector<std::string>{"animation list"});
}

TEST_F(DocumentFramesTest, TheCopyPutsTheDocumentBackAndKeepsItsPath) {
    doc.documentPath = "/jobs/argon.tvr";
    doc.atomSelected[1] = 1;
    doc.selectedCount = 1;
    std::string copyPath;
    {
        DocumentCopy copy(commands, "kyqtemp_msd.tmp");
        ASSERT_TRUE(copy.saved());
        copyPath = doc.tempFolder.path() + "/kyqtemp_msd.tmp";
        EXPECT_TRUE(testsupport::fileExists(copyPath));
        writeFile(dir.file("frame.pdb"), argonFrame({{9, 9, 9}}));
        const FormatContext ctx = context();
        DocumentFrames frames(doc, {dir.file("frame.pdb")}, ctx);
        FrameAtoms frame;
        ASSERT_TRUE(frames.nextFrame(frame));
        ASSERT_EQ(doc.atomCount, 1);
        EXPECT_TRUE(copy.restore());
        EXPECT_FALSE(testsupport::fileExists(copyPath));
    }
    EXPECT_EQ(doc.atomCount, 3);
    EXPECT_DOUBLE_EQ(doc.atomX[2], 2);
    EXPECT_EQ(doc.selectedCount, 1);
    EXPECT_EQ(doc.documentPath, "/jobs/argon.tvr");
    EXPECT_EQ(host.title, "Untitled1");
    EXPECT_TRUE(host.recentFiles.empty());
    EXPECT_EQ(doc.loading, 0);

    // Leaving the scope without restore() restores too.
    {
        DocumentCopy copy(commands, "kyqrdf_rdf.tmp");
        ASSERT_TRUE(copy.saved());
        doc.atomCount = 0;
    }
    EXPECT_EQ(doc.atomCount, 3);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(DocumentFramesTest, TheAnimationLoadsFramesByTheirExtension) {
    writeFile(dir.file("a.PDB"), argonFrame({{1, 2, 3}}));
    writeFile(dir.file("a.xyz"), "1\n\nAr 0 0 0\n");
    writeFile(dir.file("b.cif"), "data_b\n_symmetry_space_group_name_H-M 'P 21'\n");
    const FormatContext ctx = context();
    EXPECT_EQ(loadFrameFile(doc, dir.file("a.PDB"), ctx), FrameLoad::Loaded);
    EXPECT_EQ(doc.atomCount, 1);
    EXPECT_DOUBLE_EQ(doc.atomZ[0], 3);
    EXPECT_EQ(loadFrameFile(doc, dir.file("a.xyz"), ctx), FrameLoad::InvalidExtension);
    EXPECT_EQ(loadFrameFile(doc, dir.file("missing.pdb"), ctx), FrameLoad::CannotOpen);
    EXPECT_EQ(loadFrameFile(doc, dir.file("b.cif"), ctx), FrameLoad::Unreadable);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.lastMessage(), "Only P1 space group allowed");
    EXPECT_EQ(doc.atomCount, 1);
}

TEST_F(DocumentFramesTest, VelocitiesColourEveryAtomOfTheFrame) {
    // 500 K and 2000 K for one argon atom (no centre-of-mass correction).
    const double v500 = std::sqrt(500 / (ARGON_MASS * COLOUR_TEMPERATURE_FACTOR));
    const double v2000 = std::sqrt(2000 / (ARGON_MASS * COLOUR_TEMPERATURE_FACTOR));
    // The factor turns the file's numbers into m/s.
    writeFile(dir.file("0.v"), "100\n" + std::to_string(v500 / 100) + " 0 0\n0 " + std::to_string(v2000 / 100) +
                                   " 0\n");
    ASSERT_TRUE(readFrameVelocities(doc, reference_, dir.file("0.v"), 0, 1000, false));
    ASSERT_EQ(doc.atomColors.size(), 3u);
    EXPECT_EQ(doc.atomColors[0], makeColor(0, 255, 0));
    EXPECT_EQ(doc.atomColors[1], makeColor(255, 0, 0));
    // A short file: the last atom repeats the velocities read before it.
    EXPECT_EQ(doc.atomColors[2], makeColor(255, 0, 0));
    ASSERT_TRUE(readFrameVelocities(doc, reference_, dir.file("0.v"), 0, 1000, true));
    EXPECT_EQ(doc.atomColors[0], makeColor(255, 0, 255));
    EXPECT_EQ(doc.atomColors[1], makeColor(0, 255, 255));

    // The table follows a frame with more atoms.
    addAtom(doc, 5, 5, 5, argon);
    ASSERT_TRUE(readFrameVelocities(doc, reference_, dir.file("0.v"), 0, 1000, false));
    EXPECT_EQ(doc.atomColors.size(), 4u);
    EXPECT_FALSE(readFrameVelocities(doc, reference_, dir.file("none.v"), 0, 1000, false));
    EXPECT_EQ(doc.atomColors.size(), 4u);
}

TEST_F(DocumentFramesTest, TemperatureOfAVelocityFileFollowsTheAtomChoice) {
    // Atoms 0 and 1 move against each other, atom 2 rests: all three share
    // the kinetic energy of the first two.
    writeFile(dir.file("t.v"), "1\n300 0 0\n-300 0 0\n0 0 0\n");
    const double pair = 2 * ARGON_MASS * 300 * 300 * KINETIC_TEMPERATURE_FACTOR;
    double t = 0;
    ASSERT_TRUE(temperatureOfVelocityFile(doc, reference_, dir.file("t.v"), CHOICE_ALL, t));
    EXPECT_NEAR(t, pair / 3, 1e-9);
    doc.atomSelected[0] = 1;
    doc.atomSelected[1] = 1;
    doc.selectedCount = 2;
    ASSERT_TRUE(temperatureOfVelocityFile(doc, reference_, dir.file("t.v"), CHOICE_SELECTED, t));
    EXPECT_NEAR(t, pair / 2, 1e-9);
    EXPECT_FALSE(temperatureOfVelocityFile(doc, reference_, dir.file("missing.v"), CHOICE_ALL, t));
}

TEST(ImageFilesTest, ThePatternDecidesTheFormatAndTheMissingExtension) {
    EXPECT_EQ(imageFormatOf(3), ImageFormat::Gif);
    EXPECT_EQ(imageFormatOf(7), ImageFormat::Bmp);
    EXPECT_EQ(imageFileName("/tmp/pic", ImageFormat::Xpm), "/tmp/pic.xpm");
    EXPECT_EQ(imageFileName("/tmp/pic.png", ImageFormat::Bmp), "/tmp/pic.png");
    EXPECT_EQ(imageFileName("/tmp/v1.0/pic", ImageFormat::Ppm), "/tmp/v1.0/pic.ppm");
    EXPECT_EQ(std::string(IMAGE_PATTERNS).find("XBM (*.xbm)"), std::string(IMAGE_PATTERNS).size() - 11);
}
