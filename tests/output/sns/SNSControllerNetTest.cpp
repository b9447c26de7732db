// The upload controller against the fake services: refusals before sign-in, the privacy
// table as the fake received it, movie and photo posts from sign-in to finish, sign-out.
#include <fstream>

#include "SnsNetFixture.h"

namespace snstest {
namespace {

using SNSControllerNetTest = SNSNetTest;

TEST_F(SNSControllerNetTest, PostWithoutSignInAnswersBeforeTheCallReturns) {
    auto c = makeController();
    const std::string movie = makeFile("m.mp4", 1000);
    const struct {
        int64_t service;
        bool image;
    } kCases[] = {{0, false}, {1, false}, {0, true}, {5, false}, {-1, true}};
    // Nothing pumps the main queue in this loop, so an answer that came late would fail the size
    // check. Services 5 and -1 don't exist and are refused with the same words as a known service
    // without a sign-in.
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.service);
        recorder->events.clear();
        if (k.image) {
            c->postImageUrlTitleTypeSns("", movie, "t", 0, k.service);
        } else {
            c->postMovieUrlTitleDescriptionTypeSns("", movie, "t", "d", 0, k.service);
        }
        ASSERT_EQ(recorder->events.size(), 1u);
        EXPECT_EQ(recorder->events[0].name, k.image ? "postImage" : "postMovie");
        EXPECT_FALSE(recorder->events[0].result.result);
        EXPECT_EQ(recorder->events[0].result.error, "did not logIn!!");
        EXPECT_FALSE(recorder->events[0].result.responce.has_value());
    }
}

TEST_F(SNSControllerNetTest, PhotoForVideoOrPhotoLibraryServiceDoesNothing) {
    auto c = signedIn(1);
    // The sign-in has left events and requests behind, and the checks at the end expect both lists
    // to be empty.
    recorder->events.clear();
    fake.clearRequests();
    const std::string photo = makeFile("p.jpg", 500);
    // Service 1 takes no photos, and service 2 takes neither posts nor sign-ins here. These calls
    // answer with silence and not with an error event, so a caller must not wait for one.
    c->postImageUrlTitleTypeSns("", photo, "t", 0, 1);
    c->postImageUrlTitleTypeSns("", photo, "t", 0, 2);
    c->postMovieUrlTitleDescriptionTypeSns("", photo, "t", "d", 0, 2);
    EXPECT_FALSE(c->loginSns("main", 2));
    EXPECT_FALSE(c->logoutSns("main", 2));
    // Runs whatever the calls may have queued, so that a late event would be caught by the check
    // below.
    platform::MainQueue::drain();
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_TRUE(fake.requests().empty()) << "no layer was asked";
}

TEST_F(SNSControllerNetTest, PrivacyReachesTheServicesAndUnknownValuesStayPrivate) {
    // One number means different things to the two services: 1 is "private" for a video but
    // "ALL_FRIENDS" for a photo, and 2 is "unlisted" against "SELF". Values outside the table fall
    // back to "private" and "SELF".
    const struct {
        int64_t value;
        const char* video;
        const char* photo;
    } kCases[] = {
        {0, "public", "EVERYONE"}, {1, "private", "ALL_FRIENDS"},
        {2, "unlisted", "SELF"},   {3, "unlisted", "FRIENDS_OF_FRIENDS"},
        {7, "private", "SELF"},    {-3, "private", "SELF"},
    };
    storeAccount(0, 1, "fb", "EAAB-privacy");
    storeAccount(1, 1, "yt", "1//privacy");
    auto c = makeController();
    c->loginSns("fb", 0);
    c->loginSns("yt", 1);
    // Both sign-ins finish on the main queue. A post made before that would be refused, so the
    // loop must not start until two answers are in.
    ASSERT_TRUE(runMainUntil([&] { return recorder->count("logIn") == 2; }));
    const std::string file = makeFile("small.mp4", 4000);
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.value);
        fake.clearRequests();
        // Events pile up over the cases, so each pass waits for one more than the count taken
        // here. Requests are cleared instead, which is why exactly one of each kind is expected.
        const size_t movies = recorder->count("postMovie");
        const size_t images = recorder->count("postImage");
        c->postMovieUrlTitleDescriptionTypeSns("", file, "title", "desc", k.value, 1);
        c->postImageUrlTitleTypeSns("", file, "caption", k.value, 0);
        ASSERT_TRUE(runMainUntil([&] {
            return recorder->count("postMovie") == movies + 1 &&
                   recorder->count("postImage") == images + 1;
        }));
        const auto start = requestsTo("POST", "/upload/videos");
        ASSERT_EQ(start.size(), 1u);
        // The video service gets the privacy inside the JSON body of the request that opens the
        // upload. The photo service gets it as a form field whose value is itself a small JSON
        // object.
        EXPECT_NE(start[0].body.find(std::string("\"privacyStatus\":\"") + k.video + "\""),
                  std::string::npos)
            << start[0].body;
        const auto photo = requestsTo("POST", "/graph/me/photos");
        ASSERT_EQ(photo.size(), 1u);
        EXPECT_EQ(photo[0].fields.at("privacy"), std::string("{\"value\":\"") + k.photo + "\"}");
    }
}

