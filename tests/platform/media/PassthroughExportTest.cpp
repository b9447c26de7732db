/*
 * Trims and joins movies by copying their coded samples, then checks which frames a player shows.
 * A copy can begin only at a key frame, so unwanted frames may be in the file and must be hidden
 * by its edit list. The first fixture shares one source clip and reads results with the project's
 * own reader. The second runs over a set of B-frame movies and compares pictures decoded by ffmpeg
 * with those of the source, skipping where the tools are not installed. A last test makes sure
 * that failed jobs leave the output path untouched.
 */
#include "platform/media/PassthroughExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BFrameMovies.h"
#include "MediaTestSupport.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/Mp4MovieBox.h"
#include "platform/media/Mp4UserData.h"
#include "platform/media/VideoFrameReader.h"

namespace platform::media {
namespace {

using testing::MovieRecipe;

// Returns the index read from each shown frame, in playing order. An error would end the loop just
// as the end of the movie does, so the state is checked to tell them apart.
std::vector<int> frameIndices(const std::string& path) {
    std::vector<int> seen;
    VideoFrameReader reader;
    EXPECT_TRUE(reader.open(path).ok());
    while (auto frame = reader.nextFrame()) {
        seen.push_back(testing::readIndexPattern(frame->buffer));
    }
    EXPECT_EQ(reader.state(), VideoFrameReader::State::Completed);
    return seen;
}

// Making the clip is the slow part, so it happens once and the tests share its directory. They may
// add files there but must leave the source as it is.
class PassthroughExportTest : public ::testing::Test {
protected:
    // One source clip for the whole suite: 1.5 s, key frames at 0, 15 and 30, with B-frames.
    static void SetUpTestSuite() {
        suiteDir_ = new testing::ScratchDir;
        MovieRecipe s;
        s.frames = 45;
        s.gop = 15;
        s.bframes = 3;
        s.audio = true;
        s.metadata = {{"comment", "source clip"}};
        const Status status = testing::writeIndexMovie(suiteDir_->file("source.mp4"), s);
        ASSERT_TRUE(status.ok()) << status.message();
    }
    static void TearDownTestSuite() {
        // Runs after the last test of the suite; deleting here rather than in a test keeps the
        // source available to all of them.
        delete suiteDir_;
        suiteDir_ = nullptr;
    }
    static testing::ScratchDir* suiteDir_;
    // Bound anew for each test object, which is built after SetUpTestSuite has set the pointer. It
    // has to stay declared before source_, since members are initialised in that order.
    testing::ScratchDir& dir_ = *suiteDir_;
    const std::string source_ = dir_.file("source.mp4");
};
testing::ScratchDir* PassthroughExportTest::suiteDir_ = nullptr;

TEST_F(PassthroughExportTest, TrimStartsAtTheExactFrameBetweenKeyFrames) {
    // The clip runs at 30 frames per second, so 0.6 s is frame 18 and 0.5 s covers 15 frames, 18
    // to 32, across the key frame at 30. From 1.2 s, frame 36, only 9 frames are left.
    const struct {
        double start, length;
        int firstFrame, frames;
    } kCases[] = {
        {0.6, 0.5, 18, 15},  // inside a group of pictures, on into the next
        {0.5, 0.3, 15, 9},   // on a key frame
        {0.0, 1.5, 0, 45},   // the whole movie
        {1.2, 9.0, 36, 9},   // a range past the end stops at the end
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.start);
        const std::string out = dir_.file("trim.mp4");
        PassthroughExport job;
        ASSERT_TRUE(job.trim(source_, out, MediaTime::fromSeconds(c.start, 30000),
                             MediaTime::fromSeconds(c.length, 30000))
                        .ok());
        EXPECT_EQ(job.progress(), 1.0f);
        const std::vector<int> seen = frameIndices(out);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), c.firstFrame);
        // Reference frames copied past the end are hidden by the edit list.
        EXPECT_EQ(static_cast<int>(seen.size()), c.frames);
        // With first frame and count known, steps of one rule out gaps, repeats and B-frames in
        // the wrong order.
        for (size_t i = 1; i < seen.size(); ++i) {
            ASSERT_EQ(seen[i], seen[i - 1] + 1) << "at " << i;
        }
        MediaAsset asset;
        ASSERT_TRUE(asset.open(out).ok());
        EXPECT_EQ(asset.metadataValue("comment"), "source clip");
        ASSERT_TRUE(asset.hasAudio());
        EXPECT_NEAR(asset.firstTrack(TrackKind::Audio)->duration.seconds(),
                    asset.firstTrack(TrackKind::Video)->duration.seconds(), 0.1);
        // The literal is the same as in the table, so the exact comparison picks the first case,
        // where the copy has to begin before the range. With -xerror ffmpeg stops with a failure
        // code on an error.
        if (c.start == 0.6 && testing::haveTool("ffmpeg")) {
            EXPECT_EQ(testing::runTool("ffmpeg -v error -xerror -i " + out + " -f null -"), 0);
        }
    }
}

