/*
 * Checks the record filled in for a camera movie or still. The file extension chooses between a
 * walk over MP4 boxes and one over JPEG segments with their EXIF data. Files are built in memory,
 * written to a scratch directory and read through one call, whose result tells whether the record
 * was filled and its two arrays must be freed. Damaged and shortened files are a large part: what
 * was read whole has to stay, and the log is checked for the reason. Several fields depend on each
 * other, above all on the camera type and frame shape.
 */
#include "media/DvFileInfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "media/JpegBuilder.h"
#include "media/Mp4Builder.h"
#include "platform/Log.h"

namespace media {
namespace {

using mp4test::box;
using mp4test::Bytes;
using mp4test::cat;

// Reads a file and keeps the record; frees the arrays at the end.
struct Read {
    int result = -1;
    dv_file_info info;
    explicit Read(const std::filesystem::path& path) {
        result = GetDvFileInfoFromFile(path.c_str(), &info);
    }
    ~Read() {
        // With result 0 the record is left as it was, so there are no arrays to give back.
        if (result != 0) {
            DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
        }
    }
    // Copies the bytes out, so the result stays usable after the arrays are freed.
    Bytes gyro() const { return Bytes(info.GyroBuffer, info.GyroBuffer + info.GyroBufferSize); }
    Bytes poseOffset() const {
        return Bytes(info.PoseOffsetBuffer, info.PoseOffsetBuffer + info.PoseOffsetSize);
    }
};

class DvFileInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink holds a pointer to this fixture, so TearDown has to remove it before lines_
        // goes away.
        platform::Log::setSinkForTesting(
            [this](std::string_view line) { lines_.emplace_back(line); });
    }
    void TearDown() override { platform::Log::setSinkForTesting({}); }

    std::filesystem::path write(const std::string& name, const Bytes& bytes) {
        const auto path = dir_ / name;
        mp4test::writeFile(path, bytes);
        return path;
    }

    mp4test::ScratchDir dir_;
    std::vector<std::string> lines_;
};

// User data with one box for each field the movie walk can fill. The values differ from box to
// box, 11 to 16 for the lens, so that two swapped fields are noticed.
Bytes dualLensUserData() {
    const Bytes pose = mp4test::poseBlock(20, 1, {{{{1, 1, 2, 1, 3, 1}}}}, {0});
    Bytes pofs;
    mp4test::be16(pofs, 0);
    // As a 16-bit word -12 is 0xFFF4. It follows the two bytes of the first word, so 0xF4 is the
    // byte at index 3 that the test below looks at.
    mp4test::be16(pofs, static_cast<uint16_t>(-12));
    mp4test::be16(pofs, 3);
    return cat({mp4test::textBox(mp4test::kFmt, "Quorvel Co Ltd."),
                mp4test::textBox(mp4test::kInf, "TAVEN ZELMAR QX848RT"),
                mp4test::levelBox("Lvlm", 0, 1000, -1000, 1000, 0, 1000),
                mp4test::u32Box("ufdm", 7), box("tmlp", {1}), mp4test::u32Box("EIS2", 1),
                mp4test::u32Box("EIS1", 0), mp4test::u16Box("m vr", 2), mp4test::u16Box("m cm", 5),
                mp4test::rationalBox("_yaw", 11, 1000), mp4test::rationalBox("roll", 12, 1000),
                mp4test::rationalBox("ptch", 13, 1000), mp4test::rationalBox("_cx_", 14, 1000),
                mp4test::rationalBox("_cy_", 15, 1000), mp4test::rationalBox("rads", 16, 1000),
                mp4test::u32Box("iadj", 1), box("pofs", pofs), box("pose", pose)});
}

TEST_F(DvFileInfoTest, ReadsEveryFieldOfACameraMovieExactlyAsWritten) {
    const Bytes movie =
        mp4test::movie(cat({mp4test::videoTrak("hvc1", 2880, 2880, 30000, 1001, true, 123456),
                            mp4test::audioTrak()}),
                       dualLensUserData());
    Read r(write("clip.mp4", movie));
    ASSERT_EQ(r.result, kDvFileMovie);
    const dv_file_info& i = r.info;
    EXPECT_EQ(i.Width, 2880);
    EXPECT_EQ(i.Height, 2880);
    EXPECT_EQ(i.UnfoldMode, 7);
    // The level vector is (0, -1, 0), which gives 3 for camera type 3, as in the table of
    // DirectionTable.
    EXPECT_EQ(i.Direction, 3);
    EXPECT_EQ(i.IsQX212, 3);
    // A square frame of a dual-lens camera takes EIS2. EIS1 is written as 0, so a choice of the
    // wrong box would show here.
    EXPECT_EQ(i.UseEIS, 1);
    EXPECT_EQ(i.IsAudio, 1);
    EXPECT_EQ(i.IsTimeLapse, 1);
    EXPECT_EQ(i.VRmode, 2);
    EXPECT_EQ(i.CameraMode, 5);
    EXPECT_EQ(i.IsHEVC, 1);
    EXPECT_EQ(i.ImageAdjust, 1);
    // Scale and duration stay those of the video track although the audio track is read after it.
    // The time stamp below follows another rule and is overwritten.
    EXPECT_EQ(i.TimeScale, 30000u);
    EXPECT_EQ(i.TimeDuration, 1001u);
    EXPECT_EQ(i.TimeStamp, 2000u);  // the last media header read: the audio track's
    EXPECT_EQ(i.OpticalAxis.Yaw.nume, 11);
    EXPECT_EQ(i.OpticalAxis.Roll.nume, 12);
    EXPECT_EQ(i.OpticalAxis.Pitch.nume, 13);
    EXPECT_EQ(i.OpticalAxis.X.nume, 14);
    EXPECT_EQ(i.OpticalAxis.Y.nume, 15);
    EXPECT_EQ(i.OpticalAxis.Radius.nume, 16);
    EXPECT_EQ(i.OpticalAxis.Radius.deno, 1000);
    EXPECT_EQ(i.Lvlm.Y.nume, -1000);
    EXPECT_EQ(i.Lvlm.Y.deno, 1000);
    // The buffer holds the payload of the pose box byte for byte, without the box header.
    EXPECT_EQ(r.gyro(), mp4test::poseBlock(20, 1, {{{{1, 1, 2, 1, 3, 1}}}}, {0}));
    ASSERT_EQ(i.PoseOffsetSize, 6);
    EXPECT_EQ(r.poseOffset()[3], 0xF4);
}

