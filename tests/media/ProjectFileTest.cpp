/*
 * Pins down the binary project file: its exact byte layout, the round trip through disk, the size
 * limit and the refusal of damaged input. Most tests start from sampleRecord, encode it and either
 * read it back and compare with expectSameFields, or patch single bytes or entries at entryAt
 * positions and decode the result. The layout tests work on byte vectors alone, while the fixture
 * gives each test that touches the disk its own folder. Both the current version 2 layout and the
 * older version 1 layout are covered.
 */
#include "media/ProjectFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/Log.h"

namespace media {
namespace {

namespace fs = std::filesystem;

// Reads a little-endian word: the bytes 01 00 32 00 give 1 + (50 << 16) = 3276801. The top byte is
// widened to unsigned before the shift, because shifting a promoted int by 24 could run into its
// sign bit.
uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Writes the low byte first, the inverse of u32At, so that a patched word has the byte order the
// decoder expects.
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Entries of 12 bytes follow a 36-byte header. With 38 of them the value area starts at 36 + 12 x
// 38 = 492, the offset the layout tests look for. Within an entry the count stands at +4 and the
// value, or its offset in the file, at +8.
size_t entryAt(size_t i) {
    return 36 + 12 * i;
}

// Fills the record with values that mostly differ from one another, so that a swapped or skipped
// entry shows up in the comparison. The negative numerators check that the sign survives, and the
// texts cover both storage forms: "abc" and "x.m" fit in their entries, the other texts do not.
ProjectFileData_t sampleRecord() {
    ProjectFileData_t r;
    r.orderFlag = 1;
    r.inputCount = 2;
    r.outputPath = "/home/user/Movies/out.mp4";
    r.sizeIndex = 7;
    r.audio = 1;
    r.uploadTarget = 2;
    r.trimStart = {1500000, 1000000};
    // Nine seconds in thousandths, while the trim start counts in millionths, so a reader that
    // assumed one fixed denominator would be caught.
    r.trimEnd = {9000, 1000};
    r.sharpness = {1, 9};
    r.contrast = {1, 60};
    r.brightness = {0, 40};
    r.saturation = {1, 55};
    r.blending = 0;
    r.expander = 3;
    r.direction = 101;
    r.reverse = 1;
    r.stitchposition = {-25, 100};
    r.uploadType = 2;
    r.uploadTitle = "abc";  // inline: four bytes with its NUL
    r.uploadDescription = "A longer description";
    for (int i = 0; i < 2; ++i) {
        r.inputs[i].path = i == 0 ? "/data/front.MP4" : "x.m";
        // The starts differ per input, 0.25 s and 0.5 s, so mixing up the two inputs cannot go
        // unnoticed.
        r.inputs[i].start = {static_cast<uint32_t>(250000 * (i + 1)), 1000000};
        r.inputs[i].duration = {30000000, 1000000};
        r.inputs[i].distance = {1100, 1000};
        r.inputs[i].pan = {-1500, 1000};
        r.inputs[i].tilt = {200, 1000};
        r.inputs[i].roll = {-3, 1000};
    }
    return r;
}

// Leaves out orderFlag, version and formatMarker, which need not come back as they were set: the
// sample's orderFlag of 1 is read back as 'M'. The round-trip test checks those three by itself.
void expectSameFields(const ProjectFileData_t& a, const ProjectFileData_t& b) {
    EXPECT_EQ(a.inputCount, b.inputCount);
    EXPECT_EQ(a.outputPath, b.outputPath);
    EXPECT_EQ(a.sizeIndex, b.sizeIndex);
    EXPECT_EQ(a.audio, b.audio);
    EXPECT_EQ(a.uploadTarget, b.uploadTarget);
    EXPECT_EQ(a.trimStart.nume, b.trimStart.nume);
    EXPECT_EQ(a.trimEnd.deno, b.trimEnd.deno);
    EXPECT_EQ(a.sharpness.word(), b.sharpness.word());
    EXPECT_EQ(a.contrast.word(), b.contrast.word());
    EXPECT_EQ(a.brightness.word(), b.brightness.word());
    EXPECT_EQ(a.saturation.word(), b.saturation.word());
    EXPECT_EQ(a.blending, b.blending);
    EXPECT_EQ(a.expander, b.expander);
    EXPECT_EQ(a.direction, b.direction);
    EXPECT_EQ(a.reverse, b.reverse);
    EXPECT_EQ(a.stitchposition.nume, b.stitchposition.nume);
    EXPECT_EQ(a.uploadType, b.uploadType);
    EXPECT_EQ(a.uploadTitle, b.uploadTitle);
    EXPECT_EQ(a.uploadDescription, b.uploadDescription);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.inputs[i].path, b.inputs[i].path);
        EXPECT_EQ(a.inputs[i].start.nume, b.inputs[i].start.nume);
        EXPECT_EQ(a.inputs[i].duration.nume, b.inputs[i].duration.nume);
        EXPECT_EQ(a.inputs[i].distance.nume, b.inputs[i].distance.nume);
        EXPECT_EQ(a.inputs[i].pan.nume, b.inputs[i].pan.nume);
        EXPECT_EQ(a.inputs[i].tilt.nume, b.inputs[i].tilt.nume);
        EXPECT_EQ(a.inputs[i].roll.nume, b.inputs[i].roll.nume);
    }
}

