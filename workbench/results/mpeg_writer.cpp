#include "results/mpeg_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int PICTURES_PER_SECOND = 25;
constexpr int GROUP_OF_PICTURES = 12;
constexpr int B_PICTURES = 2;                 // between reference pictures
constexpr int VBV_BUFFER_BITS = 20 * 16384;
constexpr int MAX_PICTURE_SIZE = 4088;        // 12-bit sizes, multiples of 8
const uint8_t USER_DATA[] = {0x00, 0x00, 0x01, 0xB2, 'M', 'P', 'E', 'G'};
const uint8_t SEQUENCE_END[] = {0x00, 0x00, 0x01, 0xB7};

struct Movie {
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* converter = nullptr;
    std::FILE* file = nullptr;
    int width = 0, height = 0;
    int64_t nextPts = 0;
    bool userDataWritten = false;
    bool failed = false;
    std::vector<uint8_t> lastBytes;  // the last 4 bytes written
};

Movie* movie = nullptr;

void release(Movie*& m) {
    if (m == nullptr) return;
    if (m->file != nullptr) std::fclose(m->file);
    sws_freeContext(m->converter);
    av_packet_free(&m->packet);
    av_frame_free(&m->frame);
    avcodec_free_context(&m->codec);
    delete m;
    m = nullptr;
}

bool writeBytes(Movie& m, const uint8_t* data, size_t size) {
    if (size == 0) return true;
    if (std::fwrite(data, 1, size, m.file) != size) return m.failed = true, false;
    m.lastBytes.insert(m.lastBytes.end(), data, data + size);
    if (m.lastBytes.size() > 4) m.lastBytes.erase(m.lastBytes.begin(), m.lastBytes.end() - 4);
    return true;
}

// Position of the next start code (00 00 01) at or after `from`, or size.
size_t nextStartCode(const uint8_t* data, size_t size, size_t from) {
    for (size_t i = from; i + 3 <= size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
    }
    return size;
}

// Writes a coded packet; the first one gets the user data "MPEG" right
// after its sequence header.
bool writePacket(Movie& m, const AVPacket& packet) {
    const uint8_t* data = packet.data;
    size_t size = size_t(packet.size);
    if (!m.userDataWritten) {
        size_t header = nextStartCode(data, size, 0);
        if (header + 4 <= size && data[header + 3] == 0xB3) {
            size_t after = nextStartCode(data, size, header + 4);
            m.userDataWritten = true;
            return writeBytes(m, data, after) && writeBytes(m, USER_DATA, sizeof USER_DATA) &&
                   writeBytes(m, data + after, size - after);
        }
    }
    return writeBytes(m, data, size);
}

bool drain(Movie& m) {
    for (;;) {
        int status = avcodec_receive_packet(m.codec, m.packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
        if (status < 0) return m.failed = true, false;
        bool ok = writePacket(m, *m.packet);
        av_packet_unref(m.packet);
        if (!ok) return false;
    }
}

}  // namespace

bool mpegStart(int pictures, int width, int height, double bitRate, const std::string& path) {
    (void)pictures;  // the stream simply ends after the last picture handed over
    release(movie);
    if (width < 8 || height < 8 || width > MAX_PICTURE_SIZE || height > MAX_PICTURE_SIZE || width % 8 != 0 ||
        height % 8 != 0 || !(bitRate > 0)) {
        return false;
    }
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (encoder == nullptr) return false;

    Movie* m = new Movie;
    m->width = width;
    m->height = height;
    m->codec = avcodec_alloc_context3(encoder);
    m->frame = av_frame_alloc();
    m->packet = av_packet_alloc();
    if (m->codec == nullptr || m->frame == nullptr || m->packet == nullptr) return release(m), false;

    AVCodecContext* c = m->codec;
    c->width = width;
    c->height = height;
    c->time_base = AVRational{1, PICTURES_PER_SECOND};
    c->framerate = AVRational{PICTURES_PER_SECOND, 1};
    c->gop_size = GROUP_OF_PICTURES;
    c->max_b_frames = B_PICTURES;
    c->bit_rate = int64_t(bitRate);
    // The bit rate is the peak rate of the video buffer, so that the
    // sequence header carries it with the buffer size of 20 units.
    c->rc_max_rate = c->bit_rate;
    c->rc_buffer_size = VBV_BUFFER_BITS;
    c->sample_aspect_ratio = AVRational{1, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->colorspace = AVCOL_SPC_BT470BG;
    c->color_range = AVCOL_RANGE_MPEG;
    c->thread_count = 1;
    if (avcodec_open2(c, encoder, nullptr) < 0) return release(m), false;

    m->frame->format = c->pix_fmt;
    m->frame->width = width;
    m->frame->height = height;
    if (av_frame_get_buffer(m->frame, 0) < 0) return release(m), false;
    m->converter = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                  nullptr, nullptr, nullptr);
    if (m->converter == nullptr) return release(m), false;
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(m->converter, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);

    m->file = std::fopen(path.c_str(), "wb");
    if (m->file == nullptr) return release(m), false;
    movie = m;
    return true;
}