TEST_F(SNSControllerNetTest, MovieAndPhotoGoFromSignInToFinishedWithProgress) {
    auto c = signedIn(0);
    SNSFake::Faults faults;
    // Sets the chunk size to 1,048,576 bytes. The movie of 3,000,000 bytes then needs three
    // chunks, the last one shorter.
    faults.photoChunkBytes = 1 << 20;
    fake.setFaults(faults);
    const std::string movie = makeFile("movie.mp4", 3 * 1000 * 1000);
    c->postMovieUrlTitleDescriptionTypeSns("", movie, "A movie", "words", 2, 0);
    ASSERT_TRUE(runMainUntil([&] { return recorder->count("postMovie") == 1; }));
    ASSERT_TRUE(recorder->last("postMovie")->result.result)
        << recorder->last("postMovie")->result.error.value_or("");
    // Comparing the bytes catches chunks that are lost, doubled or out of order, which a count of
    // requests would not show.
    EXPECT_EQ(fake.photoMovieBytes(), readFile(movie));
    // One request to start, three for the chunks and one to finish.
    EXPECT_EQ(requestsTo("POST", "/video/me/videos").size(), 1u + 3u + 1u);
    expectProgressTo(3 * 1000 * 1000);

    // Drops the movie's events so that the photo is judged by its own.
    recorder->events.clear();
    const std::string photo = makeFile("photo.jpg", 70000);
    c->postImageUrlTitleTypeSns("", photo, "A photo", 0, 0);
    ASSERT_TRUE(runMainUntil([&] { return recorder->count("postImage") == 1; }));
    EXPECT_TRUE(recorder->last("postImage")->result.result);
    EXPECT_EQ(fake.photoBytes(), readFile(photo));
    expectProgressTo(70000);
}

TEST_F(SNSControllerNetTest, SignOutRevokesAndAnswersOnce) {
    for (int service : {0, 1}) {
        SCOPED_TRACE(service);
        recorder->events.clear();
        auto c = signedIn(service);
        // The return value is false even though the sign-out succeeds. The outcome comes later as
        // a logOut event, so the return value can't be used as a result.
        EXPECT_FALSE(c->logoutSns("main", service));
        ASSERT_TRUE(runMainUntil([&] { return recorder->count("logOut") == 1; }));
        EXPECT_TRUE(recorder->last("logOut")->result.result);
        // The video service is asked with a POST to its revoke address, the photo service with a
        // DELETE on the granted permissions.
        EXPECT_EQ(requestsTo(service == 1 ? "POST" : "DELETE",
                             service == 1 ? "/revoke" : "/graph/me/permissions")
                      .size(),
                  1u);
        // Signed out, the controller has no instance: a post is refused at once.
        c->postMovieUrlTitleDescriptionTypeSns("", "/nonexistent", "t", "d", 0, service);
        // Read straight after the call, without running the queue. The file doesn't exist, yet the
        // error speaks of the sign-in, so that check comes first.
        EXPECT_EQ(recorder->last("postMovie")->result.error, "did not logIn!!");
        fake.clearRequests();
    }
}

