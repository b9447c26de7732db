// The two upload layers against the fake services: interactive sign-in through the desktop URL
// handler, resumable and chunked uploads with their faults, odd replies, cancel and dropping the
// controller inside each callback.
#include "SnsNetFixture.h"
#include "output/sns/SNSUrlCoding.h"

namespace snstest {
namespace {

// Keeps every answer in order instead of the last one, so a test can wait for the first entry and
// still see how many came.
class YTRecorder : public NEBIQYTDelegate {
public:
    void resultYTLogIn(const NEBIQYTResult& r) override { logIns.push_back(r); }
    void resultYTLogOut(const NEBIQYTResult& r) override { logOuts.push_back(r); }
    std::vector<NEBIQYTResult> logIns;
    std::vector<NEBIQYTResult> logOuts;
};

// A failed photo sign-in answers twice, through didFailWithError and through resultLogIn, so
// failures are counted apart from the results.
class FBRecorder : public NEBIQFBDelegate {
public:
    void resultLogIn(const NEBIQFBResult& r) override { logIns.push_back(r); }
    void didFailWithError(const NEBIQFBResult&) override { ++failures; }
    std::vector<NEBIQFBResult> logIns;
    int failures = 0;
};

// Folds sign-in and post into one result and one flag, because the secrets test runs them one
// after the other. The flag stays set, so the test must clear it before it starts the next step.
class YTRecorderForSecrets : public NEBIQYTDelegate {
public:
    void resultYTLogIn(const NEBIQYTResult& r) override { finish(r); }
    void resultYTPostMovie(const NEBIQYTResult& r) override { finish(r); }
    NEBIQYTResult result;
    bool done = false;

private:
    void finish(const NEBIQYTResult& r) {
        result = r;
        done = true;
    }
};

using SNSLayerNetTest = SNSNetTest;

// Each round signs in against another behaviour of the fake's approval page, then reads the
// requests the fake saw. The browser request is checked in every round, while the code exchange
// may happen only after an approval that carries the right state.
TEST_F(SNSLayerNetTest, VideoServiceInteractiveSignIn) {
    const struct {
        SNSFake::Approval approval;
        bool ok;
        // An empty text stands for no error, since the checks compare with value_or("").
        const char* error;
    } kCases[] = {
        {SNSFake::Approval::Approve, true, ""},
        {SNSFake::Approval::Deny, false, "sign-in was denied"},
        {SNSFake::Approval::WrongState, false,
         "the sign-in answer did not match this request (state)"},
        {SNSFake::Approval::Silent, false, "sign-in timed out"},
    };
    set("SNS_SignInTimeoutMs", 400);
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.error);
        fake.setApproval(k.approval);
        // Without this the requests of the round before would be counted again, and the size
        // checks for /auth and /token would fail from the second round on.
        fake.clearRequests();
        auto d = std::make_shared<YTRecorder>();
        auto yt = NEBIQYT::LogInApp(d, 3);
        ASSERT_TRUE(runMainUntil([&] { return !d->logIns.empty(); }));
        const NEBIQYTResult& r = d->logIns[0];
        EXPECT_EQ(r.result, k.ok);
        EXPECT_EQ(r.error.value_or(""), k.error);
        const auto auth = requestsTo("GET", "/auth");
        ASSERT_EQ(auth.size(), 1u);
        const auto q = SNSUrlCoding::parseQuery(auth[0].target.substr(auth[0].target.find('?')));
        EXPECT_EQ(SNSUrlCoding::field(q, "code_challenge_method"), "S256");
        EXPECT_EQ(SNSUrlCoding::field(q, "access_type"), "offline");
        // rfind with position 0 is a prefix test. The port is left out of the comparison because
        // only the loopback address is fixed.
        EXPECT_EQ(SNSUrlCoding::field(q, "redirect_uri").rfind("http://127.0.0.1:", 0), 0u);
        const auto token = requestsTo("POST", "/token");
        // A denied, mismatched or missing answer must end the sign-in before any code is
        // exchanged, so the token address sees no request at all.
        EXPECT_EQ(token.size(), k.ok ? 1u : 0u);
        if (k.ok) {
            EXPECT_EQ(r.token, fake.lastRefreshToken());
            // Despite its name, getAccessToken returns the refresh token of the last sign-in here.
            EXPECT_EQ(NEBIQYT::getAccessToken(), fake.lastRefreshToken());
            EXPECT_TRUE(r.expiry.has_value());
            // The exchange has to repeat the redirect address of the browser request, port
            // included, so both must come from the same listener.
            EXPECT_EQ(token[0].fields.at("redirect_uri"), SNSUrlCoding::field(q, "redirect_uri"));
            EXPECT_EQ(token[0].fields.at("code_verifier").size(), 64u);
        }
    }
}

