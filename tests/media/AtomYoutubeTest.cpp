/*
 * Edits movies on disk through AtomYoutube and checks the result in up to three ways: a small box
 * walker over the raw bytes, GetDvFileInfoFromFile for the values a reader sees, and a full decode
 * by ffmpeg. Movies come either from the mp4test builders or from ffmpeg, encoded once per process
 * and copied before an edit. Refused edits are checked by comparing the file's bytes with those
 * from before. Log lines go to a sink that the fixture sets and clears. The slicing test at the
 * end works in memory and needs no files.
 */
#include "media/AtomYoutube.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "media/Mp4Builder.h"
#include "platform/Log.h"

namespace media {
namespace {

using mp4test::Bytes;
using mp4test::box;
using mp4test::cat;

// One box as found in the image. The offset is absolute and the size takes in the header, which is
// 8 bytes, or 16 with a 64-bit size, so the payload runs from offset + header to offset + size.
struct Child {
    std::string type;
    uint64_t offset;
    uint64_t size;
    uint32_t header;
};

// Joins four bytes, highest first, as MP4 stores its numbers: 00 00 01 B9 gives 441. There is no
// range check, so the caller must know that at + 3 is inside the image.
uint32_t be32At(const Bytes& b, uint64_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

// The boxes in [start, end) of an image, one level.
std::vector<Child> children(const Bytes& b, uint64_t start, uint64_t end) {
    std::vector<Child> out;
    for (uint64_t p = start; p + 8 <= end;) {
        uint64_t size = be32At(b, p);
        uint32_t header = 8;
        // A 32-bit size of 1 means that the real size is in the eight bytes after the type.
        if (size == 1) {
            size = (uint64_t{be32At(b, p + 8)} << 32) | be32At(b, p + 12);
            header = 16;
        }
        // A size of 0 would keep the walk on the same spot for ever, and one past the end would
        // lead outside the container. Either ends the walk, and the boxes found so far are
        // returned.
        if (size < header || size > end - p) {
            break;
        }
        out.push_back({std::string(reinterpret_cast<const char*>(&b[p + 4]), 4), p, size, header});
        p += size;
    }
    return out;
}

// Follows a path of types from the top level; the last box found, or none.
std::optional<Child> find(const Bytes& b, std::initializer_list<std::string> path, int nth = 0) {
    uint64_t start = 0;
    uint64_t end = b.size();
    std::optional<Child> found;
    size_t depth = 0;
    for (const std::string& type : path) {
        found.reset();
        int seen = 0;
        for (const Child& c : children(b, start, end)) {
            // The count nth applies to the last type of the path; the earlier types take their
            // first match. So moov, trak, uuid with nth 1 is the second uuid of the first trak,
            // even if another trak holds one.
            if (c.type == type && (depth + 1 < path.size() || seen++ == nth)) {
                found = c;
                break;
            }
        }
        if (!found) {
            return std::nullopt;
        }
        start = found->offset + found->header;
        end = found->offset + found->size;
        ++depth;
    }
    return found;
}

std::vector<std::string> typesIn(const Bytes& b, const Child& parent) {
    std::vector<std::string> out;
    for (const Child& c : children(b, parent.offset + parent.header, parent.offset + parent.size)) {
        out.push_back(c.type);
    }
    return out;
}

// The status stays -1 if the pipe could not be opened; otherwise it is what pclose returns, 0 for
// exit code 0.
struct Command {
    int status = -1;
    std::string output;
};

Command run(const std::string& command) {
    Command result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, n);
    }
    result.status = ::pclose(pipe);
    return result;
}

// Decodes every stream of the movies in one run of the tool (its start-up costs more than
// decoding these small movies); its description of the inputs (streams and their side data),
// or nothing after a recorded failure when a decoding error was reported.
std::optional<std::string> decodeReport(const std::vector<std::filesystem::path>& files) {
    std::string inputs;
    std::string outputs;
    std::string names;
    for (size_t i = 0; i < files.size(); ++i) {
        // Two files a and b give -i a -i b, then -map 0 and -map 1, each with its own null output,
        // so the streams of each input are decoded and thrown away.
        inputs += " -i '" + files[i].string() + "'";
        outputs += " -map " + std::to_string(i) + " -f null -";
        names += " " + files[i].string();
    }
    // The info level brings the stream descriptions, and the level flag marks messages with their
    // severity, which the scan below relies on. With -xerror the tool exits on an error and does
    // not carry on.
    const Command c =
        run("ffmpeg -nostdin -hide_banner -loglevel level+info -xerror" + inputs + outputs);
    bool failed = c.status != 0;
    for (size_t at = 0; at < c.output.size();) {
        // After the last newline find gives npos, the largest value there is, so min turns it into
        // the end of the output; the step to end + 1 then ends the loop.
        const size_t end = std::min(c.output.find('\n', at), c.output.size());
        const std::string_view line(c.output.data() + at, end - at);
        failed = failed || line.rfind("[error]", 0) == 0 || line.rfind("[fatal]", 0) == 0 ||
                 line.rfind("[panic]", 0) == 0;
        at = end + 1;
    }
    if (failed) {
        ADD_FAILURE() << "ffmpeg could not decode" << names << ": " << c.output;
        return std::nullopt;
    }
    return c.output;
}

bool decodes(const std::vector<std::filesystem::path>& files) {
    return decodeReport(files).has_value();
}

bool decodes(const std::filesystem::path& file) {
    return decodes(std::vector<std::filesystem::path>{file});
}

// What a decode report says about the video stream of input number k, side data included.
std::string videoStreamReport(const std::string& report, size_t k) {
    const size_t begin = report.find("Input #" + std::to_string(k) + ",");
    if (begin == std::string::npos) {
        return {};
    }
    // The section ends at the next input or, for the last one, at the stream mapping. A text that
    // is not found gives npos, so min picks the other. The comma after the number keeps input 1
    // from matching input 10.
    const size_t end = std::min(report.find("Input #" + std::to_string(k + 1) + ",", begin),
                                report.find("Stream mapping", begin));
    const std::string input = report.substr(begin, end - begin);
    const size_t video = input.find(": Video: ");
    if (video == std::string::npos) {
        return {};
    }
    const size_t next = input.find("Stream #", video);
    return input.substr(video, next == std::string::npos ? next : next - video);
}

// Each test gets a fresh folder, log list and editor, while the encoded movies are shared by the
// whole process through a static folder. Tests edit copies, so the shared movies stay as encoded.
class AtomYoutubeTest : public ::testing::Test {
protected:
    // Encoder movies are made on first use; each test process makes only those it needs, all
    // in one run of the tool (its start-up costs more than encoding these few small frames).
    static std::filesystem::path fixture(const std::string& name) {
        makeFixtures({name});
        return fixturePath(name);
    }
    static std::filesystem::path fixturePath(const std::string& name) {
        static mp4test::ScratchDir fixtures;
        return fixtures.path() / name;
    }
    static void makeFixtures(std::initializer_list<std::string> names) {
        const std::string video = "-map 0:v -c:v libx264 -preset ultrafast -pix_fmt yuv420p ";
        const std::string hevc = "-map 0:v -c:v libx265 -x265-params log-level=error "
                                 "-preset ultrafast -pix_fmt yuv420p ";
        // h264.mp4 is the one with sound. hevc.mp4 and hev1.mp4 differ in the sample entry tag,
        // which decides whether addUuidTag takes them, and faststart.mp4 has its movie box ahead
        // of the media data. The generated sources are endless, so -t is what ends the encoding.
        const struct {
            const char* name;
            std::string args;
        } kMovies[] = {
            {"h264.mp4", video + "-map 1:a -c:a aac -t 1 -shortest"},
            {"hevc.mp4", hevc + "-tag:v hvc1 -t 0.5"},
            {"hev1.mp4", hevc + "-t 0.5"},
            {"faststart.mp4", video + "-t 0.5 -movflags +faststart"},
        };
        std::string outputs;
        for (const std::string& name : names) {
            const auto path = fixturePath(name);
            if (std::filesystem::exists(path)) {
                continue;
            }
            for (const auto& m : kMovies) {
                if (name == m.name) {
                    outputs += m.args + " '" + path.string() + "' ";
                }
            }
        }
        // With the wanted movies already there, nothing is left to encode, and ffmpeg would fail
        // if run without an output.
        if (outputs.empty()) {
            return;
        }
        const Command c = run("ffmpeg -nostdin -hide_banner -v error -y -f lavfi -i "
                              "testsrc=size=128x64:rate=30 -f lavfi -i "
                              "sine=frequency=440:sample_rate=48000 " + outputs);
        EXPECT_EQ(c.status, 0) << c.output;
    }