TEST_F(DvFileInfoTest, ChoosesTheWalkByExtensionInAnyCase) {
    const Bytes movie =
        mp4test::movie(mp4test::videoTrak("avc1", 1920, 1080, 90000, 3000), Bytes{});
    // The content is the same movie under each name, so a difference in the result comes from the
    // name alone. Just the last extension counts, which is why the .bak file is refused.
    const struct {
        const char* name;
        int result;
    } kCases[] = {
        {"a.mp4", kDvFileMovie},
        {"b.MP4", kDvFileMovie},
        {"c.Mp4", kDvFileMovie},
        {"d.mov", kDvFileNotRecognised},
        {"e.mp4.bak", kDvFileNotRecognised},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Read r(write(c.name, movie));
        EXPECT_EQ(r.result, c.result);
        if (c.result == kDvFileMovie) {
            EXPECT_EQ(r.info.Width, 1920);
            EXPECT_EQ(r.info.TimeScale, 90000u);
            EXPECT_EQ(r.info.TimeDuration, 3000u);
            EXPECT_EQ(r.info.IsQX212, 0);
            // -1 means that the file says nothing about the field, which differs from 0 for
            // stabilisation switched off.
            EXPECT_EQ(r.info.UseEIS, -1);
            EXPECT_EQ(r.info.Direction, -1);
        }
    }
}