bool mpegEncodePixels(int picture, const uint8_t* rgb, int width, int height) {
    if (movie == nullptr || movie->failed || rgb == nullptr || width <= 0 || height <= 0) return false;
    Movie& m = *movie;
    // Fit the picture to the movie's size: crop, or pad with black.
    std::vector<uint8_t> fitted(size_t(m.width) * size_t(m.height) * 3, 0);
    for (int row = 0; row < std::min(height, m.height); ++row) {
        std::memcpy(&fitted[size_t(row) * size_t(m.width) * 3], rgb + size_t(row) * size_t(width) * 3,
                    size_t(std::min(width, m.width)) * 3);
    }
    if (av_frame_make_writable(m.frame) < 0) return m.failed = true, false;
    const uint8_t* source[1] = {fitted.data()};
    const int sourceStride[1] = {m.width * 3};
    sws_scale(m.converter, source, sourceStride, 0, m.height, m.frame->data, m.frame->linesize);
    // Pictures come in display order; a repeated number still moves on.
    m.frame->pts = std::max<int64_t>(picture, m.nextPts);
    m.nextPts = m.frame->pts + 1;
    if (avcodec_send_frame(m.codec, m.frame) < 0) return m.failed = true, false;
    // Flushed at once: a disk that is full fails this picture, not the end.
    if (!drain(m)) return false;
    if (std::fflush(m.file) != 0) return m.failed = true, false;
    return true;
}

bool mpegEncodeFrame(int picture, const std::string& baseName) {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    if (movie == nullptr || !readPpmFile(baseName + ".ppm", rgb, width, height)) return false;
    return mpegEncodePixels(picture, rgb.data(), width, height);
}

bool mpegFinish() {
    if (movie == nullptr) return false;
    Movie& m = *movie;
    bool ok = !m.failed;
    if (ok) ok = avcodec_send_frame(m.codec, nullptr) >= 0 && drain(m);
    if (ok && (m.lastBytes.size() < 4 || std::memcmp(m.lastBytes.data(), SEQUENCE_END, 4) != 0)) {
        ok = writeBytes(m, SEQUENCE_END, sizeof SEQUENCE_END);
    }
    ok = std::fclose(m.file) == 0 && ok;
    m.file = nullptr;
    release(movie);
    return ok;
}

bool readPpmFile(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The header: "P6", width, height, maximum value, blank-separated, with
    // "#" comments, then one blank before the pixels.
    auto token = [&in](std::string& word) {
        word.clear();
        int c;
        while ((c = in.get()) != EOF) {
            if (c == '#') {
                while ((c = in.get()) != EOF && c != '\n') {
                }
                continue;
            }
            if (std::isspace(c)) {
                if (!word.empty()) return true;
                continue;
            }
            word += char(c);
        }
        return !word.empty();
    };
    std::string magic, w, h, maxValue;
    if (!token(magic) || magic != "P6" || !token(w) || !token(h) || !token(maxValue)) return false;
    try {
        width = std::stoi(w);
        height = std::stoi(h);
        if (std::stoi(maxValue) != 255) return false;
    } catch (...) {
        return false;
    }
    if (width <= 0 || height <= 0 || width > 1 << 15 || height > 1 << 15) return false;
    rgb.assign(size_t(width) * size_t(height) * 3, 0);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    return size_t(in.gcount()) == rgb.size();
}