    void SetUp() override {
        // The sink holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture is destroyed.
        platform::Log::setSinkForTesting([this](std::string_view line) {
            lines_.emplace_back(line);
        });
    }
    void TearDown() override { platform::Log::setSinkForTesting({}); }

    std::filesystem::path copy(const std::string& fixture) {
        const auto path = dir_ / ("edit-" + fixture);
        std::filesystem::copy_file(AtomYoutubeTest::fixture(fixture), path,
                                   std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    std::filesystem::path write(const std::string& name, const Bytes& bytes) {
        const auto path = dir_ / name;
        mp4test::writeFile(path, bytes);
        return path;
    }
    size_t filesInFolder() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) {
            ++n;
        }
        return n;
    }

    mp4test::ScratchDir dir_;
    std::vector<std::string> lines_;
    AtomYoutube atoms_;
};

// Reads a movie's information and owns the buffers that come with it. They are freed when the
// object goes out of scope, provided the read gave a result; gyro() hands out a copy that can
// outlive them.
struct Read {
    int result = 0;
    dv_file_info info;
    explicit Read(const std::filesystem::path& path) {
        result = GetDvFileInfoFromFile(path.c_str(), &info);
    }
    ~Read() {
        if (result != 0) {
            DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
        }
    }
    Bytes gyro() const { return Bytes(info.GyroBuffer, info.GyroBuffer + info.GyroBufferSize); }
};

TEST_F(AtomYoutubeTest, UserDataRewriteMakesRoomInAnEncoderMovieThenRewritesInPlace) {
    const auto path = copy("h264.mp4");
    ASSERT_TRUE(atoms_.modifyUdtaTagOpeImageAdjustCameraType(path, "Stitch", true, 3).ok());
    {
        Read r(path);
        ASSERT_EQ(r.result, kDvFileMovie);
        EXPECT_EQ(r.info.IsQX212, 3);
        EXPECT_EQ(r.info.VRmode, 1);
        EXPECT_EQ(r.info.CameraMode, 0);
        EXPECT_EQ(r.info.ImageAdjust, 1);
        EXPECT_EQ(r.info.Width, 128);
        EXPECT_EQ(r.info.IsAudio, 1);
    }
    // Kept aside (outside the edited folder) to be decoded with the second state in one run.
    mp4test::ScratchDir aside;
    const auto firstState = aside / "first.mp4";
    std::filesystem::copy_file(path, firstState);
    const Bytes grown = mp4test::readFile(path);
    const auto udta = find(grown, {"moov", "udta"});
    ASSERT_TRUE(udta);
    EXPECT_EQ(typesIn(grown, *udta), (std::vector<std::string>{mp4test::kFmt, mp4test::kInf,
                                                                "m cm", "m vr", "sver", "iadj",
                                                                "free"}));
    // 134 bytes of boxes, then the closing "free".
    const auto free = find(grown, {"moov", "udta", "free"});
    ASSERT_TRUE(free);
    EXPECT_EQ(free->offset - (udta->offset + 8), 134u);
    // Skips to the text of sver: the udta header of 8, then 24, 29 and 20 bytes for the two text
    // boxes and the two mode boxes, then the 8-byte header of sver. With the 49 bytes of sver and
    // the 12 of iadj, the boxes come to 134.
    const std::string sver(reinterpret_cast<const char*>(&grown[udta->offset + 8 + 24 + 29 + 20 + 8]),
                           41);
    EXPECT_EQ(sver, std::string("ZELMAR Sphere Studio(Mac) v1.8.0.0Stitch\0", 41));

    // The room is there now: a second rewrite keeps the file's length and only changes bytes.
    ASSERT_TRUE(atoms_.modifyUdtaTagOpeImageAdjustCameraType(path, "ReRec", false, 2).ok());
    const Bytes again = mp4test::readFile(path);
    // ReRec is one byte shorter than Stitch, so an equal length shows that the room inside udta
    // took up the difference.
    EXPECT_EQ(again.size(), grown.size());
    Read r(path);
    EXPECT_EQ(r.info.IsQX212, 2);
    EXPECT_EQ(r.info.ImageAdjust, 0);
    EXPECT_TRUE(decodes({firstState, path}));
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(AtomYoutubeTest, LensRewriteCarriesTheSourceRecord) {
    const auto path = copy("hevc.mp4");
    dv_file_info source;
    source.IsQX212 = 3;
    source.CameraMode = 0x10007;  // written as its low 16 bits
    source.VRmode = 2;
    source.OpticalAxis = {{1, 1000}, {-2, 1000}, {3, 1000}, {4, 100}, {-5, 100}, {900, 1000}};
    source.Lvlm = {{0, 16384}, {-16384, 16384}, {7, 16384}};
    ASSERT_TRUE(atoms_.modifyUdtaTagWithLensParamInfoOpe(path, source, "TimeLapse").ok());
    Read r(path);
    ASSERT_EQ(r.result, kDvFileMovie);
    EXPECT_EQ(r.info.IsQX212, 3);
    EXPECT_EQ(r.info.IsHEVC, 1);
    EXPECT_EQ(r.info.CameraMode, 7);
    EXPECT_EQ(r.info.VRmode, 2);
    EXPECT_EQ(r.info.ImageAdjust, 0);
    // Negative numerators and unequal denominators are compared byte for byte, so a fraction that
    // was reduced or lost its sign would fail.
    EXPECT_EQ(std::memcmp(&r.info.OpticalAxis, &source.OpticalAxis, sizeof source.OpticalAxis), 0);
    EXPECT_EQ(std::memcmp(&r.info.Lvlm, &source.Lvlm, sizeof source.Lvlm), 0);
    EXPECT_EQ(r.info.Direction, 3);
    EXPECT_TRUE(decodes(path));
}

TEST_F(AtomYoutubeTest, VersionBoxAppendsToTheMovieUserDataOnly) {
    // The user data is the last box of the movie box, which ends the file.
    const Bytes movie = mp4test::movie(
        cat({mp4test::videoTrak("avc1", 64, 64, 30, 1), mp4test::audioTrak()}),
        mp4test::u32Box("ufdm", 3));
    const auto path = write("v.mp4", movie);
    ASSERT_TRUE(atoms_.addSverTagTverOpe(path, "1.8.0.0", "JoinVideo").ok());
    const Bytes after = mp4test::readFile(path);
    const Bytes sver = AtomYoutube::sverBox("1.8.0.0", "JoinVideo");
    // The file must grow by exactly the new box, which has to be its last bytes. The movie box's
    // own size must rise by the same amount, or a reader would stop before the new box.
    ASSERT_EQ(after.size(), movie.size() + sver.size());
    EXPECT_TRUE(std::equal(sver.begin(), sver.end(), after.end() - static_cast<long>(sver.size())));
    EXPECT_EQ(be32At(after, find(after, {"moov"})->offset), be32At(movie, find(movie, {"moov"})->offset) + sver.size());
    Read r(path);
    EXPECT_EQ(r.result, kDvFileMovie);
    EXPECT_EQ(r.info.IsAudio, 1);

    EXPECT_FALSE(atoms_.addSverTagTverOpe(path, "", "JoinVideo").ok());
    EXPECT_EQ(mp4test::readFile(path), after);

    const auto encoded = copy("h264.mp4");
    ASSERT_TRUE(atoms_.addSverTagTverOpe(encoded, "1.8.0.0", "Trim").ok());
    EXPECT_TRUE(decodes(encoded));
}

// Checks that a motion edit replaces the old pose box and does not add a second one. Known boxes
// move to the front, the others keep their order behind them, and the new sver and pose close the
// list.
TEST_F(AtomYoutubeTest, VersionAndMotionEditReordersTheUserData) {
    const Bytes oldPose = mp4test::poseBlock(1, 1, {{{{9, 1, 9, 1, 9, 1}}}}, {0});
    const Bytes userData = cat({mp4test::textBox("titl", "A"), mp4test::textBox(mp4test::kInf, "TAVEN ZELMAR QX848RT"),
                                mp4test::u32Box("ufdm", 4), box("pose", oldPose),
                                mp4test::textBox(mp4test::kFmt, "Quorvel Co Ltd."),
                                mp4test::u32Box("iadj", 1)});
    const auto path = write("p.mp4", mp4test::movie(mp4test::videoTrak("avc1", 64, 32, 30, 1), userData));
    const Bytes pose = mp4test::poseBlock(20, 1, {{{{1, 1, 2, 1, 3, 1}}, {{{4, 1, 5, 1, 6, 1}}}}}, {0, 1});
    ASSERT_TRUE(atoms_.addSverPoseTagTverOpePose(path, "1.8.0.0", "Trim", pose).ok());
    const Bytes after = mp4test::readFile(path);
    const auto udta = find(after, {"moov", "udta"});
    ASSERT_TRUE(udta);
    // A, ©inf, B(ufdm), old pose, ©fmt, C(iadj) -> ©inf, B, ©fmt, A, C, sver, pose.
    EXPECT_EQ(typesIn(after, *udta),
              (std::vector<std::string>{mp4test::kInf, "ufdm", mp4test::kFmt, "titl", "iadj",
                                        "sver", "pose"}));
    Read r(path);
    ASSERT_EQ(r.result, kDvFileMovie);
    EXPECT_EQ(r.gyro(), pose);
    EXPECT_EQ(r.info.UnfoldMode, 4);
    EXPECT_EQ(r.info.ImageAdjust, 1);

    const auto encoded = copy("h264.mp4");
    ASSERT_TRUE(atoms_.addSverPoseTagTverOpePose(encoded, "1.8.0.0", "Trim", pose).ok());
    ASSERT_TRUE(atoms_.addSverPoseTagTverOpePose(encoded, "1.8.0.0", "Trim", oldPose).ok());
    const Bytes twice = mp4test::readFile(encoded);
    const auto u = find(twice, {"moov", "udta"});
    int poses = 0;
    for (const std::string& t : typesIn(twice, *u)) {
        poses += t == "pose";
    }
    EXPECT_EQ(poses, 1);
    Read e(encoded);
    EXPECT_EQ(e.gyro(), oldPose);
    EXPECT_TRUE(decodes(encoded));
}

TEST_F(AtomYoutubeTest, SphericalBoxGoesIntoTheVideoTrackAndIsReadAsEquirectangular) {
    makeFixtures({"h264.mp4", "hevc.mp4", "hev1.mp4"});
    std::vector<std::filesystem::path> edited;
    for (const char* fixture : {"h264.mp4", "hevc.mp4"}) {
        SCOPED_TRACE(fixture);
        const auto path = copy(fixture);
        ASSERT_TRUE(atoms_.addUuidTag(path).ok());
        // Each call adds another box, even when the track already has one, so two are expected.
        ASSERT_TRUE(atoms_.addUuidTag(path).ok());
        const Bytes after = mp4test::readFile(path);
        const auto first = find(after, {"moov", "trak", "uuid"}, 0);
        const auto second = find(after, {"moov", "trak", "uuid"}, 1);
        ASSERT_TRUE(first && second) << "two boxes after two edits";
        EXPECT_EQ(first->size, 441u);
        const Bytes box(after.begin() + static_cast<long>(first->offset),
                        after.begin() + static_cast<long>(first->offset + 441));
        EXPECT_EQ(box, AtomYoutube::sphericalBox());
        edited.push_back(path);
    }
    // One run of the tool decodes both movies and describes their video streams.
    const auto report = decodeReport(edited);
    ASSERT_TRUE(report);
    for (size_t i = 0; i < edited.size(); ++i) {
        SCOPED_TRACE(edited[i]);
        EXPECT_NE(videoStreamReport(*report, i).find("spherical: equirectangular"),
                  std::string::npos)
            << *report;
    }
    const auto hev1 = copy("hev1.mp4");
    const Bytes before = mp4test::readFile(hev1);
    // The codec is that of hevc.mp4, but the tag is hev1 and not hvc1, and the edit refuses it
    // without changing the file.
    EXPECT_FALSE(atoms_.addUuidTag(hev1).ok());
    EXPECT_EQ(mp4test::readFile(hev1), before);
}

TEST_F(AtomYoutubeTest, FastStartMoviesRefuseGrowingEditsButTakeInPlaceOnes) {
    const auto encoded = copy("faststart.mp4");
    const Bytes original = mp4test::readFile(encoded);
    // The movie box comes before the media data here. Growing it would shift that data, and the
    // chunk offsets stored in the tracks would point to the wrong places, so these three edits
    // must be refused.
    EXPECT_FALSE(atoms_.addUuidTag(encoded).ok());
    EXPECT_FALSE(atoms_.addSverTagTverOpe(encoded, "1.8.0.0", "Trim").ok());
    EXPECT_FALSE(atoms_.modifyUdtaTagOpeImageAdjustCameraType(encoded, "Stitch", true, 3).ok());
    EXPECT_EQ(mp4test::readFile(encoded), original);
    // Overwrites a duration in a field that keeps its width, so nothing moves and the edit is
    // taken.
    ASSERT_TRUE(atoms_.modifySTTSTagDuration(encoded, 1024).ok());
    EXPECT_EQ(mp4test::readFile(encoded).size(), original.size());
    EXPECT_TRUE(decodes(encoded));

    // With room reserved in its user data, the rewrite works in place.
    const Bytes movie = cat({mp4test::ftyp(),
                             box("moov", cat({mp4test::videoTrak("avc1", 64, 64, 30, 1),
                                              box("udta", box("free", Bytes(300, 0)))})),
                             mp4test::mdat()});
    const auto path = write("fs.mp4", movie);
    ASSERT_TRUE(atoms_.modifyUdtaTagOpeImageAdjustCameraType(path, "Stitch", false, 1).ok());
    EXPECT_EQ(mp4test::readFile(path).size(), movie.size());
    Read r(path);
    EXPECT_EQ(r.info.IsQX212, 1);
}

TEST_F(AtomYoutubeTest, DurationPatchChangesTheVideoTrack) {
    // The sound track comes first, so an edit that took the first track without checking its kind
    // would change the wrong durations.
    const Bytes movie = mp4test::movie(cat({mp4test::audioTrak(48000, 1024),
                                            mp4test::videoTrak("avc1", 64, 64, 30000, 1001)}),
                                       Bytes{});
    const auto path = write("d.mp4", movie);
    ASSERT_TRUE(atoms_.modifySTTSTagDuration(path, 2002).ok());
    Read r(path);
    EXPECT_EQ(r.info.TimeDuration, 2002u);
    const Bytes after = mp4test::readFile(path);
    const auto audioStts = find(after, {"moov", "trak", "mdia", "minf", "stbl", "stts"});
    ASSERT_TRUE(audioStts);
    // Past the 8-byte box header lie version and flags, the entry count and the first entry's
    // sample count, 4 bytes each; its duration follows at 20. It must still be 1024.
    EXPECT_EQ(be32At(after, audioStts->offset + 20), 1024u);
    // The duration field has 32 bits, so this value cannot be stored and has to be refused, not
    // cut down to 0.
    EXPECT_FALSE(atoms_.modifySTTSTagDuration(path, 1ull << 33).ok());

    const auto noVideo = write("a.mp4", mp4test::movie(mp4test::audioTrak(), Bytes{}));
    EXPECT_FALSE(atoms_.modifySTTSTagDuration(noVideo, 1000).ok());

    const auto encoded = copy("h264.mp4");
    ASSERT_TRUE(atoms_.modifySTTSTagDuration(encoded, 1000).ok());
    EXPECT_TRUE(decodes(encoded));
}

// Both containers use the 16-byte header, whose 32-bit size is fixed at 1. Growing that field
// would break the box, so the added length must go into the 64-bit size after the type.
TEST_F(AtomYoutubeTest, SixtyFourBitSizesAreGrownInTheirOwnField) {
    const Bytes movie = cat({mp4test::ftyp(), mp4test::mdat(),
                             mp4test::box64("moov", cat({mp4test::videoTrak("avc1", 64, 64, 30, 1),
                                                         mp4test::box64("udta", mp4test::u32Box("ufdm", 2))}))});
    const auto path = write("w.mp4", movie);
    ASSERT_TRUE(atoms_.addSverTagTverOpe(path, "1.8.0.0", "Trim").ok());
    ASSERT_TRUE(atoms_.addUuidTag(path).ok());
    const Bytes after = mp4test::readFile(path);
    const auto moov = find(after, {"moov"});
    ASSERT_TRUE(moov);
    EXPECT_EQ(moov->header, 16u);
    EXPECT_EQ(moov->offset + moov->size, after.size());
    Read r(path);
    ASSERT_EQ(r.result, kDvFileMovie);
    EXPECT_EQ(r.info.Width, 64);
}

TEST_F(AtomYoutubeTest, AnInterruptedEditLeavesTheOriginalIntact) {
    const auto path = copy("h264.mp4");
    const Bytes original = mp4test::readFile(path);
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the limit raises SIGXFSZ, which by default kills the process. With the signal
    // ignored, the write fails with an error that the edit can report.
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    // Half of the movie's length, so a write beyond that point fails, be it a copy of the file or
    // an addition at its end.
    limit.rlim_cur = original.size() / 2;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Results are kept and checked later, because the limit counts for the whole process and could
    // also stop the test program's own output.
    const bool uuid = atoms_.addUuidTag(path).ok();
    const bool rewrite = atoms_.modifyUdtaTagOpeImageAdjustCameraType(path, "Stitch", true, 3).ok();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_FALSE(uuid);
    EXPECT_FALSE(rewrite);
    EXPECT_EQ(mp4test::readFile(path), original);
    EXPECT_EQ(filesInFolder(), 1u) << "no temporary or staging file is left";
}

TEST_F(AtomYoutubeTest, EditsRefuseMissingFilesAndATakenStagingName) {
    lines_.clear();
    EXPECT_FALSE(atoms_.addUuidTag(dir_ / "missing.mp4").ok());
    EXPECT_EQ(lines_.size(), 1u);
    EXPECT_FALSE(atoms_.modifySTTSTagDuration(write("empty.mp4", {}), 1).ok());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.mp4"));
    EXPECT_EQ(std::filesystem::file_size(dir_ / "empty.mp4"), 0u);

    const auto path = copy("h264.mp4");
    const Bytes original = mp4test::readFile(path);
    const auto victim = write("victim", Bytes(4, 1));
    // The edit's staging name is taken by a link to another file. Writing through it would change
    // victim, and clearing it away would remove something the edit did not make, so the link and
    // its target must both survive.
    std::filesystem::create_symlink(victim, path.string() + ".work.tmp");
    EXPECT_FALSE(atoms_.addUuidTag(path).ok());
    EXPECT_EQ(mp4test::readFile(path), original);
    EXPECT_EQ(mp4test::readFile(victim), Bytes(4, 1));
    EXPECT_TRUE(std::filesystem::is_symlink(path.string() + ".work.tmp"));
}

// Damaged movies: every edit answers an error, logs, and leaves the file as it was.
TEST_F(AtomYoutubeTest, EditsRejectMalformedMovies) {
    const Bytes track = mp4test::videoTrak("avc1", 64, 64, 30, 1);
    // rawBox writes the size it is given, whatever the payload holds, which makes boxes that
    // misstate their length. The last case is well formed but still refused: growing the movie box
    // would shift the media data after it.
    const struct {
        const char* what;
        Bytes bytes;
    } kCases[] = {
        {"no movie box", cat({mp4test::ftyp(), mp4test::mdat()})},
        {"box past the end", cat({mp4test::ftyp(), mp4test::mdat(), mp4test::rawBox(9000, "moov", track)})},
        {"box smaller than its header", cat({mp4test::ftyp(), mp4test::rawBox(3, "mdat", {}), box("moov", track)})},
        {"child past its container",
         cat({mp4test::ftyp(), mp4test::mdat(), box("moov", cat({mp4test::rawBox(2000, "trak", track), box("udta", {})}))})},
        {"cut inside a header", cat({mp4test::ftyp(), mp4test::mdat(), box("moov", track), Bytes{0, 0, 1}})},
        {"media data after the movie box",
         cat({mp4test::ftyp(), mp4test::mdat(), box("moov", cat({track, box("udta", {})})), mp4test::mdat()})},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const auto path = write("bad" + std::to_string(n++) + ".mp4", c.bytes);
        lines_.clear();
        const bool sver = atoms_.addSverTagTverOpe(path, "1.8.0.0", "Trim").ok();
        const bool pose = atoms_.addSverPoseTagTverOpePose(path, "1.8.0.0", "Trim", Bytes(44, 0)).ok();
        const bool uuid = atoms_.addUuidTag(path).ok();
        EXPECT_FALSE(sver);
        EXPECT_FALSE(pose);
        EXPECT_FALSE(uuid);
        EXPECT_EQ(lines_.size(), 3u);
        EXPECT_EQ(mp4test::readFile(path), c.bytes);
    }
    // ufdm claims 500 bytes but has only its header, so a walk through the user data would run
    // past the end of udta. The pose edit has to sort these boxes and so must notice.
    const Bytes badChild = mp4test::movie(track, mp4test::rawBox(500, "ufdm", {}));
    const auto path = write("badchild.mp4", badChild);
    EXPECT_FALSE(atoms_.addSverPoseTagTverOpePose(path, "1.8.0.0", "Trim", Bytes(44, 0)).ok());
    EXPECT_EQ(mp4test::readFile(path), badChild);
}

TEST(AtomYoutubeSliceTest, SlicesTheFirstTwoSensorBlocks) {
    std::vector<mp4test::Sample> gyro;
    std::vector<mp4test::Sample> accl;
    std::vector<mp4test::Sample> mag;
    const int total = 1000;
    // Each sample's first number carries its index, negated in accl, so the slice shows by its
    // values which samples it took. A sample is six 32-bit numbers, 24 bytes.
    for (int i = 0; i < total; ++i) {
        gyro.push_back({{i, 1, 0, 1, 0, 1}});
        accl.push_back({{-i, 1, 0, 1, 0, 1}});
        mag.push_back({{7, 1, 7, 1, 7, 1}});
    }
    const Bytes block = mp4test::poseBlock(10, 1, {gyro, accl, mag}, {0, 1, 2}, 5);
    const auto slice =
        AtomYoutube::makeGyroDataFrameCountFpsStartEnd(block, total, 29.97, 1.0, 3.0);
    ASSERT_TRUE(slice);
    // The expected figures come to 300 samples a second, the block's 10 times 30, with 29.97
    // counting as 30. From 1.0 to 3.0 seconds that is samples 300 to 899, 600 in all.
    const uint32_t n = 600;
    // 4 bytes to start, then two sensors with a 16-byte header and 24 bytes a sample: 4 + 2 x (16
    // + 24n) = 36 + 48n. The third sensor is dropped.
    ASSERT_EQ(slice->size(), 36u + 48u * n);
    EXPECT_EQ(be32At(*slice, 0), 5u);
    EXPECT_EQ(be32At(*slice, 8), 10u);
    EXPECT_EQ(be32At(*slice, 16), n);
    EXPECT_EQ(be32At(*slice, 20), 300u);                     // first kept sample
    EXPECT_EQ(be32At(*slice, 20 + 24 * (n - 1)), 899u);
    EXPECT_EQ(be32At(*slice, 20 + 24 * n), 1u);              // second block's type
    EXPECT_EQ(be32At(*slice, 20 + 24 * n + 12), n);
    EXPECT_EQ(static_cast<int32_t>(be32At(*slice, 36 + 24 * n)), -300);

    // At 30 frames a second, 2.0 starts at sample 600 and leaves 400 of the 1000. The range from
    // -1.0 to 1.0 keeps its full length of 600 samples, counted from 0, and not just the 300 up to
    // second 1.0.
    const struct {
        const char* what;
        double start, end;
        uint32_t samples;
        int32_t first;
    } kCases[] = {
        {"range past the end is clamped", 2.0, 60.0, 400, 600},
        {"start past the end keeps nothing", 50.0, 60.0, 0, 0},
        {"negative start begins at sample 0", -1.0, 1.0, 600, 0},
        {"end before start keeps nothing", 2.0, 1.0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const auto s = AtomYoutube::makeGyroDataFrameCountFpsStartEnd(block, total, 30, c.start, c.end);
        ASSERT_TRUE(s);
        EXPECT_EQ(be32At(*s, 16), c.samples);
        EXPECT_EQ(s->size(), 36u + 48u * c.samples);
        // Without samples, offset 20 is already the second sensor's header, so there is no first
        // value to compare.
        if (c.samples > 0) {
            EXPECT_EQ(static_cast<int32_t>(be32At(*s, 20)), c.first);
        }
    }
    // This test runs outside the fixture, so it sets its own sink to swallow log lines and clears
    // it again below.
    platform::Log::setSinkForTesting([](std::string_view) {});
    Bytes cut = block;
    // The cut falls 8 bytes into the second sensor's 16-byte header, at 24028, so its sample count
    // cannot be read.
    cut.resize(20 + 24 * total + 8);
    EXPECT_FALSE(AtomYoutube::makeGyroDataFrameCountFpsStartEnd(cut, total, 30, 0, 1));
    EXPECT_FALSE(AtomYoutube::makeGyroDataFrameCountFpsStartEnd(block, total * 4, 30, 0, 1));
    EXPECT_FALSE(AtomYoutube::makeGyroDataFrameCountFpsStartEnd(block, total, NAN, 0, 1));
    platform::Log::setSinkForTesting({});
    EXPECT_EQ(AtomYoutube::readValueOffset(block, 8), 10u);
    // Only 3 bytes are left from here, too few for a 4-byte value, and the answer is then 0.
    EXPECT_EQ(AtomYoutube::readValueOffset(block, block.size() - 3), 0u);
}

}  // namespace
}  // namespace media