TEST_F(PassthroughExportTest, JoinPlaysTheClipsInTurn) {
    MovieRecipe s;
    s.frames = 30;
    s.gop = 15;
    s.bframes = 3;
    s.audio = true;
    const std::string second = dir_.file("second.mp4");
    ASSERT_TRUE(testing::writeIndexMovie(second, s).ok());
    const std::string out = dir_.file("joined.mp4");
    PassthroughExport job;
    ASSERT_TRUE(job.join({source_, second}, out).ok());
    const std::vector<int> seen = frameIndices(out);
    ASSERT_EQ(seen.size(), 75u);
    for (size_t i = 0; i < seen.size(); ++i) {
        // The second clip numbers its frames from 0 again, so position 45 shows 0 and position 74
        // shows 29.
        ASSERT_EQ(seen[i], i < 45 ? static_cast<int>(i) : static_cast<int>(i - 45)) << i;
    }
    MediaAsset asset;
    ASSERT_TRUE(asset.open(out).ok());
    // 75 frames at 30 per second last 2.5 s. Sound comes in AAC frames of about 23 ms, hence its
    // wider tolerance of roughly two of them.
    EXPECT_NEAR(asset.firstTrack(TrackKind::Video)->duration.seconds(), 2.5, 1e-3);
    EXPECT_NEAR(asset.firstTrack(TrackKind::Audio)->duration.seconds(), 2.5, 0.05);
    AudioSampleReader audio;
    ASSERT_TRUE(audio.open(out).ok());
    std::vector<int16_t> pcm;
    // Decodes the sound as well, since a stated track length alone would not show that the samples
    // can be read.
    EXPECT_NEAR(audio.readAll(pcm) / 44100.0, 2.5, 0.05);
}

using testing::BFrameMovie;
using testing::frameSpan;
using testing::frameTime;
using testing::kBFrameMovieFrames;
using testing::kBFrameMovies;