TEST_F(DvFileInfoTest, MovieEdgeCases) {
    auto typeBox = [](const char* model) { return mp4test::textBox(mp4test::kInf, model); };
    const struct {
        const char* what;
        Bytes bytes;
        int result;
        // Left null where the result is 0, since the record is then not filled and there is
        // nothing to look at.
        std::function<void(const dv_file_info&)> check;
    } kCases[] = {
        {"no ftyp first", cat({mp4test::mdat(), box("moov", mp4test::videoTrak("avc1", 8, 8, 1, 1))}),
         0, nullptr},
        {"type 2 square 4K without stts gets default timing",
         mp4test::movie(mp4test::videoTrak("avc1", 2880, 2880, 30000, 0, false),
                        typeBox("TAVEN ZELMAR QX212 4K")),
         1,
         [](const dv_file_info& i) {
             EXPECT_EQ(i.IsQX212, 2);
             // The movie has no stts box to take a frame duration from, and for a square frame of
             // type 2 the reader fills in 90000 / 3003, about 29.97 frames per second.
             EXPECT_EQ(i.TimeScale, 90000u);
             EXPECT_EQ(i.TimeDuration, 3003u);
         }},
        {"type 1 square without stts keeps zero timing",
         mp4test::movie(mp4test::videoTrak("avc1", 2880, 2880, 30000, 0, false),
                        typeBox("TAVEN ZELMAR QX212")),
         1,
         [](const dv_file_info& i) {
             // The model text differs from the case above and gives type 1, for which no default
             // timing is put in.
             EXPECT_EQ(i.IsQX212, 1);
             EXPECT_EQ(i.TimeScale, 0u);
             EXPECT_EQ(i.TimeDuration, 0u);
         }},
        {"dual-lens 2:1 frame has stabilisation off whatever the boxes say",
         mp4test::movie(mp4test::videoTrak("avc1", 3840, 1920, 30000, 1001),
                        cat({typeBox("TAVEN ZELMAR VINTU360 4K"), mp4test::u32Box("EIS1", 1),
                             mp4test::u32Box("EIS2", 1)})),
         1, [](const dv_file_info& i) { EXPECT_EQ(i.UseEIS, 0); }},
        {"dual-lens other frame uses EIS1",
         mp4test::movie(mp4test::videoTrak("avc1", 1920, 1080, 30000, 1001),
                        cat({typeBox("TAVEN ZELMAR QX848RT"), mp4test::u32Box("EIS1", 0x100)})),
         1, [](const dv_file_info& i) { EXPECT_EQ(i.UseEIS, 0); }},
        {"dual-lens square frame without EIS2 is unknown",
         mp4test::movie(mp4test::videoTrak("avc1", 1440, 1440, 30000, 1001),
                        cat({typeBox("TAVEN ZELMAR QX848RT"), mp4test::u32Box("EIS1", 1)})),
         1, [](const dv_file_info& i) { EXPECT_EQ(i.UseEIS, -1); }},
        {"single lens uses EIS ",
         mp4test::movie(mp4test::videoTrak("avc1", 1440, 1440, 30000, 1001),
                        cat({typeBox("ZELMAR QX212 whatever"), mp4test::u32Box("EIS ", 1)})),
         1,
         [](const dv_file_info& i) {
             // The text lacks the first word of the other models and has extra words at the end,
             // and still counts as type 1.
             EXPECT_EQ(i.IsQX212, 1);
             EXPECT_EQ(i.UseEIS, 1);
         }},
        {"xxxx wraps user data",
         mp4test::movie(mp4test::videoTrak("avc1", 1440, 1440, 30000, 1001),
                        cat({typeBox("TAVEN ZELMAR QX212"),
                             box("xxxx", cat({mp4test::u32Box("ufdm", 9), mp4test::u16Box("m vr", 3)}))})),
         1,
         [](const dv_file_info& i) {
             // The children of xxxx are read as if they lay directly in the user data.
             EXPECT_EQ(i.UnfoldMode, 9);
             EXPECT_EQ(i.VRmode, 3);
         }},
        {"not the camera's: unfold code not reported",
         mp4test::movie(mp4test::videoTrak("avc1", 640, 480, 30000, 1001),
                        cat({typeBox("Other Cam"), mp4test::u32Box("ufdm", 9)})),
         1,
         [](const dv_file_info& i) {
             EXPECT_EQ(i.IsQX212, 0);
             // The box holds 9, but the value is reported for the camera's own types alone, so the
             // field keeps -1.
             EXPECT_EQ(i.UnfoldMode, -1);
             EXPECT_EQ(i.UseEIS, -1);
         }},
        {"audio track first still pairs the video track's timing",
         mp4test::movie(cat({mp4test::audioTrak(48000, 1024),
                             mp4test::videoTrak("avc1", 640, 480, 30000, 1001)}),
                        Bytes{}),
         1,
         [](const dv_file_info& i) {
             // The audio track comes first with 48000 and 1024. Taking the first scale or the
             // first duration found would mix the tracks.
             EXPECT_EQ(i.TimeScale, 30000u);
             EXPECT_EQ(i.TimeDuration, 1001u);
             EXPECT_EQ(i.IsAudio, 1);
         }},
        {"64-bit movie box",
         cat({mp4test::ftyp(), mp4test::mdat(),
              mp4test::box64("moov", cat({mp4test::videoTrak("avc1", 320, 240, 600, 20),
                                          box("udta", mp4test::u32Box("ufdm", 1))}))}),
         1,
         [](const dv_file_info& i) {
             // The 64-bit header is 16 bytes long, so the children begin 8 bytes later than in the
             // short form.
             EXPECT_EQ(i.Width, 320);
             EXPECT_EQ(i.TimeDuration, 20u);
         }},
        {"mp4v sample entry gives the size; hev1 does not",
         mp4test::movie(cat({mp4test::videoTrak("mp4v", 352, 288, 25, 1),
                             mp4test::videoTrak("hev1", 1, 1, 25, 1)}),
                        Bytes{}),
         1,
         [](const dv_file_info& i) {
             // The second track claims 1 by 1. Its hev1 entry must neither replace the size found
             // before nor set IsHEVC.
             EXPECT_EQ(i.Width, 352);
             EXPECT_EQ(i.IsHEVC, 0);
         }},
        {"no pose and no pofs hand out two empty arrays",
         mp4test::movie(mp4test::videoTrak("avc1", 16, 16, 1, 1), Bytes{}), 1,
         [](const dv_file_info& i) {
             EXPECT_EQ(i.GyroBufferSize, 0);
             // Even without data both pointers are non-null with size 0, so a caller can free them
             // in the same way as filled ones.
             EXPECT_NE(i.GyroBuffer, nullptr);
             EXPECT_EQ(i.PoseOffsetSize, 0);
             EXPECT_NE(i.PoseOffsetBuffer, nullptr);
         }},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Read r(write("edge" + std::to_string(n++) + ".mp4", c.bytes));
        EXPECT_EQ(r.result, c.result);
        if (c.check && r.result != 0) {
            c.check(r.info);
        }
    }
}

TEST_F(DvFileInfoTest, CameraTypeFromTheMovieModelText) {
    // A known text matches at the start of the model text, so more characters may follow it. One
    // known text is itself the start of another, longer one, and there the longer one has to win:
    // the same words with 4K added give type 2 instead of 1. Letter case matters, and an empty
    // text gives 0.
    const struct {
        const char* model;
        int type;
    } kCases[] = {
        {"ZELMAR QX212", 1},
        {"ZELMAR QX2123", 1},
        {"TAVEN ZELMAR QX212 4K", 2},
        {"TAVEN ZELMAR QX212", 1},
        {"TAVEN ZELMAR VINTU360 4K", 3},
        {"TAVEN ZELMAR QX848RT v2", 3},
        {"TAVEN ZELMAR Vintu 4K", 0},
        {"", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.model);
        Read r(write("m.mp4", mp4test::movie(mp4test::videoTrak("avc1", 64, 64, 1, 1),
                                             mp4test::textBox(mp4test::kInf, c.model))));
        ASSERT_EQ(r.result, kDvFileMovie);
        EXPECT_EQ(r.info.IsQX212, c.type);
    }
}

