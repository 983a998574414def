#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "results/mpeg_writer.h"
#include "support/test_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

using testsupport::ChangeDir;
using testsupport::TempDir;

namespace {

struct DecodedPicture {
    int width = 0, height = 0;
    double meanLuma = 0;
};

// Decodes an MPEG-1 video stream with libavcodec's own decoder.
std::vector<DecodedPicture> decodeStream(const std::string& bytes) {
    std::vector<DecodedPicture> pictures;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG1VIDEO);
    AVCodecParserContext* parser = av_parser_init(codec->id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (avcodec_open2(context, codec, nullptr) < 0) return pictures;

    auto receive = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            DecodedPicture picture;
            picture.width = frame->width;
            picture.height = frame->height;
            double sum = 0;
            for (int y = 0; y < frame->height; ++y)
                for (int x = 0; x < frame->width; ++x) sum += frame->data[0][y * frame->linesize[0] + x];
            picture.meanLuma = sum / (frame->width * frame->height);
            pictures.push_back(picture);
        }
    };
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    data.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const uint8_t* at = data.data();
    int left = int(bytes.size());
    while (left > 0) {
        int used = av_parser_parse2(parser, context, &packet->data, &packet->size, at, left, AV_NOPTS_VALUE,
                                    AV_NOPTS_VALUE, 0);
        at += used;
        left -= used;
        if (packet->size > 0 && avcodec_send_packet(context, packet) == 0) receive();
    }
    av_parser_parse2(parser, context, &packet->data, &packet->size, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (packet->size > 0 && avcodec_send_packet(context, packet) == 0) receive();
    avcodec_send_packet(context, nullptr);
    receive();

    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    av_parser_close(parser);
    return pictures;
}

void writeGreyPpm(const std::string& path, int width, int height, int grey) {
    std::string data = "P6\n# a frame\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    data.append(size_t(width * height * 3), char(grey));
    testsupport::writeFile(path, data);
}

// Luma of a grey level in the studio range the movie is coded in.
double lumaOf(int grey) { return 16 + 219.0 * grey / 255; }

}  // namespace

// Pictures handed over in display order come back from the decoder in the
// same order, all of them, even though B pictures are coded out of order.
TEST(MpegWriterTest, StreamDecodesToThePicturesInOrder) {
    TempDir dir;
    ChangeDir inDir(dir.path());
    const int width = mpegPictureSize(403), height = mpegPictureSize(297);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 296);
    const int greys[] = {20, 200, 60, 240, 100, 140, 180};
    const int count = int(std::size(greys));
    ASSERT_TRUE(mpegStart(30, width, height, 8000000.0));
    for (int i = 0; i < count; ++i) {
        std::string base = "0000000" + std::to_string(i);
        writeGreyPpm(base + ".ppm", width, height, greys[i]);
        ASSERT_TRUE(mpegEncodeFrame(i, base)) << "picture " << i;
        std::remove((base + ".ppm").c_str());
    }
    ASSERT_TRUE(mpegFinish());

    std::string stream = testsupport::readFile("mpg.mpg");
    ASSERT_GT(stream.size(), 12u);
    EXPECT_EQ(stream.substr(0, 4), std::string("\0\0\1\xB3", 4)) << "a sequence header first";
    auto byte = [&stream](size_t i) { return unsigned(uint8_t(stream[i])); };
    EXPECT_EQ(byte(4) << 4 | byte(5) >> 4, 400u);
    EXPECT_EQ((byte(5) & 15) << 8 | byte(6), 296u);
    EXPECT_EQ(byte(7) >> 4, 1u) << "square pixels";
    EXPECT_EQ(byte(7) & 15, 3u) << "25 pictures per second";
    EXPECT_EQ(byte(8) << 10 | byte(9) << 2 | byte(10) >> 6, 20000u) << "8 Mbit/s in units of 400 bit/s";
    EXPECT_EQ((byte(10) & 31) << 5 | byte(11) >> 3, 20u) << "the video buffer size";
    size_t userData = stream.find(std::string("\0\0\1\xB2MPEG", 8));
    ASSERT_NE(userData, std::string::npos);
    EXPECT_EQ(stream.find(std::string("\0\0\1\xB8", 4)), userData + 8) << "the user data precede the first group";
    EXPECT_EQ(stream.substr(stream.size() - 4), std::string("\0\0\1\xB7", 4)) << "the sequence end code";

    std::vector<DecodedPicture> pictures = decodeStream(stream);
    ASSERT_EQ(int(pictures.size()), count) << "the movie holds exactly the pictures handed over";
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(pictures[size_t(i)].width, width);
        EXPECT_EQ(pictures[size_t(i)].height, height);
        EXPECT_NEAR(pictures[size_t(i)].meanLuma, lumaOf(greys[i]), 3.0) << "picture " << i;
    }
}

