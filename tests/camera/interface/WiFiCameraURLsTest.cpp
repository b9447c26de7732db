// The camera's request URLs per product, with credentials only on the wire.

#include "camera/interface/WiFiCameraURLs.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "camera/interface/WiFiLinkSettings.h"
#include "camera/liveview/LiveViewSettings.h"
#include "platform/UserDefaults.h"

namespace {

// Runs during static initialisation, before a test can touch the settings, so XDG_CONFIG_HOME
// already names a fresh folder by then and the user's own configuration stays out of the tests.
const bool kScratchSettings = [] {
    // An array and not a pointer to a literal, because mkdtemp writes the generated name into it.
    char pattern[] = "/tmp/zss-wifi-urls.XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir != nullptr) {
        setenv("XDG_CONFIG_HOME", dir, 1);
    }
    return dir != nullptr;
}();

class WiFiCameraURLsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kScratchSettings);
        auto& d = platform::UserDefaults::standard();
        ASSERT_TRUE(d.set(camera::LiveViewSettings::kSingleLensAddressKey, "10.1.1.1").ok());
        ASSERT_TRUE(d.set(camera::LiveViewSettings::kDualLensAddressKey, "10.2.2.2").ok());
        // The settings outlive a test and another test here stores port 8080, so the key is
        // removed to get the default back.
        ASSERT_TRUE(d.remove(WiFiLinkSettings::kHTTPPortKey).ok());
        WiFiLinkSettings::setPasswordSource([] { return std::string("87654321"); });
    }
    // The password source is shared by the whole process; an empty function takes this fixture's
    // one away again.
    void TearDown() override { WiFiLinkSettings::setPasswordSource({}); }
};

// The text that goes to the camera, credentials included. "none" stands for a URL that could not
// be built and matches no expected row.
std::string sent(const std::optional<QFURL>& url) {
    return url ? url->requestString() : "none";
}
// The text fit for display, which must leave the credentials out.
std::string shown(const std::optional<QFURL>& url) {
    return url ? url->toString() : "none";
}

}  // namespace

TEST_F(WiFiCameraURLsTest, BuildsTheRequestsOfEachProduct) {
    // The trailing "&" belongs to the credentials: the camera key follows it as a bare value, and
    // where no key is asked for the request ends in "&".
    const std::string cred = "usr=knxnbxa&pwd=87654321&";
    const struct {
        const char* name;
        // Built while the table is initialised, so the addresses and the password source from
        // SetUp must already be in place.
        std::optional<QFURL> url;
        // Compared as exact text, so details count: the list of product 1 spells out ":80" where
        // product 0 names no port, and the index 7 appears in the screennail request of product 2
        // but the 4 given for product 1 does not.
        std::string expected;
    } kCases[] = {
        {"list 0", WiFiCameraURLs::fileList(0, "S2V5", true),
         "http://10.1.1.1/?custom=1&" + cred + "S2V5"},
        {"thumbnail base 0", WiFiCameraURLs::fileList(0, "S2V5", false),
         "http://10.1.1.1/?custom=1&" + cred},
        {"list 1", WiFiCameraURLs::fileList(1, "S2V5", true), "http://10.1.1.1:80/?custom=1"},
        {"list 2", WiFiCameraURLs::fileList(2, "", true), "http://10.2.2.2/?cmd=filelist"},
        {"list of an unknown product", WiFiCameraURLs::fileList(-1, "", true),
         "http://10.2.2.2/?cmd=filelist"},
        {"newest", WiFiCameraURLs::lastFile(), "http://10.2.2.2/?cmd=filelist&last=1&type=basic"},
        {"body 0", WiFiCameraURLs::fileBody(0, "/DCIM/100/A.JPG", "S2V5"),
         "http://10.1.1.1/DCIM/100/A.JPG?" + cred + "S2V5"},
        {"body 1", WiFiCameraURLs::fileBody(1, "/DCIM/M.MP4", "S2V5"),
         "http://10.1.1.1/DCIM/M.MP4"},
        {"body 2", WiFiCameraURLs::fileBody(2, "/DCIM/M.MP4", ""), "http://10.2.2.2/DCIM/M.MP4"},
        {"screennail 0", WiFiCameraURLs::screennail(0, "/DCIM/100/A.JPG", 0, "S2V5"),
         "http://10.1.1.1/SCN/100/A.SCN?" + cred + "S2V5"},
        {"screennail 1", WiFiCameraURLs::screennail(1, "/DCIM/P.JPG", 4, ""),
         "http://10.1.1.1/DCIM/P.JPG"},
        {"screennail 2", WiFiCameraURLs::screennail(2, "/DCIM/P.JPG", 7, ""),
         "http://10.2.2.2/DCIM/P.JPG?cmd=get&type=SCN&dcfIdx=7"},
        {"lens", WiFiCameraURLs::lensCalibration(), "http://10.2.2.2/?cmd=get&type=lensCalib"},
        {"getinfo", WiFiCameraURLs::playback("/DCIM/M.MP4", "getinfo"),
         "http://10.1.1.1:9178/DCIM/M.MP4?cmd=getinfo"},
        {"seek", WiFiCameraURLs::playback("/DCIM/M.MP4", "seek&frame=0"),
         "http://10.1.1.1:9178/DCIM/M.MP4?cmd=seek&frame=0"},
        {"stop", WiFiCameraURLs::playback("/DCIM/M.MP4", "stop"),
         "http://10.1.1.1:9178/DCIM/M.MP4?cmd=stop"},
        {"a camera path cannot leave the host",
         WiFiCameraURLs::fileBody(2, "//evil.example/x?y#z", ""),
         "http://10.2.2.2//evil.example/x%3Fy%23z"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sent(c.url), c.expected);
        EXPECT_EQ(shown(c.url).find("87654321"), std::string::npos) << "no password when shown";
    }
}