// The photo service signs in without a redirect to the desktop, so there is no case for a wrong
// state. A refusal or a time-out is expected once through didFailWithError and once as the sign-in
// result.
TEST_F(SNSLayerNetTest, PhotoServiceDeviceSignIn) {
    const struct {
        SNSFake::Approval approval;
        bool ok;
        const char* error;
    } kCases[] = {
        {SNSFake::Approval::Approve, true, ""},
        {SNSFake::Approval::Deny, false, "The user declined the sign-in"},
        {SNSFake::Approval::Silent, false, "sign-in timed out"},
    };
    set("SNS_SignInTimeoutMs", 400);
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.error);
        fake.setApproval(k.approval);
        auto d = std::make_shared<FBRecorder>();
        auto fb = NEBIQFB::logInApp(d, 2);
        ASSERT_TRUE(runMainUntil([&] { return !d->logIns.empty(); }));
        EXPECT_EQ(d->logIns[0].result, k.ok);
        EXPECT_EQ(d->logIns[0].error.value_or(""), k.error);
        EXPECT_EQ(d->failures, k.ok ? 0 : 1);
        if (k.ok) {
            EXPECT_EQ(fb->getAccessToken(), fake.lastPhotoToken());
            EXPECT_EQ(d->logIns[0].token, fake.lastPhotoToken());
            EXPECT_TRUE(fb->getExpirey().has_value());
        }
    }
}

// With both client ids empty, all three ways to sign in must answer through the main queue with
// the same error, before a browser opens or a request leaves. The sign-in with a stored token is
// included because it needs the client id too.
TEST_F(SNSLayerNetTest, SignInWithoutClientIdIsNotConfigured) {
    set("SNS_YT_ClientID", "");
    set("SNS_FB_AppID", "");
    auto yd = std::make_shared<YTRecorder>();
    auto fd = std::make_shared<FBRecorder>();
    auto yt = NEBIQYT::LogInApp(yd, 3);
    auto yt2 = NEBIQYT::logInWithTokenDelegateApp("1//x", yd, 3);
    auto fb = NEBIQFB::logInApp(fd, 2);
    ASSERT_TRUE(runMainUntil([&] { return yd->logIns.size() == 2 && fd->logIns.size() == 1; }));
    for (const auto& r : yd->logIns) {
        EXPECT_EQ(r.error, "upload service not configured");
    }
    EXPECT_EQ(fd->logIns[0].error, "upload service not configured");
    EXPECT_EQ(browser.opened.load(), 0);
    EXPECT_TRUE(fake.requests().empty());
}