TEST_F(DvFileInfoTest, DirectionTable) {
    // The same vector means different directions for different types: (1, 0, 0) gives 8 for type
    // 1, 3 for type 2 and 7 for type 3. The zero vector is accepted too and gives 4 for type 3.
    const struct {
        int32_t x, y, z;
        int type;
        int direction;
    } kCases[] = {
        {0, -1, 0, 1, 3}, {0, -1, 0, 3, 3}, {0, -1, 0, 2, 7}, {1, 0, 0, 1, 8},  {1, 0, 0, 2, 3},
        {1, 0, 0, 3, 7},  {-1, 0, 0, 1, 7}, {-1, 0, 0, 2, 4}, {-1, 0, 0, 3, 8}, {0, 1, 0, 1, 4},
        {0, 1, 0, 2, 8},  {0, 0, 1, 2, 5},  {0, 0, -1, 1, 6}, {0, 0, 0, 3, 4},
    };
    // Indexed by the camera type of the row, so the order of the texts has to match the type
    // numbers 1 to 3.
    const char* models[] = {"", "TAVEN ZELMAR QX212", "TAVEN ZELMAR QX212 4K",
                            "TAVEN ZELMAR QX848RT"};
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.z << " type " << c.type);
        Read r(write("d.mp4",
                     mp4test::movie(mp4test::videoTrak("avc1", 64, 64, 1, 1),
                                    cat({mp4test::textBox(mp4test::kInf, models[c.type]),
                                         mp4test::levelBox("lvlm", c.x * 1000, 1000, c.y * 1000,
                                                           1000, c.z * 1000, 1000)}))));
        ASSERT_EQ(r.result, kDvFileMovie);
        EXPECT_EQ(r.info.Direction, c.direction);
    }
}

// Malformed movies: each gives the stated result, never a crash, and says why in one line.
TEST_F(DvFileInfoTest, RejectsMalformedMovies) {
    const Bytes track = mp4test::videoTrak("avc1", 64, 64, 30, 1);
    // A 64-bit size near the largest signed value. Added to the start of the box as a signed
    // number it would overflow; the movie box is instead read as far as the file goes.
    Bytes huge64;
    mp4test::be32(huge64, 1);
    mp4test::type4(huge64, "moov");
    mp4test::be64(huge64, 0x7fffffffffffffffull);
    Bytes small64;
    mp4test::be32(small64, 1);
    mp4test::type4(small64, "moov");
    // 12 is less than the 16 bytes of the 64-bit header itself, so the box cannot be stepped into
    // or over, and the movie is refused.
    mp4test::be64(small64, 12);
    Bytes hugePose;
    // Claims almost 4 GB while 8 bytes of payload follow. The size must be checked against the
    // enclosing box before memory is reserved for it.
    mp4test::be32(hugePose, 0xfffffff0u);
    mp4test::type4(hugePose, "pose");
    mp4test::append(hugePose, Bytes(8, 0));
    const struct {
        const char* what;
        Bytes bytes;
        int result;
        // 64 shows that the track was read, and -1 that the movie was accepted but no track gave a
        // size. It is not compared when the result is 0.
        int width;
        // Off for the last case alone: boxes that are too short for their values, yet lie properly
        // inside their parents, are not reported.
        bool logs = true;
    } kCases[] = {
        {"empty file", {}, 0, 0},
        {"cut inside the first header", {0, 0, 0, 24, 'f', 't'}, 0, 0},
        {"zero-size first box", mp4test::rawBox(0, "ftyp", Bytes(8, 0)), 0, 0},
        {"size below the header", mp4test::rawBox(4, "ftyp", Bytes(8, 0)), 0, 0},
        {"no movie box", cat({mp4test::ftyp(), mp4test::mdat()}), 0, 0},
        // A movie cut after its whole track keeps the track (cuts inside: CutMoviesKeep...).
        {"movie box past the end", cat({mp4test::ftyp(), mp4test::rawBox(5000, "moov", track)}), 1,
         64},
        {"64-bit size past the end", cat({mp4test::ftyp(), huge64, track}), 1, 64},
        {"64-bit size below its header", cat({mp4test::ftyp(), small64, track}), 0, 0},
        {"box before the movie past the end",
         cat({mp4test::ftyp(), mp4test::rawBox(0xffffff00u, "mdat", {}), box("moov", track)}), 0,
         0},
        {"track past the movie box",
         cat({mp4test::ftyp(), box("moov", mp4test::rawBox(4000, "trak", track))}), 0, 0},
        {"child of a track past the track: the track is lost, the movie stands",
         cat({mp4test::ftyp(),
              box("moov", cat({box("trak", mp4test::rawBox(900, "mdia", Bytes(40, 0))),
                               box("udta", mp4test::u32Box("ufdm", 3))}))}),
         1, -1},
        {"pose size past the user data",
         mp4test::movie(track, cat({mp4test::u32Box("ufdm", 3), hugePose})), 1, 64},
        {"truncated numeric user data ends the user data only",
         mp4test::movie(track, cat({box("ufdm", {0, 1}), mp4test::u32Box("iadj", 1)})), 1, 64},
        {"short stsd and mdhd give none of their values",
         cat({mp4test::ftyp(),
              box("moov",
                  box("trak",
                      box("mdia", cat({box("mdhd", Bytes(10, 1)),
                                       box("minf", box("stbl", box("stsd", Bytes(30, 0))))}))))}),
         1, -1, false},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // The fixture collects lines over the whole test, so the count below needs a fresh start
        // for each case.
        lines_.clear();
        Read r(write("bad" + std::to_string(n++) + ".mp4", c.bytes));
        EXPECT_EQ(r.result, c.result);
        if (r.result != 0) {
            EXPECT_EQ(r.info.Width, c.width);
            EXPECT_EQ(r.info.GyroBufferSize, 0);
            // One case has an iadj box of 1 behind a ufdm box that is too short. It must stay 0,
            // because the short box ends the reading of the user data.
            EXPECT_EQ(r.info.ImageAdjust, 0);
        }
        EXPECT_EQ(lines_.size(), c.logs ? 1u : 0u) << "one line that says why";
    }
}

