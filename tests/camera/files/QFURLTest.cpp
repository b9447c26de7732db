/*
 * Checks how QFURL reads, writes and compares URLs. Text goes through parse, which returns an
 * empty optional for anything it refuses, and the parts it returns are compared one by one. Other
 * tests build a URL from an origin or a file path, write it with toString and parse the result
 * again, so escaping and reading have to agree. The tests share no state and can run in any order.
 */
#include "camera/files/QFURL.h"

#include <gtest/gtest.h>

TEST(QFURL, ParsesAndRefusesByTable) {
    const struct {
        const char* text;
        bool ok;
        // Compared in lower case: "HTTP" is read as "http" and "FILE" as "file".
        const char* scheme;
        // Lower-cased as well, and without the brackets of an IPv6 address, so "[::1]" gives
        // "::1". For file URLs "localhost" counts as no host, while another name is refused.
        const char* host;
        // 0 stands for a port the text does not name; a written ":0" is refused, so the two cannot
        // be confused.
        int port;
        const char* path;
        const char* query;
        // The query is cut where "usr=" starts: "custom=1&usr=knx&pwd=123&S2V5" leaves "custom=1&"
        // as the plain part, with its trailing "&", and the rest as the secret part.
        const char* secret;
    } kCases[] = {
        {"http://192.168.1.1/?cmd=filelist", true, "http", "192.168.1.1", 0, "/", "cmd=filelist",
         ""},
        {"HTTP://Cam.Local:8080/a%20b/c.JPG", true, "http", "cam.local", 8080, "/a b/c.JPG", "",
         ""},
        {"https://h", true, "https", "h", 0, "/", "", ""},
        {"http://[::1]:9/x", true, "http", "::1", 9, "/x", "", ""},
        {"http://h/?custom=1&usr=knx&pwd=123&S2V5", true, "http", "h", 0, "/", "custom=1&",
         "usr=knx&pwd=123&S2V5"},
        {"FILE:///tmp/a%FF.jpg", true, "file", "", 0, "/tmp/a\xff.jpg", "", ""},
        {"file://localhost/tmp/x", true, "file", "", 0, "/tmp/x", "", ""},
        {"ftp://h/x", false, "", "", 0, "", "", ""},
        {"http://user@evil/x", false, "", "", 0, "", "", ""},
        {"http://h:0/x", false, "", "", 0, "", "", ""},
        {"http://h:70000/x", false, "", "", 0, "", "", ""},
        {"http://h:8a/x", false, "", "", 0, "", "", ""},
        {"http:///x", false, "", "", 0, "", "", ""},
        {"http://h/a b", false, "", "", 0, "", "", ""},
        {"http://h/%4", false, "", "", 0, "", "", ""},
        {"http://h/%zz", false, "", "", 0, "", "", ""},
        {"file://other/x", false, "", "", 0, "", "", ""},
        {"no scheme", false, "", "", 0, "", "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        auto url = QFURL::parse(c.text);
        // Must be fatal: the lines below dereference url, and a refused row has nothing further to
        // compare.
        ASSERT_EQ(url.has_value(), c.ok);
        if (!url) {
            continue;
        }
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->secretQuery(), c.secret);
    }
}

TEST(QFURL, KeepsCredentialsOutOfTheWrittenForm) {
    auto url = QFURL::parse("http://10.0.0.1/DCIM/P1.JPG?usr=knx&pwd=12345678&S2V5+/==");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(), "http://10.0.0.1/DCIM/P1.JPG");
    EXPECT_EQ(url->requestString(), "http://10.0.0.1/DCIM/P1.JPG?usr=knx&pwd=12345678&S2V5+/==");
}

TEST(QFURL, CameraTextCannotChangeHostOrPort) {
    auto origin = QFURL::parse("http://127.0.0.1:8000/?custom=1");
    ASSERT_TRUE(origin);
    const struct {
        const char* path;
        const char* expected;
    } kCases[] = {
        {"/DCIM/100_0001/P1.JPG", "http://127.0.0.1:8000/DCIM/100_0001/P1.JPG"},
        {"@other.host/x", "http://127.0.0.1:8000/%40other.host/x"},
        {":8080/x", "http://127.0.0.1:8000/%3A8080/x"},
        {"/a?b#c d", "http://127.0.0.1:8000/a%3Fb%23c%20d"},
        {"/\xe6\x97\xa5.JPG", "http://127.0.0.1:8000/%E6%97%A5.JPG"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        QFURL url = QFURL::withOrigin(*origin, c.path);
        EXPECT_EQ(url.toString(), c.expected);
        // Reading the text back shows that "@" and ":" stayed inside the path instead of starting
        // a user or port part.
        auto back = QFURL::parse(url.toString());
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->sameOrigin(*origin));
    }
}

TEST(QFURL, FileURLRoundTripsAnyBytes) {
    const std::string path = "/tmp/d\xff\xfe/n a%me.jpg";
    QFURL url = QFURL::fileURL(path);
    // The "%" in the name has to become "%25"; left bare, "%me" would be a malformed escape that
    // parse refuses.
    EXPECT_EQ(url.toString(), "file:///tmp/d%FF%FE/n%20a%25me.jpg");
    auto back = QFURL::parse(url.toString());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->path(), path);
}

TEST(QFURL, OriginComparesEffectivePorts) {
    auto a = QFURL::parse("http://h/x");
    auto b = QFURL::parse("http://h:80/y");
    auto c = QFURL::parse("http://h:81/y");
    auto d = QFURL::parse("https://h/y");
    // A missing port counts as 80 for http, so the two are equal although one port is unwritten.
    // Paths play no part.
    EXPECT_TRUE(a->sameOrigin(*b));
    EXPECT_FALSE(a->sameOrigin(*c));
    EXPECT_FALSE(a->sameOrigin(*d));
}

TEST(QFURL, PathHelpers) {
    EXPECT_EQ(QFURL::lastPathComponent("/DCIM/100/P1.JPG"), "P1.JPG");
    EXPECT_EQ(QFURL::lastPathComponent("P1.JPG"), "P1.JPG");
    // The dot belongs to a folder name here and to a leading dot on the next line; neither starts
    // an extension.
    EXPECT_EQ(QFURL::pathExtension("/a.b/c"), "");
    EXPECT_EQ(QFURL::pathExtension("/a/.hidden"), "");
    EXPECT_EQ(QFURL::replacingPathExtension("/D/P1.JPG", "THM"), "/D/P1.THM");
    EXPECT_EQ(QFURL::replacingPathExtension("/D/P1", "SCN"), "/D/P1.SCN");
}