// Uploads the same file under one fault per round and compares the stored bytes with the source,
// so a chunk that is lost, doubled or resumed at the wrong offset shows. Token requests and status
// queries then tell which way of recovery was taken.
TEST_F(SNSLayerNetTest, ResumableUploadRecoversFromEachFault) {
    const struct {
        const char* name;
        SNSFake::Faults faults;
        size_t refreshes;  // refresh grants after the sign-in's own
    } kCases[] = {
        {"503 on chunk 2",
         [] {
             SNSFake::Faults f;
             f.serverErrorOnChunk = 2;
             return f;
         }(),
         0},
        {"reset inside chunk 2",
         [] {
             SNSFake::Faults f;
             f.resetOnChunk = 2;
             return f;
         }(),
         0},
        {"keeps less than sent",
         [] {
             SNSFake::Faults f;
             // The service keeps 1000 bytes less than it was sent, so the next chunk must start at
             // the offset the service reports and not at the end of the last send.
             f.keepLess = 1000;
             return f;
         }(),
         0},
        {"401 on chunk 3",
         [] {
             SNSFake::Faults f;
             f.unauthorizedOnChunk = 3;
             return f;
         }(),
         1},
        {"the access token expires twice",
         [] {
             SNSFake::Faults f;
             // The fake counts sends, not offsets: send 2 gets a 401, send 3 repeats that chunk
             // with a new token, and send 4, the next chunk, gets the second 401. That makes two
             // refreshes.
             f.unauthorizedOnChunk = 2;
             f.unauthorizedAgainOnChunk = 4;  // the second try of chunk 2 is number 3
             return f;
         }(),
         2},
        {"slow answers",
         [] {
             SNSFake::Faults f;
             f.slowAnswer = std::chrono::milliseconds(20);
             return f;
         }(),
         0},
    };
    const std::string movie = makeFile("three.mp4", 3 * 1000 * 1000);
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        auto c = postMovieUnder(k.faults, movie, 1, 1);
        ASSERT_EQ(recorder->count("postMovie"), 1u);
        const Event* done = recorder->last("postMovie");
        ASSERT_TRUE(done->result.result) << done->result.error.value_or("");
        EXPECT_EQ(fake.videoBytes(), readFile(movie));
        expectProgressTo(3 * 1000 * 1000);
        EXPECT_EQ(requestsTo("POST", "/token").size(), k.refreshes);
        bool asked = false;
        for (const auto& r : requestsTo("PUT", "/upload/videos")) {
            // A content range with a star in place of the offsets sends no data; it asks how much
            // of the 3000000 bytes has arrived.
            asked = asked || r.headers.at("content-range") == "bytes */3000000";
        }
        // After a 503, a reset or a 401 the client can't know what was kept and has to ask. A
        // short or slow answer still states the range itself, so those rounds must show no status
        // query.
        EXPECT_EQ(asked, k.faults.serverErrorOnChunk != 0 || k.faults.resetOnChunk != 0 ||
                             k.faults.unauthorizedOnChunk != 0);
        // The fake is shared by all rounds, and the next one must sign in without this fault.
        fake.setFaults({});
    }
}

// Each case ends the upload with an answer that no retry can mend. The post must report failure
// once with the service's own reason, or with the client's where the reply makes no sense, and
// nothing may follow later.
TEST_F(SNSLayerNetTest, RefusalsAndOddRepliesAnswerNoExactlyOnce) {
    const std::string movie = makeFile("odd.mp4", 1000 * 1000);
    const struct {
        const char* name;
        int service;
        SNSFake::Faults faults;
        const char* error;
        // The photo service (0) also reports a failed post through the fail callback, the video
        // service (1) only through the post's result.
        int failCallbacks;
    } kCases[] = {
        {"quota 403", 1,
         [] {
             SNSFake::Faults f;
             f.quotaOnChunk = 2;
             return f;
         }(),
         "The request cannot be completed because you have exceeded your quota.", 0},
        {"range past the end", 1,
         [] {
             SNSFake::Faults f;
             f.rangePastEnd = true;
             return f;
         }(),
         "the service reported a range the file does not have", 0},
        {"no Location", 1,
         [] {
             SNSFake::Faults f;
             f.noLocation = true;
             return f;
         }(),
         "the service gave no upload address", 0},
        {"refresh refused", 1,
         [] {
             SNSFake::Faults f;
             f.unauthorizedOnChunk = 1;
             f.invalidGrant = true;
             return f;
         }(),
         "the account must sign in again (invalid_grant)", 0},
        {"401 straight after a refresh", 1,
         [] {
             SNSFake::Faults f;
             f.unauthorizedOnChunk = 1;
             // The first 401 leads to a refresh, but the new token is refused as well. The second
             // 401 must then end the post instead of starting another refresh.
             f.refreshedTokensDead = true;
             return f;
         }(),
         "Invalid Credentials", 0},
        {"photo service range past the end", 0,
         [] {
             SNSFake::Faults f;
             f.rangePastEnd = true;
             f.photoChunkBytes = 300000;
             return f;
         }(),
         "the service's upload answer was malformed", 1},
        {"photo service expired token", 0,
         [] {
             SNSFake::Faults f;
             f.photoTokenExpired = true;
             return f;
         }(),
         "the sign-in has expired; sign in again", 1},
        {"photo service refusal", 0,
         [] {
             SNSFake::Faults f;
             f.quotaOnChunk = 1;
             return f;
         }(),
         "The action attempted has been deemed abusive", 1},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        auto c = postMovieUnder(k.faults, movie, k.service, 0);
        ASSERT_EQ(recorder->count("postMovie"), 1u);
        // The layer is idle once a sign-out answers; nothing of the post may follow it.
        c->logoutSns("main", k.service);
        ASSERT_TRUE(runMainUntil([&] { return recorder->count("logOut") == 1; }));
        EXPECT_EQ(recorder->count("postMovie"), 1u);
        const Event* done = recorder->last("postMovie");
        EXPECT_FALSE(done->result.result);
        EXPECT_EQ(done->result.error, k.error);
        // The sign-out used as a marker may fail too and add a fail event of its own. For the
        // photo refusal that means 1 event if the sign-out succeeds and 2 if it does not.
        EXPECT_EQ(recorder->count("fail"), static_cast<size_t>(k.failCallbacks) +
                                               (recorder->last("logOut")->result.result ? 0 : 1));
        if (k.failCallbacks > 0) {
            const Event* fail = recorder->last("fail");
            EXPECT_TRUE(fail->result.responce->get("code").isNumber());
            EXPECT_FALSE(fail->result.responce->get("message").toString().empty());
        }
        if (std::string(k.name) == "quota 403") {
            size_t chunk2 = 0;
            for (const auto& r : requestsTo("PUT", "/upload/videos")) {
                // Chunks are 262144 bytes long, so the second covers offsets from 262144 on.
                // Counting by start offset finds repeats of that chunk and leaves out status
                // queries.
                chunk2 += r.headers.at("content-range").rfind("bytes 262144-", 0) == 0 ? 1 : 0;
            }
            EXPECT_EQ(chunk2, 1u) << "a quota refusal is never retried";
        }
        fake.setFaults({});
    }
}

