/*
 * Pins down how paths and file URLs turn into each other: which bytes are percent-encoded, which
 * inputs are accepted and which stored form results. The table gives the decoded path and the
 * normalised URL for each input, with nullopt where there is none, and one loop runs both
 * conversions on every row.
 */
#include "platform/FileURL.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(FileURL, FromPathPercentEncodesAllButUnreservedAndSlash) {
    EXPECT_EQ(FileURL::fromPath("/home/u/Documents/ZELMAR Sphere Studio"),
              "file:///home/u/Documents/ZELMAR%20Sphere%20Studio");
    EXPECT_EQ(FileURL::fromPath("/a/b(1)%#?.mp4"), "file:///a/b%281%29%25%23%3F.mp4");
    // Encoding goes byte by byte, so one character of three UTF-8 bytes becomes three escapes.
    EXPECT_EQ(FileURL::fromPath("/\xe5\x86\x99"), "file:///%E5%86%99");
}

TEST(FileURL, ReadsAFileURLOrAPlainPath) {
    // A relative name has a path but no URL. Another scheme, a foreign host, a cut or non-hex
    // escape and an encoded zero byte give neither.
    const struct {
        const char* given;
        std::optional<std::string> path;
        std::optional<std::string> url;
    } kCases[] = {
        {"file:///home/u/ZELMAR%20Sphere%20Studio", "/home/u/ZELMAR Sphere Studio",
         "file:///home/u/ZELMAR%20Sphere%20Studio"},
        {"/home/u/ZELMAR Sphere Studio", "/home/u/ZELMAR Sphere Studio",
         "file:///home/u/ZELMAR%20Sphere%20Studio"},
        {"file://localhost/a%2Fb/c", "/a/b/c", "file:///a/b/c"},
        {"FILE:///a/b", "/a/b", "file:///a/b"},
        {"file:///a/b.mp4?x=1#f", "/a/b.mp4", "file:///a/b.mp4"},
        {"/a/b%20c?#", "/a/b%20c?#", "file:///a/b%2520c%3F%23"},  // a path stays as it stands
        {"relative/name", "relative/name", std::nullopt},
        {"/x/http://y", "/x/http://y", "file:///x/http%3A//y"},
        {"", std::nullopt, std::nullopt},
        {"http://127.0.0.1/a.jpg", std::nullopt, std::nullopt},
        {"file://host/a", std::nullopt, std::nullopt},
        {"file://", std::nullopt, std::nullopt},
        {"file:///a%2", std::nullopt, std::nullopt},
        {"file:///a%zz", std::nullopt, std::nullopt},
        {"file:///a%00b", std::nullopt, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(FileURL::toPath(c.given), c.path);
        EXPECT_EQ(FileURL::normalized(c.given), c.url);
        if (c.url) {
            EXPECT_EQ(FileURL::toPath(*c.url), c.path) << "the stored form reads back";
        }
    }
}

}  // namespace
}  // namespace platform