// Runs every test once per movie of the list. The pointer to the directory doubles as the sign
// that the tools exist: it stays null without them, and SetUp then skips before anything uses it.
class PassthroughBFrameTest : public ::testing::TestWithParam<BFrameMovie> {
protected:
    static void SetUpTestSuite() {
        if (testing::haveTool("ffmpeg") && testing::haveTool("ffprobe")) {
            dir_ = new testing::ScratchDir;
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Each movie is made when a case first needs it (a run of one case makes one).
    void SetUp() override {
        if (dir_ == nullptr) {
            GTEST_SKIP() << "the ffmpeg tools are not installed";
        }
        // The file name identifies the movie, so a file left by an earlier test of this run is
        // used again.
        if (!std::filesystem::exists(dir_->file(GetParam().name))) {
            ASSERT_TRUE(testing::makeBFrameMovies(*dir_, {GetParam()}));
        }
    }

    // Has ffprobe decode the first video stream and print the bare number of frames. If it prints
    // no number, atoi gives 0 and the caller's comparison fails.
    static int framesCountedByTheTool(const std::string& path) {
        return std::atoi(testing::toolOutput("ffprobe -v error -count_frames -select_streams v:0 "
                                             "-show_entries stream=nb_read_frames -of csv=p=0 '" +
                                             path + "'")
                             .c_str());
    }
    // The video track's and the movie's stated lengths against the frames shown.
    static void expectLasts(const std::string& path, size_t frames) {
        MediaAsset asset;
        ASSERT_TRUE(asset.open(path).ok());
        // frameTime of a frame number is where that frame starts, so for a count it is also the
        // length of that many frames from zero.
        EXPECT_NEAR(asset.firstTrack(TrackKind::Video)->duration.seconds(),
                    frameTime(static_cast<int>(frames)), 0.0005);
        EXPECT_NEAR(asset.duration().seconds(), frameTime(static_cast<int>(frames)), 0.0005);
    }

    // How many edits the video track's edit list holds (0 when it has none).
    static uint32_t videoEdits(const std::string& path) {
        // A constexpr pointer to the static function, so that the short name can be used below.
        constexpr auto fourCC = UserDataBox::fourCC;
        Mp4MovieBox movie;
        EXPECT_TRUE(movie.load(path, false).ok());
        // Steps down from box to box, and a missing one makes all later steps empty, ending in 0.
        // The track taken must be the video track, which holds for these movies.
        const auto trak = movie.child(movie.movie(), fourCC("trak"));
        const auto edts = trak ? movie.child(*trak, fourCC("edts")) : std::nullopt;
        const auto elst = edts ? movie.child(*edts, fourCC("elst")) : std::nullopt;
        // The payload starts with 4 bytes of version and flags, then the 4-byte entry count.
        // Together with the 8-byte box header that needs 16 bytes, so a shorter box is not read.
        return elst && elst->size >= 16 ? Mp4MovieBox::be32(movie.at(elst->payload() + 4)) : 0;
    }

    static testing::ScratchDir* dir_;
};
testing::ScratchDir* PassthroughBFrameTest::dir_ = nullptr;

TEST_P(PassthroughBFrameTest, TrimShowsExactlyTheFramesOfTheRange) {
    const std::string source = dir_->file(GetParam().name);
    const std::vector<testing::FrameRange> ranges = testing::bFrameRanges();
    std::vector<std::string> outs;
    for (const auto& c : ranges) {
        SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.first));
        const std::string out = dir_->file("trim" + std::to_string(outs.size()) + ".mp4");
        PassthroughExport job;
        // trim takes a start and a length, while the ranges state start and end.
        const Status status = job.trim(source, out, MediaTime::fromSeconds(c.start, 30000),
                                       MediaTime::fromSeconds(c.end - c.start, 30000));
        ASSERT_TRUE(status.ok()) << status.message();
        // Both ends belong to the range, hence the added 1.
        const int count = c.last - c.first + 1;
        EXPECT_EQ(job.presented().frameCount, count);
        EXPECT_NEAR(job.presented().firstFrame.seconds(), frameTime(c.first), 1e-6);
        expectLasts(out, static_cast<size_t>(count));
        outs.push_back(out);
    }
    // One file is enough here, as the decode below covers them all.
    EXPECT_EQ(framesCountedByTheTool(outs.front()), ranges.front().last - ranges.front().first + 1);
    // The source goes last, so played.back() is the reference and played[i] still belongs to
    // ranges[i].
    outs.push_back(source);
    const std::vector<testing::Played> played = testing::playedByTheTool(*dir_, outs);
    // If the source itself did not decode in full, comparing against it would prove nothing.
    ASSERT_EQ(played.back().pictures.size(), static_cast<size_t>(kBFrameMovieFrames));
    for (size_t i = 0; i < ranges.size(); ++i) {
        SCOPED_TRACE(std::string(ranges[i].name) + " from " + std::to_string(ranges[i].first));
        testing::expectPlaysFrames(played[i], played.back(),
                                   frameSpan(ranges[i].first, ranges[i].last));
    }
}