TEST_F(SNSLayerNetTest, EveryTryOfAChunkCountsAndTheFailureNamesTheLastAnswer) {
    const std::string movie = makeFile("failing.mp4", 600 * 1000);
    set("SNS_UploadRetries", 3);
    auto c = signedIn(1);
    SNSFake::Faults faults;
    // The fault never clears, so the upload can end only by running out of retries.
    faults.serverErrorAlways = true;
    fake.setFaults(faults);
    fake.clearRequests();
    c->postMovieUrlTitleDescriptionTypeSns("", movie, "t", "d", 1, 1);
    ASSERT_TRUE(runMainUntil([&] { return recorder->count("postMovie") == 1; }));
    set("SNS_UploadRetries", 5);
    const Event* done = recorder->last("postMovie");
    EXPECT_FALSE(done->result.result);
    // The reason joins the status of the last answer with the service's message, and the code in
    // the response below must agree with it.
    EXPECT_EQ(done->result.error, "HTTP 503: Backend Error. See the status page & retry.");
    EXPECT_EQ(done->result.responce->get("code").toInt(), 503);
    size_t sends = 0;
    for (const auto& r : requestsTo("PUT", "/upload/videos")) {
        // Only sends of the first chunk start at offset 0. The status queries between the tries
        // begin with a star and are not counted: one try plus three retries gives 4.
        sends += r.headers.at("content-range").rfind("bytes 0-", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(sends, 4u) << "the first try and three retries";
}

// A service that moves no data however often it is asked ends the post with its reason: a 401
// to every chunk while the status query answers, and a service that keeps nothing.
TEST_F(SNSLayerNetTest, AnUploadThatMovesNoDataEndsWithTheReason) {
    const std::string movie = makeFile("stuck.mp4", 600 * 1000);
    set("SNS_UploadRetries", 3);
    const struct {
        const char* name;
        SNSFake::Faults faults;
        const char* error;
        size_t chunks;     // sends of the first chunk
        size_t refreshes;  // token requests after the sign-in's own
    } kCases[] = {
        {"401 to every chunk",
         [] {
             SNSFake::Faults f;
             f.unauthorizedChunksAlways = true;
             return f;
         }(),
         "Invalid Credentials", 2, 1},
        {"keeps nothing of any chunk",
         [] {
             SNSFake::Faults f;
             // Far more than the 600000 bytes of the file, so nothing of any chunk is kept. The
             // upload stays at offset 0 and gives up after the first send and three retries.
             f.keepLess = 1ull << 40;
             return f;
         }(),
         "the service kept none of the data sent", 4, 0},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        auto c = postMovieUnder(k.faults, movie, 1, 1);
        ASSERT_EQ(recorder->count("postMovie"), 1u);
        fake.setFaults({});
        const Event* done = recorder->last("postMovie");
        EXPECT_FALSE(done->result.result);
        EXPECT_EQ(done->result.error, k.error);
        size_t chunks = 0;
        for (const auto& r : requestsTo("PUT", "/upload/videos")) {
            chunks += r.headers.at("content-range").rfind("bytes 0-", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(chunks, k.chunks);
        EXPECT_EQ(requestsTo("POST", "/token").size(), k.refreshes);
        // Progress stands for bytes the service kept, not bytes sent, so neither case may report
        // any.
        EXPECT_EQ(recorder->count("sendData"), 0u) << "nothing moved";
    }
    set("SNS_UploadRetries", 5);
}

// The one-time code goes again only after an explicit 5xx, which says it was not handled.
TEST_F(SNSLayerNetTest, TheSignInCodeIsSentAgainAfterA5xxOnly) {
    set("SNS_UploadRetries", 2);
    const struct {
        int serverErrors;
        bool ok;
        const char* error;
        // With two retries, a single 503 is mended by the second exchange. A run of 100 errors
        // outlasts them, so the sign-in fails after 1 + 2 = 3 exchanges.
        size_t exchanges;
    } kCases[] = {
        {1, true, "", 2},
        {100, false, "HTTP 503: internal_failure: Backend Error", 3},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.serverErrors);
        SNSFake::Faults faults;
        faults.tokenServerErrors = k.serverErrors;
        fake.setFaults(faults);
        fake.clearRequests();
        auto d = std::make_shared<YTRecorder>();
        auto yt = NEBIQYT::LogInApp(d, 3);
        ASSERT_TRUE(runMainUntil([&] { return !d->logIns.empty(); }));
        fake.setFaults({});
        EXPECT_EQ(d->logIns[0].result, k.ok);
        EXPECT_EQ(d->logIns[0].error.value_or(""), k.error);
        EXPECT_EQ(requestsTo("POST", "/token").size(), k.exchanges);
    }
    set("SNS_UploadRetries", 5);
}

// Browsers open spare connections and leave them idle; the real redirect comes on another.
TEST_F(SNSLayerNetTest, IdleConnectionsToTheListenerDoNotHoldUpTheSignIn) {
    // Two connections that send nothing come in before the redirect. A listener that waited for
    // the first one to speak would run into the sign-in time-out.
    browser.idleConnectionsFirst = 2;
    auto d = std::make_shared<YTRecorder>();
    auto yt = NEBIQYT::LogInApp(d, 3);
    ASSERT_TRUE(runMainUntil([&] { return !d->logIns.empty(); }));
    EXPECT_TRUE(d->logIns[0].result) << d->logIns[0].error.value_or("");
    EXPECT_EQ(d->logIns[0].token, fake.lastRefreshToken());
}

// The last sign-in is kept in static state that NEBIQYT answers for without an object, so it would
// outlive the sign-out unless LogOut clears token, expiry and permissions.
TEST_F(SNSLayerNetTest, ASignOutForgetsTheLastSignInOfThatAccount) {
    auto d = std::make_shared<YTRecorder>();
    auto yt = NEBIQYT::LogInApp(d, 3);
    ASSERT_TRUE(runMainUntil([&] { return !d->logIns.empty(); }));
    ASSERT_TRUE(d->logIns[0].result);
    // Shows that the token was there before the sign-out; otherwise the empty values below would
    // prove nothing.
    ASSERT_EQ(NEBIQYT::getAccessToken(), d->logIns[0].token);
    yt->LogOut();
    ASSERT_TRUE(runMainUntil([&] { return !d->logOuts.empty(); }));
    EXPECT_TRUE(d->logOuts[0].result) << d->logOuts[0].error.value_or("");
    EXPECT_EQ(NEBIQYT::getAccessToken(), "");
    EXPECT_FALSE(NEBIQYT::getExpirey().has_value());
    EXPECT_EQ(NEBIQYT::getPermissions(), "");
}

// All the bytes have arrived, but the reply that says so is cut off. Taking that for a failure
// would make the user upload the movie twice, so each layer must ask the service for the state and
// then report success.
TEST_F(SNSLayerNetTest, ACutFinalAnswerIsCheckedWithTheService) {
    const std::string movie = makeFile("cut.mp4", 1000 * 1000);
    for (int service : {1, 0}) {
        SCOPED_TRACE(service);
        // The recorder is shared by both rounds. An old postMovie event would satisfy the wait
        // below before the new upload had ended.
        recorder->events.clear();
        auto c = signedIn(service);
        SNSFake::Faults faults;
        faults.truncatedFinalJSON = true;
        fake.setFaults(faults);
        fake.clearRequests();
        c->postMovieUrlTitleDescriptionTypeSns("", movie, "t", "d", 0, service);
        ASSERT_TRUE(runMainUntil([&] { return recorder->count("postMovie") == 1; }));
        const Event* done = recorder->last("postMovie");
        ASSERT_TRUE(done->result.result) << done->result.error.value_or("");
        EXPECT_EQ(recorder->count("fail"), 0u);
        expectProgressTo(1000 * 1000);
        if (service == 1) {
            const auto puts = requestsTo("PUT", "/upload/videos");
            ASSERT_FALSE(puts.empty());
            EXPECT_EQ(puts.back().headers.at("content-range"), "bytes */1000000")
                << "the status query after the cut answer";
            EXPECT_EQ(fake.videoBytes(), readFile(movie));
        } else {
            size_t asked = 0;
            for (const auto& r : fake.requests()) {
                // The comparison gives 0 or 1, so this counts the GET requests that ask for the
                // video's status field.
                asked += r.method == "GET" && r.target.find("fields=status") != std::string::npos;
            }
            EXPECT_EQ(asked, 1u) << "the video's state after the cut answer";
            EXPECT_EQ(fake.photoMovieBytes(), readFile(movie));
        }
        fake.setFaults({});
    }
}

// The type follows from the file sent: the video service names it when the upload starts and again
// on every chunk, the photo service gets it on the form part that carries the data.
TEST_F(SNSLayerNetTest, UploadsDeclareTheTypeOfWhatTheySend) {
    const std::string movie = makeFile("typed.mp4", 600 * 1000);
    const std::string photo = makeFile("typed.jpg", 5000);
    auto yt = signedIn(1);
    fake.clearRequests();
    yt->postMovieUrlTitleDescriptionTypeSns("", movie, "t", "d", 1, 1);
    ASSERT_TRUE(runMainUntil([&] { return recorder->count("postMovie") == 1; }));
    ASSERT_TRUE(recorder->last("postMovie")->result.result);
    const auto start = requestsTo("POST", "/upload/videos");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].headers.at("x-upload-content-type"), "video/mp4");
    size_t chunks = 0;
    for (const auto& r : requestsTo("PUT", "/upload/videos")) {
        SCOPED_TRACE(r.headers.at("content-range"));
        ASSERT_TRUE(r.headers.count("content-type"));
        EXPECT_EQ(r.headers.at("content-type"), "video/mp4");
        ++chunks;
    }
    // 600000 bytes make two chunks of 262144 and a rest of 75712.
    EXPECT_EQ(chunks, 3u);

    // Clears the video service's postMovie event, which the wait for both posts below would
    // otherwise count.
    recorder->events.clear();
    auto fb = signedIn(0);
    fake.clearRequests();
    fb->postImageUrlTitleTypeSns("", photo, "caption", 0, 0);
    fb->postMovieUrlTitleDescriptionTypeSns("", movie, "t", "d", 0, 0);
    ASSERT_TRUE(runMainUntil(
        [&] { return recorder->count("postImage") == 1 && recorder->count("postMovie") == 1; }));
    const auto photos = requestsTo("POST", "/graph/me/photos");
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0].partTypes.at("source"), "image/jpeg");
    size_t parts = 0;
    for (const auto& r : requestsTo("POST", "/video/me/videos")) {
        // Several posts go to this address during one upload, and only those that carry data have
        // this part.
        if (r.partTypes.count("video_file_chunk") != 0) {
            EXPECT_EQ(r.partTypes.at("video_file_chunk"), "video/mp4");
            ++parts;
        }
    }
    EXPECT_EQ(parts, 1u);
}