// A camera movie cut short (a full card) inside its trailing boxes: every box read whole stays,
// the cut one is skipped; a cut inside a track loses the sample tables and with them the movie.
TEST_F(DvFileInfoTest, CutMoviesKeepTheBoxesReadWhole) {
    const Bytes track = mp4test::videoTrak("avc1", 64, 64, 30, 1);
    // Two sensor blocks of one sample each. Their size is the expected buffer size when the movie
    // is whole.
    const Bytes pose =
        mp4test::poseBlock(1, 1000, {{{{1, 1, 2, 1, 3, 1}}}, {{{4, 1, 5, 1, 6, 1}}}}, {0, 1});
    const Bytes inf = mp4test::textBox(mp4test::kInf, "TAVEN ZELMAR QX848RT");
    const Bytes ufdm = mp4test::u32Box("ufdm", 7);
    const Bytes vr = mp4test::u16Box("m vr", 2);
    const Bytes yaw = mp4test::rationalBox("_yaw", 1500, 1000);
    const Bytes iadj = mp4test::u32Box("iadj", 1);
    const Bytes poseBox = box("pose", pose);
    const Bytes whole = mp4test::movie(track, cat({inf, ufdm, vr, yaw, iadj, poseBox}));
    // The movie is laid out as ftyp, mdat and moov, and the 8 bytes are the header of moov. These
    // offsets hold as long as the builder keeps that order and 32-bit headers.
    const size_t trackAt = mp4test::ftyp().size() + mp4test::mdat().size() + 8;
    const size_t udtaAt = trackAt + track.size() + 8;  // the user data's first child
    // Adds up the boxes in the order in which they were joined above. A box added or moved there
    // has to be added or moved here as well.
    const size_t yawAt = udtaAt + inf.size() + ufdm.size() + vr.size();
    const size_t poseAt = yawAt + yaw.size() + iadj.size();
    const struct {
        const char* what;
        // yawAt + 12 leaves the box header and four payload bytes. The numerator alone must not be
        // taken, so 0 is expected instead of 1500, and the iadj box behind it is gone as well.
        size_t length;  // bytes kept of the file
        int result;
        // Values expected from the boxes before the cut. When the file ends right after the track
        // they fall back to the defaults, -1 for unfold and 0 for the others.
        int cameraType, unfold, vr, yawNume, imageAdjust, gyroBytes;
    } kCases[] = {
        {"whole", whole.size(), 1, 3, 7, 2, 1500, 1, static_cast<int>(pose.size())},
        {"inside pose", poseAt + 20, 1, 3, 7, 2, 1500, 1, 0},
        {"inside pose's header", poseAt + 6, 1, 3, 7, 2, 1500, 1, 0},
        {"inside the lens value", yawAt + 12, 1, 3, 7, 2, 0, 0, 0},
        {"right after the track", udtaAt - 8, 1, 0, -1, 0, 0, 0, 0},
        {"inside the track", trackAt + track.size() / 2, 0, 0, 0, 0, 0, 0, 0},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // The headers keep the sizes of the whole movie, so after the cut moov, and udta if it is
        // there, claim more than the file has.
        const Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.length));
        Read r(write("cut" + std::to_string(n++) + ".mp4", bytes));
        ASSERT_EQ(r.result, c.result);
        // A cut through the middle of the track refuses the movie, and the fields below are then
        // not filled.
        if (c.result == 0) {
            continue;
        }
        // The track lies before each of the accepted cuts, so its size and timing have to be there
        // in full.
        EXPECT_EQ(r.info.Width, 64);
        EXPECT_EQ(r.info.TimeScale, 30u);
        EXPECT_EQ(r.info.IsQX212, c.cameraType);
        EXPECT_EQ(r.info.UnfoldMode, c.unfold);
        EXPECT_EQ(r.info.VRmode, c.vr);
        EXPECT_EQ(r.info.OpticalAxis.Yaw.nume, c.yawNume);
        EXPECT_EQ(r.info.ImageAdjust, c.imageAdjust);
        EXPECT_EQ(r.info.GyroBufferSize, c.gyroBytes);
    }
}