TEST_F(SNSControllerNetTest, ATokenThatDiedElsewhereSignsOutAndOtherFailuresSayWhy) {
    // A token the service no longer knows counts as a successful sign-out, since there is nothing
    // left to revoke. Other failures answer false and carry the status and the service's own
    // words.
    const struct {
        const char* name;
        int service;
        bool revokeFails;
        bool ok;
        const char* error;
    } kCases[] = {
        {"video service, dead token", 1, false, true, ""},
        {"photo service, dead token", 0, false, true, ""},
        {"video service failing", 1, true, false, "HTTP 500: internal_failure: Backend Error"},
        {"photo service failing", 0, true, false, "HTTP 500: Service temporarily unavailable"},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        recorder->events.clear();
        storeAccount(k.service, 0, "main", k.service == 1 ? "1//elsewhere" : "EAAB-elsewhere");
        if (!k.revokeFails) {
            // Signed out on another machine: the stored token is dead.
            auto other = makeController();
            // Uses up the token at the fake service through another controller, so the one tested
            // below meets a token that is already revoked.
            other->logoutSns("main", k.service);
            ASSERT_TRUE(runMainUntil([&] { return recorder->count("logOut") == 1; }));
            ASSERT_TRUE(recorder->last("logOut")->result.result);
            // Without this the wait below would be met at once by the first controller's answer.
            recorder->events.clear();
        }
        SNSFake::Faults faults;
        faults.revokeFails = k.revokeFails;
        fake.setFaults(faults);
        auto c = makeController();
        // No loginSns comes before this: a sign-out works from the stored account alone.
        c->logoutSns("main", k.service);
        ASSERT_TRUE(runMainUntil([&] { return recorder->count("logOut") == 1; }));
        const SNSResult& r = recorder->last("logOut")->result;
        EXPECT_EQ(r.result, k.ok);
        EXPECT_EQ(r.error.value_or(""), k.error);
        // The fake is shared by the cases, so the failure must not leak into the next one.
        fake.setFaults({});
    }
}

// A sign-out the service never answers gives up in time, says so, and keeps the account.
TEST_F(SNSControllerNetTest, ASignOutThatIsNeverAnsweredGivesUpAndKeepsTheAccount) {
    set("SNS_SignOutTimeoutMs", 1000);
    storeAccount(1, 0, "main", "1//silent");
    SNSFake::Faults faults;
    // The fake takes the request but doesn't answer, so nothing but the time limit set above can
    // end the sign-out.
    faults.revokeSilent = true;
    fake.setFaults(faults);
    auto c = makeController();
    c->logoutSns("main", 1);
    ASSERT_TRUE(runMainUntil([&] { return recorder->count("logOut") == 1; }));
    fake.setFaults({});
    set("SNS_SignOutTimeoutMs", 30000);
    const SNSResult& r = recorder->last("logOut")->result;
    EXPECT_FALSE(r.result);
    // Searching backwards from position 0 tests for a prefix. The limit of 1000 ms appears as "1
    // s", and the text after the bracket is left open.
    EXPECT_EQ(r.error.value_or("").rfind("the sign-out was not confirmed within 1 s (", 0), 0u)
        << r.error.value_or("");
    EXPECT_EQ(requestsTo("POST", "/revoke").size(), 1u) << "no try past the time allowed";
    // Reads the account with a new store object, so the check shows what was saved and not what
    // the controller holds in memory. The token has to stay, because the service never confirmed
    // that it was revoked.
    SNSAccountData stored;
    stored.readSNSAccountSettings();
    EXPECT_EQ(stored.getTokenIndex(1, 0), "1//silent");
}