// The fake answers after 3000 ms, well past the idle limit of 500 ms. Unlike a 5xx, silence leaves
// open whether the code was already used up, so the client must fail the sign-in and not send the
// code again.
TEST_F(SNSLayerNetTest, TheSignInCodeIsExchangedOnceAndASilentServiceFailsTheSignIn) {
    set("SNS_IdleTimeoutMs", 500);
    SNSFake::Faults faults;
    faults.slowTokenAnswer = std::chrono::milliseconds(3000);
    fake.setFaults(faults);
    auto d = std::make_shared<YTRecorder>();
    auto yt = NEBIQYT::LogInApp(d, 3);
    ASSERT_TRUE(runMainUntil([&] { return !d->logIns.empty(); }));
    set("SNS_IdleTimeoutMs", 5000);
    EXPECT_FALSE(d->logIns[0].result);
    // Only the start is compared, because the text in the brackets gives the transport's own
    // reason.
    EXPECT_EQ(d->logIns[0].error.value_or("").rfind("the service did not answer the sign-in (", 0),
              0u)
        << d->logIns[0].error.value_or("");
    EXPECT_EQ(requestsTo("POST", "/token").size(), 1u) << "a one-time code goes once";
    fake.setFaults({});
}

// A chunk goes out at once and its answer never comes: the silence starts after bytes moved.
TEST_F(SNSLayerNetTest, TheIdleTimeOutFiresAtItsSetting) {
    SNSFake::Faults faults;
    // Much longer than the upper bound below, so the answer itself can't end the request in time.
    faults.slowAnswer = std::chrono::milliseconds(20000);
    fake.setFaults(faults);
    SNSHttpRequest request;
    request.method = "PUT";
    request.url = fake.baseURL() + "/upload/videos?upload_id=none";
    // The range counts from 0 and includes its last byte, so 1 << 20 = 1048576 bytes end at
    // 1048575.
    request.headers = {"Content-Range: bytes 0-1048575/1048576"};
    request.file = SNSFileRange{makeFile("chunk.bin", 1 << 20), 0, 1 << 20};
    request.idleTimeout = std::chrono::milliseconds(1000);
    // The cancel flag stays false, which leaves the idle limit as the only way to stop early.
    std::atomic<bool> never{false};
    const auto began = std::chrono::steady_clock::now();
    const SNSHttpResponse r = SNSHttp::perform(request, never);
    const auto took = std::chrono::steady_clock::now() - began;
    // Status 0 means that no HTTP answer came; the reason is in transportError.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transportError.find("no data moved for 1000 ms"), std::string::npos)
        << r.transportError;
    // The lower bound catches a limit that fires too early, for instance one that ignores the
    // bytes sent at the start.
    EXPECT_GE(took, request.idleTimeout);
    // curl's own low-speed check averaged over five seconds and fired that much late.
    EXPECT_LT(took, platform::scaledWait(request.idleTimeout + std::chrono::seconds(2)));
    fake.setFaults({});
}

