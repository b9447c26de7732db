// Coding, redaction, reply reading and the controller's number conversions.
#include <gtest/gtest.h>

#include "SnsTestSupport.h"
#include "output/sns/SNSController.h"
#include "output/sns/SNSMediaType.h"
#include "output/sns/SNSPkce.h"
#include "output/sns/SNSReply.h"
#include "output/sns/SNSUrlCoding.h"

namespace {

// A SHA-256 digest has 32 bytes, or 256 bits. At 6 bits a character that makes 43 characters once
// the padding is dropped, which is the length of the expected value.
TEST(SNSPkce, ChallengeIsBase64urlOfSha256WithoutPadding) {
    // Reference value from an independent SHA-256 and base64url (Python's hashlib and base64).
    EXPECT_EQ(SNSPkce::challengeS256("dBjftJeZ4CVP-mJ92K9qqyeOy0X7Wv6OS1PiPEbqTb0"),
              "RwlQL225xEY2lu3W5Qux_tg5ARVrEXVw-DrlIc7xNLg");
    // The verifier is random, so the checks cover its form: 43 to 128 characters, taken from a set
    // that needs no percent-encoding in a URL or form.
    const std::string v = SNSPkce::verifier();
    EXPECT_GE(v.size(), 43u);
    EXPECT_LE(v.size(), 128u);
    EXPECT_EQ(
        v.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"),
        std::string::npos);
    EXPECT_NE(SNSPkce::randomToken(), SNSPkce::randomToken());
}

// Covers headers, form fields, JSON members and a request line. For a header the whole value goes,
// scheme word included, up to the line end, so the Host line after it survives.
TEST(SNSUrlCoding, RedactsEverySecretAndLeavesTheRest) {
    // Field names have to match in full: "code" is redacted, but "error_code", "postcode" and
    // "zipcode" are not. The separators and the closing quote stay, so a redacted body can still
    // be read in a log.
    const struct {
        const char* in;
        const char* out;
    } kCases[] = {
        {"Authorization: Bearer ya29.abc\r\nHost: x", "Authorization: [redacted]\r\nHost: x"},
        {"authorization: Basic Zm9v", "authorization: [redacted]"},
        {"grant_type=authorization_code&code=4/xyz&code_verifier=abc123&client_id=cid",
         "grant_type=authorization_code&code=[redacted]&code_verifier=[redacted]&client_id=cid"},
        {"refresh_token=1//r&client_secret=s3",
         "refresh_token=[redacted]&client_secret=[redacted]"},
        {"{\"access_token\": \"EAAB\",\"expires_in\":5}",
         "{\"access_token\": \"[redacted]\",\"expires_in\":5}"},
        {"GET /?state=s&code=c HTTP/1.1", "GET /?state=s&code=[redacted] HTTP/1.1"},
        {"error_code=5&postcode=1 zipcode", "error_code=5&postcode=1 zipcode"},
        {"token=abc", "token=[redacted]"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(SNSUrlCoding::redact(c.in), c.out);
    }
}

TEST(SNSUrlCoding, FormRoundTripAndQueryParsing) {
    const SNSUrlCoding::Fields fields = {
        {"redirect_uri", "http://127.0.0.1:5000"}, {"scope", "a b/c"}, {"empty", ""}};
    // A space is written as %20 and not as a plus sign, and a field with an empty value keeps its
    // name and equals sign.
    EXPECT_EQ(SNSUrlCoding::encodeForm(fields),
              "redirect_uri=http%3A%2F%2F127.0.0.1%3A5000&scope=a%20b%2Fc&empty=");
    EXPECT_EQ(SNSUrlCoding::parseQuery(SNSUrlCoding::encodeForm(fields)), fields);
    // Packs the odd forms into one query: a leading question mark, an escape that is not hex, one
    // cut short, an empty pair and a name without a value. Broken escapes are kept as they came,
    // and here a plus sign does read as a space.
    const auto odd = SNSUrlCoding::parseQuery("?a=%zz&b=%4&&c&d=x+y%21");
    EXPECT_EQ(SNSUrlCoding::field(odd, "a"), "%zz");
    EXPECT_EQ(SNSUrlCoding::field(odd, "b"), "%4");
    EXPECT_EQ(SNSUrlCoding::field(odd, "c"), "");
    EXPECT_EQ(SNSUrlCoding::field(odd, "d"), "x y!");
}

TEST(SNSReply, MalformedRepliesGiveNothingOrAReadableError) {
    const struct {
        const char* body;
        bool parses;
    } kJSON[] = {
        {"{\"id\":\"v\"}", true},
        {"{\"id\":\"v", false},
        {"", false},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
         false},
        {"\xff\xfe", false},
        {"null", true},
    };
    for (const auto& c : kJSON) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(SNSReply::parseJSON(c.body).has_value(), c.parses);
    }