TEST_F(DvFileInfoTest, IgnoresAPosePayloadAboveTheCap) {
    // A sparse file whose "pose" box claims more than the reader accepts.
    const uint64_t poseBytes = kDvMaxPoseBytes + 8;
    // Just the headers and the track are written as bytes. The pose payload is added below by
    // lengthening the file.
    Bytes head = cat({mp4test::ftyp(), mp4test::mdat()});
    Bytes moovHeader;
    const Bytes track = mp4test::videoTrak("avc1", 64, 64, 30, 1);
    // The header of udta, the header of pose and the payload. The sizes are true, so the cap is
    // the one reason left to drop the box.
    const uint64_t udtaSize = 8 + 8 + poseBytes;
    mp4test::be32(moovHeader, static_cast<uint32_t>(8 + track.size() + udtaSize));
    mp4test::type4(moovHeader, "moov");
    mp4test::append(moovHeader, track);
    mp4test::be32(moovHeader, static_cast<uint32_t>(udtaSize));
    mp4test::type4(moovHeader, "udta");
    mp4test::be32(moovHeader, static_cast<uint32_t>(8 + poseBytes));
    mp4test::type4(moovHeader, "pose");
    const auto path = write("big.mp4", cat({head, moovHeader}));
    // Lengthening the file this way fills it with zeros that need not take up disk space, and its
    // end falls exactly on the end of the pose box.
    ASSERT_EQ(
        ::truncate(path.c_str(), static_cast<off_t>(head.size() + moovHeader.size() + poseBytes)),
        0);
    Read r(path);
    // The oversized box costs the motion data alone; the movie is still accepted.
    EXPECT_EQ(r.result, kDvFileMovie);
    EXPECT_EQ(r.info.GyroBufferSize, 0);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find("pose"), std::string::npos);
}

TEST_F(DvFileInfoTest, UnreadablePathsGiveZeroAndLeaveTheRecord) {
    ::mkfifo((dir_ / "fifo.mp4").c_str(), 0600);
    std::filesystem::create_directory(dir_ / "folder.mp4");
    // Opening a FIFO for reading normally waits for a writer. There is none here, so a reader that
    // does not guard against it would hang the test.
    for (const char* name : {"missing.mp4", "missing.jpg", "fifo.mp4", "folder.mp4"}) {
        SCOPED_TRACE(name);
        dv_file_info info;
        // A value that no file supplies. If it is still there after the call, the record was
        // neither filled nor reset.
        info.Width = 1234;
        EXPECT_EQ(GetDvFileInfoFromFile((dir_ / name).c_str(), &info), 0);
        EXPECT_EQ(info.Width, 1234);
    }
}

// ---- stills ----

using jpegtest::Entry;

// Builds the maker note of a camera still, in little-endian order. Entries of TIFF type 3 keep a
// short in the entry itself, while those of type 10 hold signed fractions stored behind the
// directory. The level vector is (0, -1, 0), and the lens entries count from 1 to 6 so that each
// can be told apart.
Bytes cameraMakerNote(int32_t xDeno = 16384) {
    const jpegtest::Order le{false};
    return jpegtest::makerNote({
        {0x030C, 3, 1, 410},
        {0x030D, 10, 3, 0, jpegtest::rationals(le, {0, xDeno, -16384, 16384, 0, 16384})},
        {0x030F, 3, 1, 4},
        {0x0310, 3, 1, 2},
        {0x0311, 10, 1, 0, jpegtest::rationals(le, {1, 1000})},
        {0x0312, 10, 1, 0, jpegtest::rationals(le, {2, 1000})},
        {0x0313, 10, 1, 0, jpegtest::rationals(le, {3, 1000})},
        {0x0314, 10, 1, 0, jpegtest::rationals(le, {4, 1000})},
        {0x0315, 10, 1, 0, jpegtest::rationals(le, {5, 1000})},
        {0x0316, 10, 1, 0, jpegtest::rationals(le, {6, 1000})},
        {0x0317, 1, 1, 1},
    });
}