// The service revokes the stored grant: the account keeps its name and loses its token, so the
// next upload asks for a sign-in instead of failing the same way.
TEST_F(SNSControllerNetTest, ARevokedGrantSignsTheAccountOut) {
    const std::string movie = (dir.path / "revoked.mp4").string();
    std::ofstream(movie, std::ios::binary) << std::string(300 * 1000, 'r');
    // The grant can turn out to be revoked at two points: when signing in, or when a chunk is
    // refused during an upload and a new access token is needed. Both must end with the same text
    // and the same stored state.
    for (bool midUpload : {false, true}) {
        SCOPED_TRACE(midUpload ? "mid-upload" : "at sign-in");
        recorder->events.clear();
        storeAccount(1, 0, "main", "1//revoked");
        // A second account of the same service, there to show that just the affected slot loses
        // its token.
        storeAccount(1, 1, "other", "1//other");
        SNSFake::Faults faults;
        faults.invalidGrant = true;
        faults.unauthorizedOnChunk = midUpload ? 1 : 0;
        // At sign-in the fault must be in place beforehand. For the other pass it is held back
        // until the sign-in has succeeded, or the upload would never begin.
        if (!midUpload) {
            fake.setFaults(faults);
        }
        auto c = makeController();
        c->loginSns("main", 1);
        ASSERT_TRUE(runMainUntil([&] { return recorder->count("logIn") == 1; }));
        // Names the event that carries the error in this pass: the sign-in itself, or the movie
        // post.
        const char* event = "logIn";
        if (midUpload) {
            ASSERT_TRUE(recorder->last("logIn")->result.result);
            fake.setFaults(faults);
            c->postMovieUrlTitleDescriptionTypeSns("", movie, "t", "d", 1, 1);
            ASSERT_TRUE(runMainUntil([&] { return recorder->count("postMovie") == 1; }));
            event = "postMovie";
        }
        fake.setFaults({});
        EXPECT_EQ(recorder->last(event)->result.error,
                  "the account must sign in again (invalid_grant)");
        SNSAccountData stored;
        stored.readSNSAccountSettings();
        // The stored account is signed out but keeps its nickname, so the user can sign in again
        // under the same entry.
        EXPECT_FALSE(stored.isLoginIndex(1, 0));
        EXPECT_EQ(stored.getNickNameIndex(1, 0), "main");
        EXPECT_EQ(stored.getTokenIndex(1, 1), "1//other") << "other accounts stay";
        // The controller's own list must agree with the saved one, or it would go on offering the
        // account as signed in.
        EXPECT_FALSE(c->getSNSAccountList().isLoginIndex(1, 0));
        // The credential entry is gone, not left behind with an empty value.
        EXPECT_EQ(tokens->entries.count(SNSCredentialStore::accountName("SNS_youtube", 0)), 0u);
        // The next attempt asks for a sign-in without sending the dead token.
        fake.clearRequests();
        c->readSNSAccountList();
        c->loginSns("main", 1);
        // The events were not cleared after the first sign-in, so the new answer is the second
        // logIn.
        ASSERT_TRUE(runMainUntil([&] { return recorder->count("logIn") == 2; }));
        EXPECT_EQ(recorder->last("logIn")->result.error, "no stored sign-in for this account");
        EXPECT_TRUE(requestsTo("POST", "/token").empty());
    }
}

TEST_F(SNSControllerNetTest, SettingsDialogGoesThroughTheFactoryAndRereadsAfterOK) {
    auto c = makeController();
    EXPECT_EQ(c->displaySNSSettings(), 0) << "no dialog installed";
    // The lambda plays the user: it stores an account as the dialog would and returns 1 for OK.
    // The controller did not see that write, so finding "added" in its list proves that it read
    // the settings again.
    SNSController::setSettingsDialogFactory([this](int64_t product, const SNSController::Rect& r) {
        EXPECT_EQ(product, 3);
        EXPECT_EQ(r[2], 800);
        storeAccount(1, 4, "added", "1//added");
        return int64_t{1};
    });
    EXPECT_EQ(c->displaySNSSettings(), 1);
    EXPECT_EQ(c->getSNSAccountList().getNickNameIndex(1, 4), "added");
    // The factory belongs to the class and not to this controller. Left in place, it would outlast
    // the test and call into a destroyed fixture through the captured pointer.
    SNSController::setSettingsDialogFactory(nullptr);
}

TEST_F(SNSControllerNetTest, AnErrorWithoutItsDictionaryStillCarriesCodeAndMessage) {
    auto c = makeController();
    const struct {
        const char* name;
        NEBIQFBResult in;
        int64_t code;
        const char* message;
    } kCases[] = {
        {"nothing at all", NEBIQFBResult{}, -1, "the upload service gave no reason"},
        {"YES without a dictionary", NEBIQFBResult::success(), -1,
         "the upload service gave no reason"},
        {"text but no dictionary",
         [] {
             NEBIQFBResult r;
             r.setError(std::string("bad"));
             return r;
         }(),
         -1, "bad"},
        {"code of the wrong type",
         [] {
             // Starts as a complete failure with code 5, then has the code replaced by a text. The
             // expected -1 shows that a wrong type is treated like a missing code, while the
             // message "m" survives.
             NEBIQFBResult r = NEBIQFBResult::failure("m", 5);
             r.responce->set("code", "five");
             return r;
         }(),
         -1, "m"},
        {"complete", NEBIQFBResult::failure("quota", 368), 368, "quota"},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        recorder->events.clear();
        // Called directly, without a service or a sign-in. The event is there when the call
        // returns, so no wait is needed.
        c->didFailWithError(k.in);
        ASSERT_EQ(recorder->events.size(), 1u);
        const SNSResult& r = recorder->events[0].result;
        EXPECT_FALSE(r.result);
        EXPECT_EQ(r.responce->get("code").toInt(), k.code);
        EXPECT_EQ(r.responce->get("message").toString(), k.message);
    }
}

}  // namespace
}  // namespace snstest
