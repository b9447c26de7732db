// The source-file dialog's rules on plain records: classification, pair states, the memory rule
// and the slot choice.

#include "workspace/SourceFileRules.h"

#include <gtest/gtest.h>

namespace workspace {
namespace {

// Feeds hand-built records through the dialog's rule functions and compares the answers with
// literal tables, so no media file is opened. Classification starts from a record with nothing but
// a path and writes into it; the later tests skip that step and take finished records from
// usable(). Those are square, use the path as the name too, and carry the EIS flag just for the
// code kUsableEis, so a test that needs another shape changes the record afterwards. The message
// test goes one stage further along and starts from finished states. Expected codes, icons and
// keys are written as plain literals, so renumbering a constant shows up as a failure.
SourceFileRecord usable(const char* path, int side, double fps,
                        int err = SourceFileRecord::kUsable) {
    SourceFileRecord r;
    r.path = QString(path);
    r.name = QString(path);
    r.width = side;
    r.height = side;
    r.fps = fps;
    r.err = err;
    r.eis = err == SourceFileRecord::kUsableEis ? 1 : 0;
    return r;
}

TEST(SourceFileRules, ClassifiesByMetadata) {
    const struct {
        const char* name;
        const char* path;
        // Filled by position, so the order matters. Compared with the first row, the fourth value
        // goes from -1 to 0 for the unfold case, the fifth is 0 for a movie that is not the
        // camera's, the next two give the frame rate as a fraction, and the last is the EIS flag,
        // with -1 for not recorded.
        SourceFileFacts facts;
        int err;
        // A 2:1 picture counts as stitched only in the camera row: 256x128 with 3 in the fifth
        // value gives true, the same size with 0 there gives code 3 and false.
        bool stitched;
    } kCases[] = {
        {"square camera movie", "/a.MP4", {true, 256, 256, -1, 1, 30000, 1000, 0}, 1, false},
        {"with EIS", "/a.MP4", {true, 256, 256, -1, 1, 30000, 1000, 1}, 8, false},
        {"EIS not recorded", "/a.MP4", {true, 256, 256, -1, 1, 30000, 1000, -1}, 1, false},
        {"still with EIS flag", "/a.JPG", {true, 256, 256, -1, 1, 0, 0, 1}, 1, false},
        {"unfold 0", "/a.MP4", {true, 256, 256, 0, 1, 30000, 1000, 0}, 6, false},
        {"non-camera square", "/a.MP4", {true, 256, 256, -1, 0, 30000, 1000, 0}, 3, false},
        {"camera 2:1", "/a.MP4", {true, 256, 128, -1, 3, 30000, 1000, 0}, 1, true},
        {"non-camera 2:1", "/a.MP4", {true, 256, 128, -1, 0, 30000, 1000, 0}, 3, false},
        {"4:3", "/a.MP4", {true, 256, 192, -1, 1, 30000, 1000, 0}, 4, false},
        {"check failed", "/a.MP4", {false, 0, 0, 0, 0, 0, 0, 0}, 2, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each row, because classification leaves its result in the record and
        // would carry over into the next case.
        SourceFileRecord r;
        r.path = QString(c.path);
        const SourceFileClass got = classifySourceFile(r, c.facts);
        EXPECT_EQ(got.err, c.err);
        EXPECT_EQ(got.stitched, c.stitched);
        // The returned flag and the record must agree, which holds only if the call has also
        // stored what isStitched() reads.
        EXPECT_EQ(r.isStitched(), c.stitched);
    }
    // With no path the code is 0, although the same facts give 1 in the table's first row: an
    // empty slot is not judged by its metadata.
    SourceFileRecord empty;
    EXPECT_EQ(classifySourceFile(empty, {true, 256, 256, -1, 1, 30000, 1000, 0}).err, 0);
    SourceFileRecord rate;
    rate.path = QString("/a.mp4");
    classifySourceFile(rate, {true, 256, 256, -1, 1, 30000, 1001, 0});
    // The rate is kept as the full quotient, about 29.97003, and not rounded to 29.97. The pair
    // rule depends on this, since it tells those two values apart.
    EXPECT_DOUBLE_EQ(rate.fps, 30000.0 / 1001.0);
}

TEST(SourceFileRules, PairStates) {
    // The side of 0 is a placeholder; the next two lines give the 2:1 size that the square helper
    // cannot make.
    SourceFileRecord stitched = usable("/p.MP4", 0, 30);
    stitched.width = 512;
    stitched.height = 256;
    stitched.unfold = SourceFileRecord::kStitchedUnfold;
    // A default-constructed record plays the part of an empty slot.
    SourceFileRecord none;
    SourceFileRecord missing = usable("/m.MP4", 0, 0, SourceFileRecord::kMissing);
    // Some rows break two rules and so fix which one is reported. The pair with different
    // extensions also differs in rate, 30 against 0, yet reports the media mismatch; codes 4 and 6
    // together report the aspect; and code 3 beside an empty slot reports the invalid file, not
    // the empty slot.
    const struct {
        const char* name;
        SourceFileRecord a;
        SourceFileRecord b;
        const char* key;
        bool ok;
        // Icon 2 goes with an accepted pair that has EIS in one file; refusals use 3 or 4
        // depending on the reason.
        int icon;
    } kCases[] = {
        {"panorama", stitched, none, "IDS_ERR_STATE_OK_STITCH", true, 1},
        {"extensions differ", usable("/a.MP4", 256, 30), usable("/b.JPG", 256, 0),
         "IDS_ERR_MEDIA_MISMATCH", false, 4},
        {"mixed-case extensions match", usable("/a.mp4", 256, 30), usable("/b.MP4", 256, 30),
         "IDS_ERR_STATE_OK", true, 1},
        {"sizes 2880 and 1440", usable("/a.MP4", 2880, 30), usable("/b.MP4", 1440, 30),
         "IDS_ERR_STATE_SIZE", false, 4},
        {"29.97 and 30", usable("/a.MP4", 256, 30000.0 / 1001), usable("/b.MP4", 256, 30),
         "IDS_ERR_STATE_FPS", false, 4},
        {"2997/100 and 30000/1001 differ", usable("/a.MP4", 256, 29.97),
         usable("/b.MP4", 256, 30000.0 / 1001), "IDS_ERR_STATE_FPS", false, 4},
        {"EIS", usable("/a.MP4", 256, 30, 8), usable("/b.MP4", 256, 30), "IDS_ERR_STATE_EIS_ON_2",
         true, 2},
        {"OK", usable("/a.MP4", 256, 30), usable("/b.MP4", 256, 30), "IDS_ERR_STATE_OK", true, 1},
        {"one slot only", usable("/a.MP4", 256, 30), none, "IDS_ERR_STATE_NON", false, 3},
        {"missing", usable("/a.MP4", 256, 30), missing, "IDS_ERR_STATE_NON", false, 3},
        {"not the camera's", usable("/a.MP4", 256, 30, 3), none, "IDS_ERR_STATE_INVALID", false, 3},
        {"aspect", usable("/a.MP4", 256, 30, 4), usable("/b.MP4", 256, 30, 6),
         "IDS_ERR_STATE_ASPECT", false, 4},
        {"size code", none, usable("/b.MP4", 256, 30, 5), "IDS_ERR_STATE_SIZE", false, 4},
        {"unfold 0", usable("/a.MP4", 256, 30, 6), none, "IDS_ERR_STATE_MODE", false, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const SourceFileState s = sourceFileState(c.a, c.b);
        // Compares the characters of the key; EXPECT_EQ would compare the two pointers.
        EXPECT_STREQ(s.messageKey, c.key);
        EXPECT_EQ(s.ok, c.ok);
        EXPECT_EQ(s.icon, c.icon);
    }
}

TEST(SourceFileRules, MemoryRuleBoundaries) {
    // Each row after the second changes one input of the first, so all four conditions are needed
    // together: the system flag, a movie in A, a height of at least 2880 and less than 6 GiB. The
    // second shows that the extension's case does not matter.
    const struct {
        const char* name;
        bool system;
        const char* path;
        int height;
        int memory;
        bool applies;
    } kCases[] = {
        {"2880 with 5 GiB", true, "/a.MP4", 2880, 5, true},
        {"lower case mp4", true, "/a.mp4", 2880, 5, true},
        {"6 GiB", true, "/a.MP4", 2880, 6, false},
        {"2879 high", true, "/a.MP4", 2879, 5, false},
        {"a still in A", true, "/a.JPG", 2880, 5, false},
        {"older system", false, "/a.MP4", 2880, 5, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The helper makes the width equal to the height and gives the still a rate of 30 too, so
        // the still is exempt by its extension and not by a missing rate.
        SourceFileRecord a = usable(c.path, c.height, 30);
        EXPECT_EQ(memoryLimitationApplies(c.system, a, c.memory), c.applies);
    }
}

TEST(SourceFileRules, ChoosesTheSlotOfAFileWithoutOne) {
    SourceFileRecord none;
    const SourceFileRecord good = usable("/g.MP4", 256, 30);
    // Code 8 counts as a good file here: the slot holding it is kept just like one with the
    // default code.
    const SourceFileRecord eis = usable("/e.MP4", 256, 30, 8);
    const SourceFileRecord bad = usable("/b.MP4", 256, 30, 3);
    const struct {
        const char* name;
        SourceFileRecord a;
        SourceFileRecord b;
        // 0 is slot A and 1 is slot B. A refused file does not hold its slot, so the new file
        // replaces it; with two good files both are cleared and the new one starts again in A.
        int slot;
        bool clearBoth;
    } kCases[] = {
        {"refused A, empty B", bad, none, 0, false}, {"good A, refused B", good, bad, 1, false},
        {"both empty", none, none, 0, false},        {"good A, empty B", good, none, 1, false},
        {"empty A, good B", none, eis, 0, false},    {"a third file", good, eis, 0, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const SlotChoice choice = chooseSourceSlot(c.a, c.b);
        EXPECT_EQ(choice.slot, c.slot);
        EXPECT_EQ(choice.clearBoth, c.clearBoth);
    }
}

TEST(SourceFileRules, ComposesTheMessageAndTheMemoryWarning) {
    // Puts the key itself in angle brackets in place of a translation, so the expected strings
    // show which key was looked up and where it landed.
    const auto text = [](const char* key) { return QString("<%1>").arg(key); };
    const SourceFileState ok{"IDS_ERR_STATE_OK", true, kIconSuitable};
    const SourceFileState eis{"IDS_ERR_STATE_EIS_ON_2", true, kIconSuitableEis};
    const SourceFileState size{"IDS_ERR_STATE_SIZE", false, kIconFailure};
    const struct {
        const char* name;
        SourceFileState state;
        bool limited;
        // The memory warning replaces the plain OK text, is added below the EIS text, and is
        // dropped when the pair is refused anyway. The leading line breaks differ with the number
        // of text lines.
        const char* message;
        int icon;
    } kCases[] = {
        {"OK", ok, false, "\r\n\r\n<IDS_ERR_STATE_OK>", 1},
        {"EIS: one line break", eis, false, "\r\n<IDS_ERR_STATE_EIS_ON_2>", 2},
        {"OK, large movie", ok, true, "\r\n\r\n<STR_HighSierra_Memory_Limitation>", 3},
        {"EIS, large movie", eis, true,
         "<IDS_ERR_STATE_EIS_ON_2>\r\n<STR_HighSierra_Memory_Limitation>", 3},
        {"refusal, large movie", size, true, "\r\n\r\n<IDS_ERR_STATE_SIZE>", 4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const SourceFileMessage m = sourceFileMessage(c.state, c.limited, text);
        EXPECT_EQ(m.text, c.message);
        // The warning turns icons 1 and 2 into 3, while a refusal keeps its 4.
        EXPECT_EQ(m.icon, c.icon);
    }
}

TEST(SourceFileRules, DescribesStillsAndMovies) {
    // 30000/1001 is printed with two decimals, as 29.97.
    SourceFileRecord movie = usable("/a.MP4", 1440, 30000.0 / 1001, 8);
    EXPECT_EQ(sourceFileDetails(movie), "1440x1440/29.97FPS/Round/EIS ON");
    // A still has neither the rate nor the EIS part, so its text is shorter and not filled with
    // zeros.
    SourceFileRecord still = usable("/a.JPG", 1440, 0);
    EXPECT_EQ(sourceFileDetails(still), "1440x1440/Round");
    SourceFileRecord front = usable("/a.MP4", 640, 30, 4);
    // Makes the record 4:3, since the helper gives squares only; code 4 is described as Front
    // instead of Round.
    front.height = 480;
    EXPECT_EQ(sourceFileDetails(front), "640x480/30.00FPS/Front/EIS OFF");
}

}  // namespace
}  // namespace workspace