TEST_F(WiFiCameraURLsTest, UserNameAndPortsAreSettings) {
    auto& d = platform::UserDefaults::standard();
    ASSERT_TRUE(d.set(WiFiLinkSettings::kUserNameKey, "someone").ok());
    ASSERT_TRUE(d.set(WiFiLinkSettings::kHTTPPortKey, 8080).ok());
    ASSERT_TRUE(d.set(WiFiLinkSettings::kPlaybackPortKey, 9999).ok());
    EXPECT_EQ(sent(WiFiCameraURLs::fileBody(0, "/A.JPG", "K")),
              "http://10.1.1.1:8080/A.JPG?usr=someone&pwd=87654321&K");
    // Playback has a port setting of its own: 9999 applies here while the HTTP port stays 8080.
    EXPECT_EQ(sent(WiFiCameraURLs::playback("/M.MP4", "stop")),
              "http://10.1.1.1:9999/M.MP4?cmd=stop");
    // Without a source the "pwd=" field stays in the request with an empty value, so the order of
    // the fields does not change.
    WiFiLinkSettings::setPasswordSource({});
    EXPECT_EQ(sent(WiFiCameraURLs::fileBody(0, "/A.JPG", "K")),
              "http://10.1.1.1:8080/A.JPG?usr=someone&pwd=&K")
        << "no built-in password";
    // Put back by hand, since SetUp resets neither of these two keys and the other tests expect
    // their defaults.
    ASSERT_TRUE(d.remove(WiFiLinkSettings::kUserNameKey).ok());
    ASSERT_TRUE(d.remove(WiFiLinkSettings::kPlaybackPortKey).ok());
    ASSERT_TRUE(d.set(camera::LiveViewSettings::kDualLensAddressKey, "10.2.2.2/x@y").ok());
    EXPECT_FALSE(WiFiCameraURLs::lensCalibration()) << "an address setting that is no host";
}

TEST_F(WiFiCameraURLsTest, RewritesSingleLensScreennailPaths) {
    // "/DCIM/" at the start becomes "/SCN/", except for LoopRecording, where SCN goes in below
    // DCIM. The short rows mark the edge of the extension rule: ".JPG" is replaced whole, while
    // "A.J" and "AB" are kept and get ".SCN" appended.
    const struct {
        const char* in;
        const char* out;
    } kCases[] = {
        {"/DCIM/100/A.JPG", "/SCN/100/A.SCN"},
        {"/DCIM/LoopRecording/B.MOV", "/DCIM/SCN/LoopRecording/B.SCN"},
        {"/OTHER/C.JPG", "/OTHER/C.SCN"},
        {"A.J", "A.J.SCN"},
        {".JPG", ".SCN"},
        {"AB", "AB.SCN"},
        {"", ".SCN"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(WiFiCameraURLs::scnPath(c.in), c.out);
    }
}
