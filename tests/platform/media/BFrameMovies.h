#pragma once
// Movies encoded by the ffmpeg tool as the cameras do (29.97 frames per second, a key frame every
// 15, B-frames; x265 with its defaults makes open groups of pictures, whose leading pictures are
// decoded after the next key frame), with a click in the sound every five frames; the ranges
// that trims of them are checked over; and what the tool plays of a copy, edit lists honoured,
// checked against the source frame by frame and click by click.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "MediaTestSupport.h"

namespace platform::media::testing {

struct BFrameMovie {
    const char* name;
    const char* codec;
};
inline const BFrameMovie kBFrameMovies[] = {
    {"h264-bframes.mp4", "-c:v libx264 -x264-params keyint=15:min-keyint=15:scenecut=0"},
    {"hevc-closed-gop.mp4",
     "-c:v libx265 -tag:v hvc1 -x265-params keyint=15:min-keyint=15:scenecut=0:open-gop=0:"
     "log-level=error"},
    {"hevc-open-gop.mp4",
     "-c:v libx265 -tag:v hvc1 -x265-params keyint=15:min-keyint=15:scenecut=0:log-level=error"},
};
constexpr int kBFrameMovieFrames = 60;
constexpr double kFrameSeconds = 1001.0 / 30000.0;
constexpr int kClickEvery = 5;  // frames; the first click is at frame kFirstClick
constexpr int kFirstClick = 2;
// Sound goes on in whole packets of 1024 samples: a part's sound may begin up to half a packet
// away from its picture, and a click is found to within a millisecond or two.
constexpr double kSoundSlack = 0.5 * 1024.0 / 44100.0 + 0.002;

inline double frameTime(int frame) {
    return frame * kFrameSeconds;
}

// Movies in dir (all three when none is named), from one run of the tool (its start-up costs
// more than these small frames); false when the tool fails.
inline bool makeBFrameMovies(const ScratchDir& dir,
                             const std::vector<BFrameMovie>& movies = {std::begin(kBFrameMovies),
                                                                       std::end(kBFrameMovies)}) {
    std::string outputs;
    for (const BFrameMovie& m : movies) {
        outputs += std::string(" -map 0:v -map 1:a -t 2.002 -pix_fmt yuv420p ") + m.codec +
                   " -c:a aac -b:a 64k '" + dir.file(m.name) + "'";
    }
    return runTool(
               "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=128x64:rate=30000/1001 "
               "-f lavfi -i 'aevalsrc=0.8*lt(mod(t*30000/1001+" +
               std::to_string(kClickEvery - kFirstClick) + "\\," + std::to_string(kClickEvery) +
               ")\\,0.06):s=44100:c=stereo:d=2.002'" + outputs) == 0;
}

// Ranges of trims, as the frames whose times lie in [start, end), over the key frames 0, 15, 30
// and 45 and (open groups) the leading pictures 11 to 14, 26 to 29 and 41 to 44.
struct FrameRange {
    const char* name;
    double start, end;
    int first, last;
};
inline std::vector<FrameRange> bFrameRanges() {
    std::vector<FrameRange> ranges = {
        {"ends on a key frame", 0.5, 1.5, 15, 44},
        {"starts and ends inside groups", 0.3, 1.7, 9, 50},
        {"starts on a key frame, ends inside a group", 0.5, 1.2, 15, 35},
        {"from the start to a key frame", 0.0, 1.0, 0, 29},
        {"inside one group", 1.05, 1.25, 32, 37},
        {"starts inside a frame", 0.54, 1.0, 17, 29},
        {"the whole movie", 0.0, 2.1, 0, 59},
        {"the last frame", frameTime(59), 2.1, 59, 59},
        {"to the end from inside a group", frameTime(50), 2.1, 50, 59},
    };
    // At each key frame with leading pictures and at those pictures; one frame long at every
    // kind of picture of a group.
    for (int first : {14, 15, 26, 29, 30, 41, 44, 45}) {
        ranges.push_back({"starts at a key frame or a leading picture", frameTime(first),
                          frameTime(first + 8), first, first + 7});
    }
    for (int frame : {0, 13, 14, 15, 16, 17, 18, 19, 20, 29, 30}) {
        ranges.push_back({"one frame", frameTime(frame), frameTime(frame + 1), frame, frame});
    }
    return ranges;
}

// What a player shows and plays of a movie: each picture's checksum, in order, and the sound as
// one mono track from its first sample's time.
struct Played {
    std::vector<std::string> pictures;
    double soundStart = 0.0;
    std::vector<int16_t> sound;
};

// The movies as the tool plays them (edit lists applied), in one run of it; scratch files go
// to dir.
inline std::vector<Played> playedByTheTool(const ScratchDir& dir,
                                           const std::vector<std::string>& paths) {
    std::string inputs, outputs;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string k = std::to_string(i);
        inputs += " -threads 1 -i '" + paths[i] + "'";
        outputs += " -map " + k + ":v -map " + k + ":a -fps_mode passthrough -f framemd5 '" +
                   dir.file("played" + k + ".md5") + "' -map " + k + ":a -ac 1 -f s16le '" +
                   dir.file("played" + k + ".pcm") + "'";
    }
    std::vector<Played> played(paths.size());
    if (paths.empty() || runTool("ffmpeg -nostdin -v error -y" + inputs + outputs) != 0) {
        ADD_FAILURE() << "the tool could not play the movies";
        return played;
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string k = std::to_string(i);
        const std::vector<uint8_t> md5 = readBytes(dir.file("played" + k + ".md5"));
        const std::string text(md5.begin(), md5.end());
        double soundBase = 0.0;
        bool soundSeen = false;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = std::min(text.find('\n', at), text.size());
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            if (line.rfind("#tb 1: ", 0) == 0) {
                int num = 0, den = 0;
                if (std::sscanf(line.c_str() + 7, "%d/%d", &num, &den) == 2 && den > 0) {
                    soundBase = double(num) / den;
                }
            }
            if (line.empty() || line[0] == '#') {
                continue;
            }
            if (line[0] == '0') {
                played[i].pictures.push_back(line.substr(line.rfind(',') + 1));
            } else if (line[0] == '1' && !soundSeen) {
                long long dts = 0, pts = 0;
                if (std::sscanf(line.c_str(), "1, %lld, %lld", &dts, &pts) == 2) {
                    played[i].soundStart = static_cast<double>(pts) * soundBase;
                    soundSeen = true;
                }
            }
        }
        const std::vector<uint8_t> pcm = readBytes(dir.file("played" + k + ".pcm"));
        played[i].sound.resize(pcm.size() / 2);
        for (size_t s = 0; s < played[i].sound.size(); ++s) {
            played[i].sound[s] = static_cast<int16_t>(pcm[2 * s] | (pcm[2 * s + 1] << 8));
        }
    }
    return played;
}