TEST_F(DvFileInfoTest, ReadsACameraStillWithItsMakerNote) {
    const Bytes jpeg =
        jpegtest::withExif(jpegtest::tinyJpeg(32, 16, false),
                           jpegtest::exifTiff("TAVEN ZELMAR QX848RT", cameraMakerNote()));
    Read r(write("still.jpg", jpeg));
    ASSERT_EQ(r.result, kDvFileCameraStill);
    const dv_file_info& i = r.info;
    EXPECT_EQ(i.Width, 32);
    EXPECT_EQ(i.Height, 16);
    EXPECT_EQ(i.IsQX212, 3);
    EXPECT_EQ(i.UnfoldMode, 410);
    EXPECT_EQ(i.CameraMode, 4);
    // Mode fields come from neighbouring tags, 0x030F for the camera mode and 0x0310 for this one,
    // with the different values 4 and 2 to catch a mix-up.
    EXPECT_EQ(i.VRmode, 2);
    EXPECT_EQ(i.ImageAdjust, 1);
    EXPECT_EQ(i.Direction, 3);
    EXPECT_EQ(i.IsAudio, 0);
    // The tags from 0x0311 on run pitch, yaw, roll, x, y, radius, which is not the order of the
    // lens boxes in the movie above.
    EXPECT_EQ(i.OpticalAxis.Pitch.nume, 1);
    EXPECT_EQ(i.OpticalAxis.Yaw.nume, 2);
    EXPECT_EQ(i.OpticalAxis.Roll.nume, 3);
    EXPECT_EQ(i.OpticalAxis.X.nume, 4);
    EXPECT_EQ(i.OpticalAxis.Y.nume, 5);
    EXPECT_EQ(i.OpticalAxis.Radius.nume, 6);
    EXPECT_EQ(i.Lvlm.Y.nume, -16384);
    // The 84-byte block built for a still: twenty-one big-endian words.
    Bytes expected;
    // Read like the motion blocks of a movie, the word at byte 16 is a count of one, followed by a
    // sample of three zeros over 1. The last six words, from byte 60, are the second sample and
    // carry the level vector of the still, 0, -16384 and 0 over 16384.
    for (uint32_t w : {1u,     0u, 1u,    1u, 1u, 0u, 1u, 0u,     1u,
                       0u,     1u, 1u,    1u, 1u, 1u, 0u, 16384u, static_cast<uint32_t>(-16384),
                       16384u, 0u, 16384u}) {
        mp4test::be32(expected, w);
    }
    // The maker note is little-endian but the block is not, so the numbers have to be converted
    // and cannot be copied as raw bytes.
    EXPECT_EQ(r.gyro(), expected);
    EXPECT_EQ(i.PoseOffsetSize, 0);
}

TEST_F(DvFileInfoTest, StillEdgeCases) {
    const jpegtest::Order le{false};
    const Bytes baseline = jpegtest::tinyJpeg(24, 8, false);
    const Bytes progressive = jpegtest::tinyJpeg(24, 8, true);
    // The vector (1, 0, 0), which gives direction 3 for the type 2 camera used with it below.
    const Bytes level = jpegtest::rationals(le, {16384, 16384, 0, 16384, 0, 16384});
    // Four entries and the level data last: 12 + 48 + 24 = 84 bytes.
    const Bytes fitted = jpegtest::makerNote(
        {{0x030C, 3, 1, 5}, {0x030F, 3, 1, 1}, {0x0310, 3, 1, 0}, {0x030D, 10, 3, 0, level}});
    Bytes cut = fitted;
    // Takes away the denominator of the third fraction. The vector then runs over the end of the
    // note by four bytes and is dropped whole, while the unfold value 5 in the directory stays.
    cut.erase(cut.end() - 4, cut.end());
    const struct {
        const char* what;
        Bytes bytes;
        // 3 is a still with a known camera model and 2 any other still. Unlike in movies, extra
        // text behind the 4K model is not accepted here: it gives 2, and the maker note is then
        // ignored.
        int result;
        int width, type, unfold, direction, gyro;
    } kCases[] = {
        {"another maker's still", baseline, 2, 24, 0, -1, -1, 0},
        {"progressive still has no size", progressive, 2, -1, 0, -1, -1, 0},
        {"camera model without maker note",
         jpegtest::withExif(baseline, jpegtest::exifTiff("TAVEN ZELMAR QX212", {})), 3, 24, 1, -1,
         -1, 0},
        {"4K model must match exactly",
         jpegtest::withExif(baseline,
                            jpegtest::exifTiff("TAVEN ZELMAR QX212 4K!", cameraMakerNote())),
         2, 24, 0, -1, -1, 0},
        {"maker note ignored without a camera model",
         jpegtest::withExif(baseline, jpegtest::exifTiff(std::nullopt, cameraMakerNote())), 2, 24,
         0, -1, -1, 0},
        {"denominators of 1 give a direction but no motion block",
         jpegtest::withExif(
             baseline, jpegtest::exifTiff(
                           "ZELMAR VINTU360 4K",
                           jpegtest::makerNote({{0x030D, 10, 3, 0,
                                                 jpegtest::rationals(le, {0, 1, -1, 1, 0, 1})}}))),
         3, 24, 3, -1, 3, 0},
        {"level vector ending at the maker note's last byte is taken",
         jpegtest::withExif(baseline, jpegtest::exifTiff("TAVEN ZELMAR QX212 4K", fitted)), 3, 24,
         2, 5, 3, 84},
        {"level vector cut by the maker note's end is dropped",
         jpegtest::withExif(baseline, jpegtest::exifTiff("TAVEN ZELMAR QX212 4K", cut)), 3, 24, 2,
         5, -1, 0},
        {"big-endian maker note",
         jpegtest::withExif(
             baseline,
             jpegtest::exifTiff("ZELMAR QX848RT", jpegtest::makerNote({{0x030C, 3, 1, 9}}, true))),
         3, 24, 3, 9, -1, 0},
    };
    // Guards the two cases built on this note. If the builder put padding behind the level data,
    // the note would no longer end with the vector and the cases would test nothing.
    ASSERT_EQ(fitted.size(), 84u);
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // The upper-case extension makes sure that stills, too, are recognised whatever the case.
        Read r(write("s" + std::to_string(n++) + ".JPG", c.bytes));
        ASSERT_EQ(r.result, c.result);
        EXPECT_EQ(r.info.Width, c.width);
        // The baseline images are 8 high. Where the width is unknown, as for the progressive
        // image, the height has to be unknown as well.
        EXPECT_EQ(r.info.Height, c.width < 0 ? -1 : 8);
        EXPECT_EQ(r.info.IsQX212, c.type);
        EXPECT_EQ(r.info.UnfoldMode, c.unfold);
        EXPECT_EQ(r.info.Direction, c.direction);
        // 84 is the size of the block built from a level vector. Fractions over 1 still give a
        // direction but no block, so the two fields are checked apart.
        EXPECT_EQ(r.info.GyroBufferSize, c.gyro);
    }
}