TEST_F(SNSLayerNetTest, CancelInMidUploadAnswersCancelledOnce) {
    const std::string movie = makeFile("long.mp4", 4 * 1000 * 1000);
    for (int service : {1, 0}) {
        SCOPED_TRACE(service);
        recorder->events.clear();
        auto c = signedIn(service);
        SNSFake::Faults slow;
        slow.slowAnswer = std::chrono::milliseconds(30);
        // Splits the photo upload into pieces as well, so that progress is reported while data is
        // still to be sent: 4000000 bytes need 16 pieces of 262144.
        slow.photoChunkBytes = 256 * 1024;
        fake.setFaults(slow);
        recorder->onEvent = [&](const std::string& name) {
            // The cancel comes from inside a progress callback, and again on any later progress
            // event. Repeated cancels must still give a single answer.
            if (name == "sendData") {
                c->cancelPost(service);
            }
        };
        c->postMovieUrlTitleDescriptionTypeSns("", movie, "t", "d", 0, service);
        ASSERT_TRUE(runMainUntil([&] { return recorder->count("postMovie") == 1; }));
        // The lambda refers to this round's controller and service, so it must be gone before they
        // are.
        recorder->onEvent = nullptr;
        EXPECT_EQ(recorder->last("postMovie")->result.error, "cancelled");
        // The sign-out's answer comes after everything the post had left to say, so exactly one
        // more event proves that the post ended with its cancelled answer.
        const size_t events = recorder->events.size();
        c->logoutSns("main", service);
        ASSERT_TRUE(runMainUntil([&] { return recorder->count("logOut") == 1; }));
        EXPECT_EQ(recorder->events.size(), events + 1) << "only the sign-out's answer follows";
        EXPECT_EQ(recorder->count("fail"), 0u) << "a cancel is no failure";
        fake.setFaults({});
    }
}