class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zss-project-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Keeps the messages of expected failures out of the test output. The sink is set through
        // a static call and would outlast the fixture, so TearDown has to replace it.
        platform::Log::setSinkForTesting([](std::string_view) {});
    }
    void TearDown() override {
        platform::Log::setSinkForTesting({});
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST(ProjectFileLayout, DefaultProjectHasTheDocumentedSizeAndHeader) {
    ProjectFileData_t r;
    r.inputCount = 2;
    const auto bytes = ProjectFile::encode(r);
    // Each fraction takes 8 bytes, so the 3 + 12 fractions add 120 bytes to the 492.
    ASSERT_EQ(bytes.size(), 612u);  // 492 + 3 output fractions + 2 x 6 input fractions
    EXPECT_EQ(std::memcmp(bytes.data(), "ZELMAR VIZEZA ZIVA PROJECT FILE", 32), 0);
    EXPECT_EQ(bytes[32], 1);
    EXPECT_EQ(bytes[33], 2);
    EXPECT_EQ(bytes[34], 'I');
    EXPECT_EQ(bytes[35], 2);
    EXPECT_EQ(u32At(bytes, entryAt(1) + 8), 16u);
    // A pair is packed into one word with its first number in the low 16 bits and its second in
    // the high 16: {0, 5} gives 5 x 65536 = 327680.
    EXPECT_EQ(u32At(bytes, entryAt(8) + 8), 327680u);   // sharpness {0, 5}
    EXPECT_EQ(u32At(bytes, entryAt(9) + 8), 3276801u);  // contrast {1, 50}
    // Trim start is the first piece of the value area.
    EXPECT_EQ(u32At(bytes, entryAt(6) + 8), 492u);
    EXPECT_EQ(u32At(bytes, entryAt(2) + 4), 0u);  // no output path
}

// A text is stored with its NUL, and up to four bytes stand in the entry's own value word. So
// "abc" adds nothing to the file, while "abcd" needs 5 bytes and moves to the value area, without
// padding. An empty text has count 0, not 1.
TEST(ProjectFileLayout, ShortTextsStandInlineAndLongerOnesInTheValueArea) {
    const struct {
        const char* path;
        size_t extraBytes;
        bool inlineText;
    } kCases[] = {{"abc", 0, true}, {"abcd", 5, false}, {"abcde", 6, false}, {"", 0, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        ProjectFileData_t r;
        r.outputPath = c.path;
        const auto bytes = ProjectFile::encode(r);
        EXPECT_EQ(bytes.size(), 612u + c.extraBytes);
        const uint32_t count = u32At(bytes, entryAt(2) + 4);
        EXPECT_EQ(count, *c.path ? std::strlen(c.path) + 1 : 0u);
        if (c.inlineText && *c.path) {
            EXPECT_EQ(std::memcmp(&bytes[entryAt(2) + 8], c.path, std::strlen(c.path)), 0);
        } else if (!c.inlineText) {
            // Pieces are laid out in entry order, so a long output path in entry 2 takes the first
            // place in the value area, ahead of the trim start in entry 6.
            EXPECT_EQ(u32At(bytes, entryAt(2) + 8), 492u);
        }
        ProjectFileData_t back;
        std::string error;
        ASSERT_TRUE(ProjectFile::decode(bytes, back, error)) << error;
        EXPECT_EQ(back.outputPath, c.path);
    }
}

TEST_F(ProjectFileTest, EveryFieldSurvivesAWriteAndRead) {
    const ProjectFileData_t written = sampleRecord();
    const auto path = (dir_ / "NewProject.QXVR").string();
    ProjectFile writer;
    ASSERT_EQ(writer.CreateProjectFile(path.c_str(), &written), 0);
    ProjectFileData_t read;
    ProjectFile reader;
    ASSERT_EQ(reader.ReadProjectFile(path.c_str(), &read), 0) << reader.lastError();
    expectSameFields(written, read);
    EXPECT_EQ(read.orderFlag, 'M');
    EXPECT_EQ(read.version, 2);
    EXPECT_EQ(read.formatMarker, 1);
}

// The writer and the reader share one bound: a project the reader would refuse is never
// written, and the project already saved at the path stays readable.
TEST_F(ProjectFileTest, AProjectTooLargeToReadIsRefusedBeforeAnythingIsWritten) {
    const auto path = (dir_ / "Saved.QXVR").string();
    const ProjectFileData_t saved = sampleRecord();
    ASSERT_EQ(ProjectFile().CreateProjectFile(path.c_str(), &saved), 0);

    // The longest description that still fits the bound, found from the encoder's own sizes.
    ProjectFileData_t longest = sampleRecord();
    longest.uploadDescription.clear();
    const size_t base = ProjectFile::encode(longest).size();
    // A text of n characters takes n + 1 bytes with its NUL, so this first guess comes out one
    // byte over the bound and the loop below drops one character. Measuring with encode keeps the
    // test right if other parts of the record change size.
    longest.uploadDescription.assign(ProjectFile::kMaxFileSize - base, 'd');
    while (ProjectFile::encode(longest).size() > ProjectFile::kMaxFileSize) {
        longest.uploadDescription.pop_back();
    }
    ProjectFileData_t tooLong = longest;
    tooLong.uploadDescription += 'd';
    while (ProjectFile::encode(tooLong).size() <= ProjectFile::kMaxFileSize) {
        tooLong.uploadDescription += 'd';
    }

    const struct {
        const char* name;
        ProjectFileData_t record;
        bool writes;
    } kCases[] = {
        {"at the bound", longest, true},
        {"one text byte past it", tooLong, false},
        {"a description of several megabytes", [] {
             ProjectFileData_t r = sampleRecord();
             r.uploadDescription.assign(3 << 20, 'x');
             return r;
         }(), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The case that writes replaces the file, so every case first puts the known project back.
        // The time stamp is taken after that, or this very write would count as a change.
        ASSERT_EQ(ProjectFile().CreateProjectFile(path.c_str(), &saved), 0);
        const auto before = fs::last_write_time(path);
        ProjectFile writer;
        EXPECT_EQ(writer.CreateProjectFile(path.c_str(), &c.record), c.writes ? 0 : -1);
        ProjectFileData_t read;
        ProjectFile reader;
        ASSERT_EQ(reader.ReadProjectFile(path.c_str(), &read), 0) << reader.lastError();
        if (c.writes) {
            expectSameFields(c.record, read);
            continue;
        }
        EXPECT_NE(writer.lastError().find("could not be opened again"), std::string::npos)
            << writer.lastError();
        // The refused write must leave the earlier project complete: same fields, same time stamp
        // and no second file beside it.
        expectSameFields(saved, read);
        EXPECT_EQ(fs::last_write_time(path), before) << "the saved project was rewritten";
        for (const auto& entry : fs::directory_iterator(dir_)) {
            EXPECT_EQ(entry.path().filename(), "Saved.QXVR") << "a partial file was left";
        }
    }
}

// Times are kept in millionths as long as the numerator fits 32 bits. 4294 s gives 4294000000,
// which is below the limit of 4294967295; 4295 s would give 4295000000, so it is stored as 4295000
// thousandths instead. Negative times become 0.
TEST(ProjectFileTime, LongTimesKeepTheirValueInsteadOfWrappingAround) {
    const struct {
        double seconds;
        uint32_t deno;
    } kCases[] = {{0.0, 1000000}, {1.5, 1000000}, {4294.0, 1000000}, {4295.0, 1000}, {10000.0, 1000}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.seconds);
        const ProjectRational_t t = ProjectFile::timeFromSeconds(c.seconds);
        EXPECT_EQ(t.deno, c.deno);
        EXPECT_NEAR(t.seconds(), c.seconds, 1e-6);
    }
    EXPECT_EQ(ProjectFile::timeFromSeconds(-3.0).nume, 0u);
}

// Every case damages one thing in an otherwise valid file, so the refusal can be traced to that
// one check. The offset at size - 4 leaves only half of an 8-byte fraction inside the file. The
// text offset 0xFFFFFFFF plus the 21 bytes of the description would wrap to 20 in 32-bit
// arithmetic and seem to lie within the file.
TEST_F(ProjectFileTest, MalformedFilesAreRefusedAndTheRecordIsUntouched) {
    const auto good = ProjectFile::encode(sampleRecord());
    auto withByte = [&](size_t at, uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    auto withU32 = [&](size_t at, uint32_t v) {
        auto b = good;
        putU32(b, at, v);
        return b;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } kCases[] = {
        {"empty", {}},
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 491)},
        {"header text differs", withByte(5, 'x')},
        {"format marker not 1", withByte(32, 2)},
        {"version 3", withByte(33, 3)},
        {"three inputs", withByte(35, 3)},
        {"fraction offset past the end", withU32(entryAt(6) + 8, static_cast<uint32_t>(good.size() - 4))},
        {"fraction offset huge", withU32(entryAt(23) + 8, 0xFFFFFFF0u)},
        {"text count past the end", withU32(entryAt(17) + 4, 100000)},
        {"text offset wraps", withU32(entryAt(17) + 8, 0xFFFFFFFFu)},
        {"number entry typed as text", withByte(entryAt(3) + 2, 1)},
        {"value area cut off", std::vector<uint8_t>(good.begin(), good.end() - 3)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto path = (dir_ / "bad.QXVR").string();
        // The unnamed stream is closed at the end of this statement, so all bytes are on disk
        // before the reader opens the file. Opening it also truncates what the previous case left.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        ProjectFileData_t record;
        record.outputPath = "untouched";
        ProjectFile reader;
        EXPECT_EQ(reader.ReadProjectFile(path.c_str(), &record), -1);
        EXPECT_FALSE(reader.lastError().empty());
        // The output path is entry 2, ahead of most of the damaged entries. A reader that filled
        // the caller's record while parsing would already have replaced it by the time it failed.
        EXPECT_EQ(record.outputPath, "untouched");
    }
}

TEST_F(ProjectFileTest, OversizedOrMissingFilesAndArgumentsAreRefused) {
    const auto big = (dir_ / "big.QXVR").string();
    { std::ofstream touch(big); }
    // One byte over the bound is enough for a refusal, and growing the file this way avoids
    // building its content in memory.
    fs::resize_file(big, ProjectFile::kMaxFileSize + 1);
    ProjectFileData_t record;
    ProjectFile file;
    EXPECT_EQ(file.ReadProjectFile(big.c_str(), &record), -1);
    EXPECT_EQ(file.ReadProjectFile((dir_ / "none.QXVR").c_str(), &record), -1);
    EXPECT_EQ(file.ReadProjectFile("", &record), -1);
    EXPECT_EQ(file.ReadProjectFile(big.c_str(), nullptr), -1);
    EXPECT_EQ(file.CreateProjectFile(nullptr, &record), -1);
    EXPECT_EQ(file.CreateProjectFile(big.c_str(), nullptr), -1);
}

TEST(ProjectFileLayout, OlderLayoutIsReadByPosition) {
    // Build a version-1 file: 17 output entries, inputs from entry 21.
    ProjectFileData_t source = sampleRecord();
    auto bytes = ProjectFile::encode(source);
    bytes[33] = 1;
    // Shift the description to entry 18 and the title to 17, reverse to 15, as the old layout has.
    auto copyEntry = [&](size_t from, size_t to) {
        std::memcpy(&bytes[entryAt(to)], &bytes[entryAt(from)], 12);
    };
    // The moves below overwrite entries that are still needed: the description goes into entry 18,
    // which held reverse. Reverse is therefore taken from this copy.
    auto saved = bytes;
    copyEntry(17, 18);
    std::memcpy(&bytes[entryAt(17)], &saved[entryAt(16)], 12);
    std::memcpy(&bytes[entryAt(15)], &saved[entryAt(18)], 12);
    // In the old layout each input's seven entries stand one place earlier: 22 to 28 move to 21 to
    // 27, and 31 to 37 move to 30 to 36. Offsets inside the entries count from the start of the
    // file, so the value area can stay where it is.
    for (size_t i = 0; i < 7; ++i) {
        std::memcpy(&bytes[entryAt(21 + i)], &saved[entryAt(22 + i)], 12);
        std::memcpy(&bytes[entryAt(30 + i)], &saved[entryAt(31 + i)], 12);
    }
    ProjectFileData_t back;
    std::string error;
    ASSERT_TRUE(ProjectFile::decode(bytes, back, error)) << error;
    EXPECT_EQ(back.version, 1);
    EXPECT_EQ(back.uploadTitle, source.uploadTitle);
    EXPECT_EQ(back.uploadDescription, source.uploadDescription);
    EXPECT_EQ(back.reverse, source.reverse);
    EXPECT_EQ(back.uploadType, source.uploadTarget);
    // The source has -25 here, so the 0 shows that no stitch position is taken from a version 1
    // file.
    EXPECT_EQ(back.stitchposition.nume, 0);
    EXPECT_EQ(back.inputs[1].path, source.inputs[1].path);
    EXPECT_EQ(back.inputs[0].roll.nume, source.inputs[0].roll.nume);
}

}  // namespace
}  // namespace media