// Malformed stills: no crash, no read outside the data, the result reached so far.
TEST_F(DvFileInfoTest, RejectsMalformedStills) {
    const Bytes baseline = jpegtest::tinyJpeg(16, 16, false);
    const jpegtest::Order be{true};
    // Builds a fresh copy of the EXIF data, lets the case damage a few bytes and puts the result
    // into an intact JPEG. The image size can still be found, so the damage decides just between 2
    // and 3.
    auto tiffWith = [&](std::function<void(Bytes&)> damage) {
        Bytes tiff = jpegtest::exifTiff("TAVEN ZELMAR QX848RT", cameraMakerNote());
        damage(tiff);
        return jpegtest::withExif(baseline, tiff);
    };
    // Offsets inside exifTiff's layout (big-endian, two IFD0 entries).
    const size_t ifd0 = 8;
    // 8 + 2 + 24 + 4 = 38: the entry count, two entries of 12 bytes and the offset of the next
    // directory.
    const size_t exifIfd = ifd0 + 2 + 24 + 4;
    // The EXIF directory with its single entry takes 2 + 12 + 4 = 18 bytes, and the model text 20
    // letters and a zero byte, which puts the note at 38 + 18 + 21 = 77. A model text of another
    // length moves it.
    const size_t makerAt = exifIfd + 18 + 21;
    const struct {
        const char* what;
        Bytes bytes;
        int result;
        // Stays 3 where the model text can still be read, since it does not depend on the maker
        // note. It is 0 when the damage hides the text.
        int type;
    } kCases[] = {
        {"empty", {}, 0, 0},
        {"not a JPEG", {'G', 'I', 'F', '8'}, 0, 0},
        {"start of image only", {0xFF, 0xD8}, 0, 0},
        {"segment length below 2", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 0, 0}, 0, 0},
        {"segment cut off", {0xFF, 0xD8, 0xFF, 0xE0, 0x01, 0x00, 'J', 'F'}, 0, 0},
        {"frame header too short", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x04, 8, 0, 0xFF, 0xD9}, 0, 0},
        {"IFD chain points at itself",
         tiffWith([&](Bytes& t) { be.set32(t, ifd0 + 2 + 24, ifd0); }), 3, 3},
        {"first directory outside the data",
         tiffWith([&](Bytes& t) { be.set32(t, 4, 0xfffffff0u); }), 2, 0},
        {"huge entry count", tiffWith([&](Bytes& t) {
             // A count of 65535 entries would need 786420 bytes. The two real entries still have
             // to be used before the walk runs out of data.
             t[ifd0] = 0xff;
             t[ifd0 + 1] = 0xff;
         }),
         3, 3},
        {"model text outside the data",
         tiffWith([&](Bytes& t) { be.set32(t, ifd0 + 2 + 8, 0x7ffffff0u); }), 2, 0},
        {"maker note count past the data",
         tiffWith([&](Bytes& t) { be.set32(t, exifIfd + 2 + 4, 0xffffff00u); }), 3, 3},
        {"maker directory outside the maker note", tiffWith([&](Bytes& t) {
             // These are the low and high bytes of a little-endian offset, which now points about
             // 2 billion bytes past the note.
             t[makerAt + 4] = 0xf0;
             t[makerAt + 7] = 0x7f;
         }),
         3, 3},
        {"maker entry count huge", tiffWith([&](Bytes& t) {
             t[makerAt + 8] = 0xff;
             t[makerAt + 9] = 0xff;
         }),
         3, 3},
        {"maker rational offsets outside", tiffWith([&](Bytes& t) {
             // Goes over all eleven entries of cameraMakerNote, so the bound has to follow when an
             // entry is added there.
             for (size_t e = 0; e < 11; ++e) {
                 const size_t value = makerAt + 12 + 12 * e + 8;
                 // The highest byte of a little-endian value. Where the value is an offset it now
                 // lies far outside the note; a short stored in the entry sits in the lower bytes
                 // and is not changed.
                 t[value + 3] = 0x7f;
             }
         }),
         3, 3},
        {"TIFF data shorter than its header", jpegtest::withExif(baseline, Bytes{'M', 'M', 0}), 2,
         0},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Read r(write("b" + std::to_string(n++) + ".jpeg", c.bytes));
        EXPECT_EQ(r.result, c.result);
        // Result 0 leaves the record unfilled, so the type is compared for accepted stills alone.
        if (r.result != 0) {
            EXPECT_EQ(r.info.IsQX212, c.type);
        }
    }
}

}  // namespace
}  // namespace media