// Each round destroys the controller from within one of its own callbacks, while the layer that
// called is still on the stack. Nothing may be delivered after that point, neither from a running
// upload nor from the main queue.
TEST_F(SNSLayerNetTest, DroppingTheControllerInsideAnyCallbackEndsEverything) {
    const std::string movie = makeFile("drop.mp4", 1000 * 1000);
    const struct {
        int service;
        const char* dropOn;
        SNSFake::Faults faults;
    } kCases[] = {
        {1, "logIn", {}},
        {1, "sendData", {}},
        {1, "postMovie", {}},
        {0, "logIn", {}},
        {0, "sendData", {}},
        {0, "fail",
         [] {
             SNSFake::Faults f;
             // The fail callback comes only with a failed post, so this round needs a refusal to
             // reach its drop point.
             f.quotaOnChunk = 1;
             return f;
         }()},
        {0, "postMovie", {}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(std::to_string(k.service) + " " + k.dropOn);
        recorder->events.clear();
        fake.setFaults(k.faults);
        storeAccount(k.service, 0, "main", k.service == 1 ? "1//drop" : "EAAB-drop");
        std::shared_ptr<SNSController> c = makeController();
        bool dropped = false;
        size_t eventsAtDrop = 0;
        recorder->onEvent = [&](const std::string& name) {
            // Every drop point but logIn lies inside a post, so the sign-in's answer starts one.
            // In the logIn rounds control falls through to the drop instead.
            if (name == "logIn" && std::string(k.dropOn) != "logIn") {
                c->postMovieUrlTitleDescriptionTypeSns("", movie, "t", "d", 0, k.service);
                return;
            }
            if (name == k.dropOn && !dropped) {
                dropped = true;
                // The count is taken before the controller goes, so an event sent during its
                // destruction would show as well.
                eventsAtDrop = recorder->events.size();
                // From here on c is empty; the callback must return without using it again.
                c.reset();
            }
        };
        c->loginSns("main", k.service);
        ASSERT_TRUE(runMainUntil([&] { return dropped; }));
        recorder->onEvent = nullptr;
        // The layers were joined when the controller went; whatever was queued is gated.
        platform::MainQueue::drain();
        // Any event that slipped through during the drain would make the recorder longer than it
        // was at the drop.
        EXPECT_EQ(recorder->events.size(), eventsAtDrop);
        fake.setFaults({});
    }
}

}  // namespace
}  // namespace snstest