// When each click starts, in seconds of the movie's time.
inline std::vector<double> clickTimes(const Played& played) {
    std::vector<double> clicks;
    long last = -100000;
    for (size_t s = 0; s < played.sound.size(); ++s) {
        if (std::abs(played.sound[s]) > 8000 && static_cast<long>(s) > last + 2000) {
            clicks.push_back(played.soundStart + static_cast<double>(s) / 44100.0);
            last = static_cast<long>(s);
        }
    }
    return clicks;
}

// Checks a copy that shows the source frames `frames` in turn, with the source's pictures and
// clicks: every picture, and for each run of consecutive frames (a part of a join) its first
// click against the picture it belongs to.
inline void expectPlaysFrames(const Played& copy, const Played& source,
                              const std::vector<int>& frames) {
    std::vector<std::string> expected;
    for (int f : frames) {
        expected.push_back(source.pictures.at(static_cast<size_t>(f)));
    }
    EXPECT_EQ(copy.pictures.size(), frames.size());
    EXPECT_EQ(copy.pictures, expected);
    EXPECT_NEAR(copy.soundStart, 0.0, 0.001);
    const std::vector<double> heard = clickTimes(copy);
    const std::vector<double> sourceClicks = clickTimes(source);
    ASSERT_FALSE(sourceClicks.empty());
    size_t partStart = 0;
    for (size_t j = 0; j <= frames.size(); ++j) {
        if (j < frames.size() && (j == 0 || frames[j] == frames[j - 1] + 1)) {
            continue;
        }
        // The part shows output frames [partStart, j).
        const double from = frameTime(static_cast<int>(partStart));
        const double to = frameTime(static_cast<int>(j));
        for (double t : heard) {
            if (t < from || t >= to) {
                continue;
            }
            const double inSource = frameTime(frames[partStart]) + (t - from);
            const double nearest = *std::min_element(
                sourceClicks.begin(), sourceClicks.end(), [&](double a, double b) {
                    return std::abs(a - inSource) < std::abs(b - inSource);
                });
            EXPECT_NEAR(inSource, nearest, kSoundSlack)
                << "the part from output frame " << partStart << " (source frame "
                << frames[partStart] << ")";
            break;
        }
        partStart = j;
    }
}

inline std::vector<int> frameSpan(int first, int last) {
    std::vector<int> frames;
    for (int f = first; f <= last; ++f) {
        frames.push_back(f);
    }
    return frames;
}

}  // namespace platform::media::testing