TEST(MpegWriterTest, PicturesOfAnotherSizeAndFailures) {
    TempDir dir;
    ChangeDir inDir(dir.path());
    ASSERT_TRUE(mpegStart(2, 32, 32, 8000000.0));
    // A larger picture is cropped: its top-left 32 x 32 pixels are grey 200.
    std::vector<uint8_t> big(size_t(64 * 48 * 3), 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if (x < 32 && y < 32) big[size_t((y * 64 + x) * 3)] = big[size_t((y * 64 + x) * 3 + 1)] =
                                      big[size_t((y * 64 + x) * 3 + 2)] = 200;
    EXPECT_TRUE(mpegEncodePixels(0, big.data(), 64, 48));
    EXPECT_FALSE(mpegEncodeFrame(1, "no-such-picture")) << "a missing picture file is reported";
    writeGreyPpm("plain.ppm", 16, 16, 40);
    EXPECT_TRUE(mpegEncodeFrame(1, "plain"));
    ASSERT_TRUE(mpegFinish());
    std::vector<DecodedPicture> pictures = decodeStream(testsupport::readFile("mpg.mpg"));
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_NEAR(pictures[0].meanLuma, lumaOf(200), 3.0);
    // A smaller picture is padded with black: a quarter grey 40, the rest black.
    EXPECT_NEAR(pictures[1].meanLuma, (lumaOf(40) + 3 * lumaOf(0)) / 4, 3.0);

    EXPECT_FALSE(mpegEncodeFrame(0, "plain")) << "no movie is begun";
    EXPECT_FALSE(mpegFinish());
    EXPECT_FALSE(mpegStart(1, 4, 32, 8000000.0)) << "too narrow";
    EXPECT_FALSE(mpegStart(1, 36, 32, 8000000.0)) << "not a multiple of 8";
    std::filesystem::create_directory("blocked");
    {
        ChangeDir blocked("blocked");
        std::filesystem::create_directory("mpg.mpg");
        EXPECT_FALSE(mpegStart(1, 32, 32, 8000000.0)) << "the file cannot be created";
    }

    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    testsupport::writeFile("text.ppm", "P3\n1 1\n255\n0 0 0\n");
    EXPECT_FALSE(readPpmFile("text.ppm", rgb, w, h)) << "only raw PPM";
    testsupport::writeFile("short.ppm", "P6\n4 4\n255\nabc");
    EXPECT_FALSE(readPpmFile("short.ppm", rgb, w, h)) << "a truncated picture";
}

// A disk that fills up in the middle of a movie fails the picture whose
// stream does not fit, every later one and the end: the movie is not
// complete.
TEST(MpegWriterTest, AFailedWriteFailsThePictureAndTheEnd) {
    TempDir dir;
    ChangeDir inDir(dir.path());
    ASSERT_TRUE(mpegStart(12, 32, 32, 8000000.0));
    std::vector<uint8_t> grey(size_t(32 * 32 * 3), 0);
    int firstFailure = -1;
    {
        testsupport::FileSizeLimit full(std::filesystem::file_size("mpg.mpg") + 64);
        for (int i = 0; i < 12; ++i) {
            std::fill(grey.begin(), grey.end(), uint8_t(20 * i));
            const bool ok = mpegEncodePixels(i, grey.data(), 32, 32);
            if (!ok && firstFailure < 0) firstFailure = i;
            if (firstFailure >= 0) EXPECT_FALSE(ok) << "picture " << i;
        }
    }
    EXPECT_GE(firstFailure, 0);
    EXPECT_FALSE(mpegFinish());
}
