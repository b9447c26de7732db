// Whether two paths name the same file, by spelling: the same path, a symlink, "..", a hard
// link, a copy, a different case and files that do not exist yet.

#include "output/OutputFileCheck.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "sns/SnsTestSupport.h"

namespace output {
namespace {

TEST(OutputFileCheck, SameFileBySpelling) {
    snstest::TempDir dir;
    namespace fs = std::filesystem;
    const fs::path root = dir.path;
    fs::create_directory(root / "sub");
    const fs::path source = root / "clip.mp4";
    std::ofstream(source) << "movie";
    std::ofstream(root / "copy.mp4") << "movie";
    fs::create_symlink(source, root / "link.mp4");
    fs::create_hard_link(source, root / "hard.mp4");
    struct Case {
        fs::path other;
        bool same;
    };
    const Case cases[] = {
        {source, true},
        {root / "link.mp4", true},
        {root / "sub" / ".." / "clip.mp4", true},
        {root / "hard.mp4", true},
        {root / "copy.mp4", false},
        {root / "CLIP.mp4", false},
        {root / "clip.JPG", false},
        {root / "sub" / ".." / "new.mp4", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other.string());
        EXPECT_EQ(OutputFileCheck::sameFile(source.string(), c.other.string()), c.same);
    }
    EXPECT_TRUE(OutputFileCheck::sameFile((root / "sub" / ".." / "new.mp4").string(),
                                          (root / "new.mp4").string()))
        << "two spellings of a file not written yet";
    EXPECT_FALSE(OutputFileCheck::replacesSource(nullptr, source.string()));
}

}  // namespace
}  // namespace output
