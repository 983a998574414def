#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "results/avi_writer.h"
#include "support/test_support.h"

using testsupport::ChangeDir;
using testsupport::TempDir;

namespace {

uint32_t le32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}

// A frame whose every pixel differs: red from x, green from y, blue from the
// frame number.
std::vector<Color> testFrame(int width, int height, int number) {
    std::vector<Color> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(makeColor(unsigned(x * 7), unsigned(y * 11), unsigned(number * 60)));
    return pixels;
}

std::string runCommand(const std::string& command) {
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

bool haveProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

TEST(AviWriterTest, WritesARiffFileOfUncompressedKeyFrames) {
    TempDir dir;
    ChangeDir inDir(dir.path());
    testsupport::writeFile("output.avi", "an old movie that must go");
    const int width = 401, height = 3;
    ASSERT_TRUE(aviOpen());
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(aviAddFrame(i, testFrame(width, height, i).data(), width, height));
    ASSERT_TRUE(aviClose());

    std::string file = testsupport::readFile("output.avi");
    ASSERT_GT(file.size(), 224u);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(file, 4), file.size() - 8);
    EXPECT_EQ(file.substr(8, 4), "AVI ");
    EXPECT_EQ(le32(file, 32), 200000u) << "5 frames per second";
    EXPECT_EQ(le32(file, 48), 2u) << "total frames";
    EXPECT_EQ(file.substr(108, 4), "vids");
    EXPECT_EQ(le32(file, 128), 1u);
    EXPECT_EQ(le32(file, 132), 5u);
    EXPECT_EQ(le32(file, 140), 2u) << "stream length";
    // The bitmap header: 24-bit BI_RGB, rows padded to 4 bytes (401 · 3 → 1204).
    EXPECT_EQ(file.substr(164, 4), "strf");
    EXPECT_EQ(le32(file, 172), 40u);
    EXPECT_EQ(le32(file, 176), uint32_t(width));
    EXPECT_EQ(le32(file, 180), uint32_t(height));
    EXPECT_EQ(le32(file, 184), 1u | 24u << 16);
    EXPECT_EQ(le32(file, 188), 0u);
    EXPECT_EQ(le32(file, 192), 1204u * height);

    size_t movi = file.find("movi");
    ASSERT_NE(movi, std::string::npos);
    EXPECT_EQ(file.substr(movi + 4, 4), "00db");
    EXPECT_EQ(le32(file, movi + 8), 1204u * height);
    // The first stored row is the bottom one, blue-green-red.
    size_t pixel = movi + 12;
    EXPECT_EQ(uint8_t(file[pixel]), 0);                // blue of frame 0
    EXPECT_EQ(uint8_t(file[pixel + 1]), (height - 1) * 11);  // green of the bottom row
    size_t index = file.find("idx1");
    ASSERT_NE(index, std::string::npos);
    EXPECT_EQ(le32(file, index + 4), 32u);
    EXPECT_EQ(le32(file, index + 12), 0x10u) << "key frame";
    EXPECT_EQ(le32(file, index + 16), 4u) << "offset from the movi list's type";
    EXPECT_EQ(le32(file, movi - 4), index - movi);
}

TEST(AviWriterTest, FramesOfAnotherSizeAreFittedToTheFirst) {
    TempDir dir;
    AviWriter writer;
    ASSERT_TRUE(writer.open(dir.file("movie.avi")));
    ASSERT_TRUE(writer.addFrame(testFrame(8, 4, 0).data(), 8, 4));
    ASSERT_TRUE(writer.addFrame(testFrame(12, 2, 1).data(), 12, 2));
    ASSERT_TRUE(writer.close());
    std::string file = testsupport::readFile(dir.file("movie.avi"));
    size_t second = file.find("00db", file.find("00db") + 4);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(le32(file, second + 4), 96u) << "the first frame's size";
    EXPECT_EQ(uint8_t(file[second + 8]), 0) << "the missing bottom rows are black";
    EXPECT_EQ(uint8_t(file[second + 8 + 2 * 24]), 60) << "the frame's top rows come next";

    AviWriter broken;
    EXPECT_FALSE(broken.open(dir.file("no-such-folder/movie.avi")));
    EXPECT_FALSE(broken.addFrame(testFrame(8, 4, 0).data(), 8, 4));
}

// The movie must be readable by a common video tool: two frames at 5 per
// second last 0.4 s and decode to the pixels given.
TEST(AviWriterTest, ReadableByFfprobe) {
    if (!haveProgram("ffprobe") || !haveProgram("ffmpeg")) GTEST_SKIP() << "ffprobe is not installed";
    TempDir dir;
    ChangeDir inDir(dir.path());
    const int width = 33, height = 18;
    ASSERT_TRUE(aviOpen());
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(aviAddFrame(i, testFrame(width, height, i).data(), width, height));
    ASSERT_TRUE(aviClose());

    std::string probe = runCommand(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_type,width,height,nb_read_frames,r_frame_rate,duration -of default=nw=1 output.avi");
    EXPECT_NE(probe.find("codec_type=video"), std::string::npos) << probe;
    EXPECT_NE(probe.find("width=33"), std::string::npos) << probe;
    EXPECT_NE(probe.find("height=18"), std::string::npos) << probe;
    EXPECT_NE(probe.find("r_frame_rate=5/1"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=2"), std::string::npos) << probe;
    EXPECT_NE(probe.find("duration=0.4"), std::string::npos) << probe;

    std::string rgb = runCommand("ffmpeg -v error -i output.avi -f rawvideo -pix_fmt rgb24 -");
    ASSERT_EQ(rgb.size(), size_t(2 * width * height * 3));
    for (int i = 0; i < 2; ++i) {
        std::vector<Color> expected = testFrame(width, height, i);
        for (size_t p = 0; p < expected.size(); ++p) {
            size_t at = (size_t(i) * expected.size() + p) * 3;
            ASSERT_EQ(makeColor(uint8_t(rgb[at]), uint8_t(rgb[at + 1]), uint8_t(rgb[at + 2])), expected[p])
                << "frame " << i << " pixel " << p;
        }
    }
}

// A disk that fills up in the middle of a movie fails the frame that does
// not fit, every later one and the close: the movie is not complete.
TEST(AviWriterTest, AFailedWriteFailsTheFrameAndTheClose) {
    TempDir dir;
    const std::string path = dir.file("output.avi");
    const std::vector<Color> pixels = testFrame(16, 8, 1);
    const unsigned long long frameBytes = 8 + 8 * aviRowBytes(16);
    AviWriter writer;
    ASSERT_TRUE(writer.open(path));
    ASSERT_TRUE(writer.addFrame(pixels.data(), 16, 8));
    {
        testsupport::FileSizeLimit full(std::filesystem::file_size(path) + frameBytes + frameBytes / 2);
        EXPECT_TRUE(writer.addFrame(pixels.data(), 16, 8));
        EXPECT_FALSE(writer.addFrame(pixels.data(), 16, 8));
    }
    EXPECT_FALSE(writer.addFrame(pixels.data(), 16, 8));
    EXPECT_FALSE(writer.close());
}
