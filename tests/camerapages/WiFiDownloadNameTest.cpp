/*
 * Checks how a file name becomes a path in a local folder without overwriting anything there. The
 * first two tests put files into the folder with touch and compare the path that getDownloadURL
 * proposes, or its refusal. The last test needs no files and covers the extension lists offered to
 * the save panel.
 */
#include "camerapages/WiFiDownloadName.h"

#include <gtest/gtest.h>

#include <fstream>

namespace camerapages {
namespace {

namespace fs = std::filesystem;

class WiFiDownloadNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/zss-download-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }
    void touch(const std::string& name) { std::ofstream(folder / name) << "x"; }
    fs::path folder;
};

TEST_F(WiFiDownloadNameTest, TargetNamesInTheFolder) {
    touch("taken.JPG");
    touch("taken(1).JPG");
    // The link points to nothing, so an existence check that follows links would call the name
    // free. The expected dangling(1).MP4 shows that the link itself counts as taken.
    fs::create_symlink(folder / "nowhere", folder / "dangling.MP4");
    const struct {
        std::string name;
        std::optional<std::string> target;  // none: refused, nothing posted
    } kCases[] = {
        {"R0010001.JPG", "R0010001.JPG"},
        {"taken.JPG", "taken(2).JPG"},
        {"clip.jpeg", "clip.jpeg"},
        {"ab", "ab"},
        {"dangling.MP4", "dangling(1).MP4"},
        {"../x.JPG", std::nullopt},
        {"a/b.MP4", std::nullopt},
        {"a\\b.MP4", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"", std::nullopt},
        {".JPG", std::nullopt},
        {std::string("bad\x01name.JPG"), std::nullopt},
        {std::string(300, 'a') + ".JPG", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::optional<fs::path> target = WiFiDownloadName::getDownloadURL(folder, c.name);
        // Both sides must agree on refusal before either optional is dereferenced below.
        ASSERT_EQ(target.has_value(), c.target.has_value());
        if (target) {
            EXPECT_EQ(*target, folder / *c.target);
        }
    }
}

TEST_F(WiFiDownloadNameTest, ShortNamesFollowTheSameRule) {
    touch("clip.jpeg");
    touch("ab");
    EXPECT_EQ(WiFiDownloadName::getDownloadURL(folder, "clip.jpeg"), folder / "clip(1).jpeg");
    // Without an extension the number goes at the very end, so ab becomes ab(1).
    EXPECT_EQ(WiFiDownloadName::getDownloadURL(folder, "ab"), folder / "ab(1)");
}

TEST_F(WiFiDownloadNameTest, SavePanelTypesFollowTheExtension) {
    const struct {
        const char* name;
        std::vector<std::string> types;
    } kCases[] = {
        {"a.mp4", {"MP4", "mp4"}},
        {"a.MP4", {"MP4", "mp4"}},
        {"a.jpg", {"JPG", "jpg"}},
        {"a.JPG", {"JPG", "jpg"}},
        {"a.mov", {}},
        {"../a.JPG", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The whole name counts, not just its ending: ../a.JPG yields no types although a.JPG
        // yields two.
        EXPECT_EQ(WiFiDownloadName::allowedFileTypes(c.name), c.types);
    }
}

}  // namespace
}  // namespace camerapages