namespace snstest {
namespace {

// Runs a full sign-in and a refused upload with the HTTP trace on, then searches every captured
// log line and the error text for tokens and codes. The sign-in covers the code exchange, the
// upload the Authorization header.
TEST_F(SNSNetTest, TracesAndErrorTextsNeverCarrySecrets) {
    set("SNS_HTTPTrace", true);
    // Has to exist before the sign-in starts, or the lines of the code exchange would be missed.
    LogCapture log;
    auto d = std::make_shared<YTRecorderForSecrets>();
    auto yt = NEBIQYT::LogInApp(d, 3);
    ASSERT_TRUE(runMainUntil([&] { return d->done; }));
    ASSERT_TRUE(d->result.result) << d->result.error.value_or("");
    SNSFake::Faults faults;
    // The refusal gives the post an error text, which is searched along with the trace.
    faults.quotaOnChunk = 1;
    fake.setFaults(faults);
    // Still set from the sign-in; the wait below would return at once and read the old result.
    d->done = false;
    yt->postMovieTitleDescriptionType(makeFile("s.mp4", 1000), "t", "d", 0);
    ASSERT_TRUE(runMainUntil([&] { return d->done; }));
    set("SNS_HTTPTrace", false);

    std::vector<std::string> texts = lines(log);
    texts.push_back(d->result.error.value_or(""));
    bool sawRedactedHeader = false;
    for (const std::string& line : texts) {
        SCOPED_TRACE(line);
        // Searching for the common beginnings finds any value that starts this way, not just the
        // latest one.
        for (const char* secret : {"ya29.access-", "1//refresh-", "4/code-"}) {
            EXPECT_EQ(line.find(secret), std::string::npos);
        }
        EXPECT_EQ(line.find(fake.lastRefreshToken()), std::string::npos);
        sawRedactedHeader =
            sawRedactedHeader || line.find("Authorization: [redacted]") != std::string::npos;
    }
    // With no trace lines at all the search above would pass without testing anything. A redacted
    // header shows that requests were logged and their secrets replaced.
    EXPECT_TRUE(sawRedactedHeader) << "the trace ran";
}

}  // namespace
}  // namespace snstest