    const struct {
        long status;
        const char* body;
        int64_t code;
        bool transient;
        const char* message;
    } kErrors[] = {
        {400,
         "{\"error\":{\"message\":\"Session has expired\",\"code\":190,\"error_subcode\":463}}",
         190, false, "Session has expired"},
        {500, "{\"error\":{\"message\":\"try later\",\"code\":6000,\"is_transient\":true}}", 6000,
         true, "try later"},
        {400, "{\"error\":\"invalid_grant\",\"error_description\":\"Token revoked\"}", 400, false,
         "invalid_grant: Token revoked"},
        {403, "{\"error\":{\"code\":403}}", 403, false, "the service answered HTTP 403"},
        {502, "<html>bad gateway", 502, true, "the service answered HTTP 502"},
        {400, "{\"error\":{\"message\":\"bad access_token=EAAB123\",\"code\":1}}", 1, false,
         "bad access_token=[redacted]"},
    };
    for (const auto& c : kErrors) {
        SCOPED_TRACE(c.body);
        SNSHttpResponse r;
        r.status = c.status;
        r.body = c.body;
        const SNSReply::ServiceError e = SNSReply::error(r);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.transient, c.transient);
        EXPECT_EQ(e.message, c.message);
    }

    const struct {
        platform::Value v;
        // A text offset must consist of digits throughout and fit 64 bits: "12a" fails on the
        // letter and the twenty nines exceed the maximum of about 1.8e19. Bad input gives nullopt
        // and not 0, because 0 is itself a valid offset.
        std::optional<uint64_t> offset;
    } kOffsets[] = {{"0", 0},
                    {"1048576", 1048576},
                    {"", std::nullopt},
                    {"-1", std::nullopt},
                    {"12a", std::nullopt},
                    {"99999999999999999999", std::nullopt},
                    {7, 7},
                    {-7, std::nullopt},
                    {2.5, std::nullopt},
                    {platform::Value(), std::nullopt}};
    for (const auto& c : kOffsets) {
        EXPECT_EQ(SNSReply::offset(c.v), c.offset);
    }
    // A plus sign in a path is an ordinary character, unlike in a query, so just the %20 is
    // decoded.
    EXPECT_EQ(SNSReply::pathFromFileURL("file:///tmp/a%20b+c.mp4"), "/tmp/a b+c.mp4");
    EXPECT_EQ(SNSReply::pathFromFileURL("/tmp/x.mp4"), "/tmp/x.mp4");
}