TEST_P(PassthroughBFrameTest, JoinShowsEveryFrameOfEachMovieOnce) {
    const std::string source = dir_->file(GetParam().name);
    // Trims that start at a key frame with leading pictures, inside a group and at a leading
    // picture, and one from the start.
    const struct { int first, last; } kPieces[] = {{0, 29}, {15, 44}, {9, 50}, {29, 40}, {45, 59}};
    std::vector<std::string> pieces;
    for (const auto& p : kPieces) {
        pieces.push_back(dir_->file("piece" + std::to_string(pieces.size()) + ".mp4"));
        ASSERT_TRUE(
            PassthroughExport()
                .trim(source, pieces.back(), MediaTime::fromSeconds(frameTime(p.first), 30000),
                      MediaTime::fromSeconds(frameTime(p.last + 1) - frameTime(p.first), 30000))
                .ok());
    }
    const std::vector<int> whole = frameSpan(0, kBFrameMovieFrames - 1);
    // Pieces keep the source's pictures, so expected frames are named by their number in the
    // source, also after a join. Piece 2 followed by piece 1 means 9 to 50 and then 15 to 44, 42 +
    // 30 = 72 frames.
    auto piece = [&](int k) { return frameSpan(kPieces[k].first, kPieces[k].last); };
    auto chain = [](std::vector<std::vector<int>> parts) {
        std::vector<int> frames;
        for (const auto& part : parts) {
            frames.insert(frames.end(), part.begin(), part.end());
        }
        return frames;
    };
    // oneEdit: no hidden frame lies between the parts (each later one starts at a key frame and
    // the one before it needs no frame past its end), so one edit shows them all, also to a
    // player that reads only the first edit.
    const struct {
        const char* name;
        std::vector<std::string> sources;
        std::vector<int> shown;
        bool oneEdit;
    } kCases[] = {
        {"two whole movies", {source, source}, chain({whole, whole}), true},
        {"three whole movies", {source, source, source}, chain({whole, whole, whole}), true},
        {"a whole movie after a trimmed one", {pieces[0], source}, chain({piece(0), whole}), false},
        {"a trim from a key frame after a whole movie",
         {source, pieces[1]},
         chain({whole, piece(1)}),
         true},
        {"two trims from inside groups",
         {pieces[2], pieces[1]},
         chain({piece(2), piece(1)}),
         false},
        {"three trims",
         {pieces[1], pieces[2], pieces[3]},
         chain({piece(1), piece(2), piece(3)}),
         false},
        {"three trims to the end",
         {pieces[3], pieces[4], pieces[0]},
         chain({piece(3), piece(4), piece(0)}),
         false},
    };
    std::vector<std::string> outs;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir_->file("joined" + std::to_string(outs.size()) + ".mp4");
        PassthroughExport job;
        const Status status = job.join(c.sources, out);
        ASSERT_TRUE(status.ok()) << status.message();
        if (outs.size() < 2) {  // ffprobe counts too; the decode below checks every case
            EXPECT_EQ(framesCountedByTheTool(out), static_cast<int>(c.shown.size()));
        }
        EXPECT_EQ(job.presented().frameCount, static_cast<int64_t>(c.shown.size()));
        expectLasts(out, c.shown.size());
        // Only a true flag is checked; for the other cases the table makes no statement about the
        // number of edits.
        if (c.oneEdit) {
            EXPECT_EQ(videoEdits(out), 1u);
        }
        outs.push_back(out);
    }
    outs.push_back(source);
    // A single run decodes all joined files along with the source appended last, in the order of
    // the table.
    const std::vector<testing::Played> played = testing::playedByTheTool(*dir_, outs);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].name);
        testing::expectPlaysFrames(played[i], played.back(), kCases[i].shown);
    }
}

INSTANTIATE_TEST_SUITE_P(Movies, PassthroughBFrameTest, ::testing::ValuesIn(kBFrameMovies),
                         [](const ::testing::TestParamInfo<BFrameMovie>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // extension is dropped and other characters are replaced: a-b.mp4
                             // becomes a_b. The loop ends at the first dot, so every listed name
                             // needs one. The cast is there because isalnum is undefined for
                             // negative values.
                             std::string name;
                             for (const char* p = info.param.name; *p != '.'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST_F(PassthroughExportTest, RefusesWhatItCannotCopyAndKeepsTheOldFile) {
    // A joined track here copies samples of one format, so a clip of another picture size cannot
    // follow the source.
    MovieRecipe other;
    other.width = 320;
    other.height = 160;
    other.frames = 10;
    const std::string different = dir_.file("different.mp4");
    ASSERT_TRUE(testing::writeIndexMovie(different, other).ok());
    const std::string garbage = dir_.file("garbage.mp4");
    // Not a movie at all. Like the clip of another size it is joined second, so the job fails
    // although its first source is good.
    testing::writeBytes(garbage, std::vector<uint8_t>(5000, 0x5a));
    const std::string out = dir_.file("out.mp4");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};

    const struct {
        const char* name;
        std::function<Status(PassthroughExport&)> run;
    } kCases[] = {
        {"different formats",
         [&](auto& j) {
             return j.join({source_, different}, out);
         }},
        {"garbage",
         [&](auto& j) {
             return j.join({source_, garbage}, out);
         }},
        {"missing", [&](auto& j) { return j.join({dir_.file("none.mp4")}, out); }},
        {"nothing", [&](auto& j) { return j.join({}, out); }},
        {"empty range",
         [&](auto& j) {
             // Starts at 5 s, beyond the end of the 1.5 s clip, so no frame is left to copy.
             return j.trim(source_, out, MediaTime{5, 1}, MediaTime{1, 1});
         }},
        {"cancelled",
         [&](auto& j) {
             // Cancelling before the job starts must still count: trim may not clear the request
             // on entry.
             j.cancel();
             return j.trim(source_, out, MediaTime::zero(), MediaTime::invalid());
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testing::writeBytes(out, old);
        // A new job for each case, so that a cancelled or failed one cannot influence the next.
        PassthroughExport job;
        EXPECT_FALSE(c.run(job).ok());
        // The old bytes must survive unchanged, so a job may not open the output path for writing
        // before it is sure to succeed.
        EXPECT_EQ(testing::readBytes(out), old);
    }
}

}  // namespace
}  // namespace platform::media
