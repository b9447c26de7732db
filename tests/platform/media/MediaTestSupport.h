#pragma once
// Fixtures for the media tests: a scratch folder, pictures that carry their frame index as
// black and white blocks (readable after lossy coding), movies written with our own writer,
// and calls of the ffmpeg/ffprobe tools for what our writer does not make.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/media/MovieWriter.h"

namespace platform::media::testing {

class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/zss-media-XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made ? made : "/tmp";
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// 16 bits in two rows of eight 32 x 32 blocks, top-left; the rest mid grey.
inline void fillIndexPattern(uint8_t* bgra, int width, int height, size_t stride, int index) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bgra + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            uint8_t v = 128;
            const int bx = x / 32, by = y / 32;
            if (bx < 8 && by < 2) {
                v = ((index >> (by * 8 + bx)) & 1) ? 240 : 16;
            }
            row[4 * x + 0] = v;
            row[4 * x + 1] = v;
            row[4 * x + 2] = v;
            row[4 * x + 3] = 255;
        }
    }
}

inline void fillIndexPattern(const PixelBufferRef& buffer, int index) {
    PixelBuffer::ScopedLock lock(buffer);
    fillIndexPattern(lock.data(), buffer->width(), buffer->height(), buffer->bytesPerRow(), index);
}

// The index in a picture scaled to (width, height) from a pattern of patternWidth columns;
// -1 when a block is neither clearly black nor clearly white.
inline int readIndexPattern(const PixelBufferRef& buffer, int patternWidth = 0) {
    PixelBuffer::ScopedLock lock(buffer);
    const double scale = patternWidth > 0 ? double(buffer->width()) / patternWidth : 1.0;
    int index = 0;
    for (int bit = 0; bit < 16; ++bit) {
        const int bx = bit % 8, by = bit / 8;
        const int cx = static_cast<int>((bx * 32 + 16) * scale);
        const int cy = static_cast<int>((by * 32 + 16) * scale);
        const int r = std::max(1, static_cast<int>(6 * scale));
        long sum = 0, n = 0;
        for (int y = cy - r; y < cy + r; ++y) {
            for (int x = cx - r; x < cx + r; ++x) {
                sum += lock.row(y)[4 * x + 1];
                ++n;
            }
        }
        const long mean = sum / n;
        if (mean > 80 && mean < 176) {
            return -1;
        }
        if (mean >= 176) {
            index |= 1 << bit;
        }
    }
    return index;
}

// The same pattern in the luma plane of a planar picture (limited range: blocks at 16 and 235,
// the rest at 126, the grey of the BGRA pattern), chroma neutral.
inline void fillPlanarIndexPattern(const PixelBufferRef& buffer, int index) {
    PixelBuffer::ScopedLock lock(buffer);
    for (int y = 0; y < buffer->height(); ++y) {
        uint8_t* row = buffer->planeBaseAddress(0) + static_cast<size_t>(y) * buffer->bytesPerRow();
        for (int x = 0; x < buffer->width(); ++x) {
            const int bx = x / 32, by = y / 32;
            row[x] = (bx < 8 && by < 2) ? (((index >> (by * 8 + bx)) & 1) ? 235 : 16) : 126;
        }
    }
    for (int plane = 1; plane < 3; ++plane) {
        for (int y = 0; y < buffer->heightOfPlane(plane); ++y) {
            std::memset(buffer->planeBaseAddress(plane) +
                            static_cast<size_t>(y) * buffer->bytesPerRowOfPlane(plane),
                        128, static_cast<size_t>(buffer->widthOfPlane(plane)));
        }
    }
    buffer->setYuvColor(YuvMatrix::BT709, YuvRange::Limited);
}

// The index a planar picture's luma shows, as readIndexPattern reads a BGRA one.
inline int readPlanarIndexPattern(const PixelBufferRef& buffer) {
    PixelBuffer::ScopedLock lock(buffer);
    int index = 0;
    for (int bit = 0; bit < 16; ++bit) {
        const int cx = (bit % 8) * 32 + 16, cy = (bit / 8) * 32 + 16;
        long sum = 0, n = 0;
        for (int y = cy - 6; y < cy + 6; ++y) {
            const uint8_t* row =
                buffer->planeBaseAddress(0) + static_cast<size_t>(y) * buffer->bytesPerRow();
            for (int x = cx - 6; x < cx + 6; ++x) {
                sum += row[x];
                ++n;
            }
        }
        const long mean = sum / n;
        if (mean > 80 && mean < 170) {
            return -1;
        }
        if (mean >= 170) {
            index |= 1 << bit;
        }
    }
    return index;
}

struct MovieRecipe {
    int width = 256;
    int height = 128;
    int frames = 60;
    VideoCodec codec = VideoCodec::H264;
    int32_t timescale = 30000;
    MediaTime frameDuration{1000, 30000};
    MediaTime start = MediaTime::zero();  // time of the first frame
    int gop = 30;
    int bframes = 3;
    bool audio = false;
    std::vector<MediaTime> times;  // explicit frame times (variable rate) when not empty
    std::vector<MetadataItem> metadata;
    std::string preset = "veryfast";  // "ultrafast" writes no B-frames
};

// Writes frames showing their index; audio is a 441 Hz square wave, as long as the video.
inline Status writeIndexMovie(const std::string& path, const MovieRecipe& recipe) {
    MovieWriterSettings settings;
    settings.width = recipe.width;
    settings.height = recipe.height;
    settings.codec = recipe.codec;
    settings.videoTimescale = recipe.timescale;
    settings.frameDuration = recipe.frameDuration;
    settings.keyFrameInterval = recipe.gop;
    settings.maxBFrames = recipe.bframes;
    settings.preset = recipe.preset;
    settings.encoderThreads = 2;
    settings.audio = recipe.audio;
    settings.metadata = recipe.metadata;
    MovieWriter writer;
    Status status = writer.start(path, settings);
    if (!status) {
        return status;
    }
    auto frame = PixelBuffer::create(recipe.width, recipe.height);
    const int count = recipe.times.empty() ? recipe.frames : static_cast<int>(recipe.times.size());
    for (int i = 0; i < count; ++i) {
        fillIndexPattern(frame, i);
        const MediaTime t = recipe.times.empty()
                                ? recipe.start + MediaTime{recipe.frameDuration.value * i,
                                                           recipe.frameDuration.timescale}
                                : recipe.times[static_cast<size_t>(i)];
        status = writer.appendVideoFrame(frame, t);
        if (!status) {
            return status;
        }
    }
    if (recipe.audio) {
        const double seconds = count * recipe.frameDuration.seconds();
        const int samples = static_cast<int>(seconds * 44100);
        std::vector<int16_t> pcm(static_cast<size_t>(samples) * 2);
        for (int i = 0; i < samples; ++i) {
            const int16_t v = ((i / 50) % 2) ? 8000 : -8000;
            pcm[2 * i] = v;
            pcm[2 * i + 1] = v;
        }
        status = writer.appendAudio(pcm.data(), samples, recipe.start);
        if (!status) {
            return status;
        }
    }
    return writer.finish();
}

inline bool haveTool(const char* name) {
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

inline int runTool(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Standard output of a command, trimmed; with its log (standard error) too when asked.
inline std::string toolOutput(const std::string& command, bool withLog = false) {
    std::string out;
    if (FILE* pipe = popen((command + (withLog ? " 2>&1" : " 2>/dev/null")).c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            out.append(buffer, n);
        }
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace platform::media::testing