TEST(SNSReply, FailureTextsArePlainAndNameTheLastAnswer) {
    const struct {
        long status;
        const char* body;
        const char* lastAnswer;
        bool deadToken;
    } kCases[] = {
        {503,
         "{\"error\":{\"code\":503,\"message\":\"Backend Error. See <a "
         "href=\\\"https://x/\\\">the status page</a> &amp; retry.\"}}",
         "HTTP 503: Backend Error. See the status page & retry.", false},
        {403,
         "{\"error\":{\"message\":\"exceeded your <a href=\\\"/q\\\">quota</a>\"}}",
         "HTTP 403: exceeded your quota", false},
        {502, "<html>bad gateway", "the service answered HTTP 502", false},
        {0, "", "no answer from the service", false},
        {400, "{\"error\":\"invalid_token\",\"error_description\":\"Token expired or revoked\"}",
         "HTTP 400: invalid_token: Token expired or revoked", true},
        {400, "{\"error\":\"invalid_request\",\"error_description\":\"Token not found\"}",
         "HTTP 400: invalid_request: Token not found", true},
        {401, "{\"error\":{\"code\":401,\"message\":\"Invalid token\"}}",
         "HTTP 401: Invalid token", true},
        {400, "{\"error\":\"invalid_grant\"}", "HTTP 400: invalid_grant", false},
        {500, "{\"error\":\"invalid_token\"}", "HTTP 500: invalid_token", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.body);
        SNSHttpResponse r;
        r.status = c.status;
        r.body = c.body;
        EXPECT_EQ(SNSReply::lastAnswer(r), c.lastAnswer);
        EXPECT_EQ(SNSReply::deadToken(r), c.deadToken);
    }
    // Tags have to be stripped before entities are decoded, or the decoded <tag> would be lost as
    // well. An unknown entity and an unclosed bracket are left as text.
    EXPECT_EQ(SNSReply::plainText("a <b>bold</b> &lt;tag&gt; &quot;q&quot; &#39;s&#39; &unknown; <open"),
              "a bold <tag> \"q\" 's' &unknown; <open");
}

TEST(SNSMediaType, FromTheExtensionWhateverItsCase) {
    // The extension is looked for in the last path component, so the dot in "/dir.mp4/x" does not
    // make x a video.
    const struct {
        const char* path;
        const char* type;
    } kCases[] = {
        {"/m/a.mp4", "video/mp4"},    {"/m/A.MP4", "video/mp4"},  {"b.mov", "video/quicktime"},
        {"c.JPG", "image/jpeg"},      {"d.jpeg", "image/jpeg"},   {"e.png", "image/png"},
        {"f.bin", "application/octet-stream"}, {"noext", "application/octet-stream"},
        {"/dir.mp4/x", "application/octet-stream"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SNSMediaType::forPath(c.path), c.type);
    }
}

TEST(SNSController, ProductAndPrivacyConversionsFailClosed) {
    // The same number runs through all four conversions. Value 3 shows that they differ: it is a
    // known product and a known privacy value, yet each service maps it in its own way. For 7 and
    // -1 the privacy results are the restrictive ones, so an unknown value never makes a post
    // public.
    const struct {
        int64_t value;
        int32_t fbApp, ytApp, fbPrivacy, ytPrivacy;
    } kCases[] = {
        {0, 0, 0, 0, 0},  {1, 1, 1, 1, 1}, {2, 2, 2, 2, 2},
        {3, 2, 3, 3, 2},  // product 3: app 2 and 3; privacy 3 is unlisted for video
        {7, 2, 3, 2, 1},  // unknown privacy: only me / private
        {-1, 2, 3, 2, 1},
    };
    LogCapture log;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SNSController::convertProductType(c.value), c.fbApp);
        EXPECT_EQ(SNSController::convertProductYTType(c.value), c.ytApp);
        EXPECT_EQ(SNSController::convertPublicFB(c.value), c.fbPrivacy);
        EXPECT_EQ(SNSController::convertPublicYT(c.value), c.ytPrivacy);
    }
    // The two privacy conversions log one line each for the value 7; the product conversions add
    // none with this text.
    EXPECT_EQ(snstest::countLines(log, "unknown privacy value 7"), 2u) << "once per conversion";
}

TEST(SNSController, ANoResultAlwaysCarriesAText) {
    // A default result has neither an error text nor a dictionary, so the conversion has to supply
    // the text itself.
    NEBIQFBResult silent;
    EXPECT_EQ(SNSController::convertResultFB(silent).error, "the upload service gave no reason");
    // A success passes its dictionary through and must not pick up the stock error text on the
    // way.
    NEBIQFBResult ok = NEBIQFBResult::success(platform::Dictionary{{"id", "x"}});
    const SNSResult r = SNSController::convertResultYT(ok);
    EXPECT_TRUE(r.result);
    EXPECT_FALSE(r.error.has_value());
    EXPECT_EQ(r.responce->get("id").toString(), "x");
}

}  // namespace
