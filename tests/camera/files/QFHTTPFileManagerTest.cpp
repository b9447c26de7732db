/*
 * Runs the HTTP manager against a local test server and checks both its results and the requests
 * that reach the server. A typical test sets the answers, makes a manager for the list URL, reads
 * the list and hands a record back for its thumbnail. The device number decides how that thumbnail
 * is addressed: by a stored path for 0 and 1, by index in the query for 2. A list that cannot be
 * fetched gives no value and leaves the sequence at 0, while a fetched one moves it to 1.
 */
#include "camera/files/QFHTTPFileManager.h"

#include <gtest/gtest.h>

#include "camera/files/LogCapture.h"
#include "camera/files/QFFileInfoKeys.h"
#include "camera/files/TestImages.h"
#include "fileserver/FileServer.h"

namespace {

using namespace std::chrono_literals;

// The timeout is set through a static call and so outlives the fixture, which is why TearDown
// replaces it. 400 ms keeps the stalled answers short. The server is a member, so the request log
// starts empty in each test.
class QFHTTPFileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running());
        QFHTTPFileManager::setRequestTimeoutForTesting(400ms);
    }
    void TearDown() override { QFHTTPFileManager::setRequestTimeoutForTesting(0ms); }

    std::unique_ptr<QFFileManager> manager(const std::string& pathAndQuery, int64_t device) {
        return QFFileManager::fileManagerWithURLDevice(server_.baseURL() + pathAndQuery, device);
    }

    FileServer server_;
};

std::string list(const std::string& files) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LIST>\n<ALLFile>\n" + files +
           "</ALLFile>\n</LIST>\n";
}

}  // namespace

TEST_F(QFHTTPFileManagerTest, SingleLensListAndThumbnailCarryCredentialsOnlyOnTheWire) {
    server_.setBody("/", list("<File><FPATH>DCIM/100/P1.JPG</FPATH><SIZE>5</SIZE>"
                              "<TIMECODE>1380677834</TIMECODE><DCFINDEX>1</DCFINDEX></File>"),
                    "text/xml");
    server_.setBody("/DCIM/100/P1.THM",
                    testimages::asString(testimages::makeJpeg(160, 120, 0, 200, 0)),
                    "image/jpeg");
    // Created before the first request, so that it sees the log lines of the list and the
    // thumbnail alike.
    LogCapture log;
    auto files = manager("/?custom=1&usr=knx&pwd=87654321&S2V5", 0)->fileInfoList();
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 1u);
    const auto& f = (*files)[0];
    EXPECT_EQ(f.get(QFFileInfoURLKey).toString(), server_.baseURL() + "/DCIM/100/P1.JPG");

    // The thumbnail manager is made for the list URL without the key.
    auto thumbnail = manager("/?custom=1&usr=knx&pwd=87654321&", 0)
                         ->thumbnailForFileInfoSize(f, {80, 80});
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width(), 80);
    EXPECT_EQ(thumbnail->height(), 60);
    // The record holds no credentials, so those in the thumbnail request come from the second
    // manager's own URL, with custom=1& removed.
    EXPECT_EQ(server_.requests(),
              (std::vector<std::string>{"/?custom=1&usr=knx&pwd=87654321&S2V5",
                                        "/DCIM/100/P1.THM?usr=knx&pwd=87654321&"}));
    EXPECT_EQ(log.all().find("87654321"), std::string::npos) << log.all();
}

// THMPATH points to another folder than the file, so a path derived from FPATH would miss the
// picture set here. 320x160 into 160x120 scales by 0.5.
TEST_F(QFHTTPFileManagerTest, FourKThumbnailComesFromItsThumbnailPath) {
    server_.setBody("/", list("<File><NAME>DCIM\\M1.MP4</NAME><FPATH>/DCIM/M1.MP4</FPATH>"
                              "<THMPATH>/DCIM/THM/M1.THM</THMPATH></File>"
                              "<File><NAME>DCIM\\M2.MP4</NAME><FPATH>/DCIM/M2.MP4</FPATH></File>"));
    server_.setBody("/DCIM/THM/M1.THM",
                    testimages::asString(testimages::makeJpeg(320, 160, 0, 0, 200)));
    auto m = manager("/?custom=1", 1);
    auto files = m->fileInfoList();
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 2u);
    EXPECT_EQ(m->getSeq(), 1);
    auto thumbnail = m->thumbnailForFileInfoSize((*files)[0], {160, 120});
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width(), 160);
    EXPECT_EQ(thumbnail->height(), 80);
    EXPECT_TRUE(testimages::near(testimages::pixel(thumbnail, 80, 40), {0, 0, 200}));
    // No thumbnail path: nothing is fetched.
    EXPECT_EQ(m->thumbnailForFileInfoSize((*files)[1], {160, 120}), nullptr);
    EXPECT_EQ(server_.requests(), (std::vector<std::string>{"/?custom=1", "/DCIM/THM/M1.THM"}));
}

// The list's query gives way to the thumbnail command, with DCFINDEX 7 as dcfIdx. The 200x100
// picture comes back whole although 50x50 was requested, so callers cannot rely on the size for
// this device.
TEST_F(QFHTTPFileManagerTest, DualLensThumbnailIsAskedByIndexAndNotFitted) {
    server_.setBody("/", list("<File><NAME>P2.JPG</NAME><FPATH>/DCIM/P2.JPG</FPATH>"
                              "<DCFINDEX>7</DCFINDEX></File>"));
    server_.setBody("/DCIM/P2.JPG?cmd=get&type=THM&dcfIdx=7",
                    testimages::asString(testimages::makeJpeg(200, 100, 9, 9, 9)));
    auto m = manager("/?cmd=filelist", 2);
    auto files = m->fileInfoList();
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 1u);
    auto thumbnail = m->thumbnailForFileInfoSize((*files)[0], {50, 50});
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width(), 200);
    EXPECT_EQ(server_.requests().back(), "/DCIM/P2.JPG?cmd=get&type=THM&dcfIdx=7");
}

// A failed fetch must differ from an empty folder: nullopt here, an empty list in the wrong-root
// test. The 404 carries a well-formed list, so the body alone cannot decide. The two faults strike
// after 10 bytes, one as silence that the 400 ms timeout ends, the other as a reset connection.
TEST_F(QFHTTPFileManagerTest, FailedListsGiveNoneAndALogLine) {
    const struct {
        const char* name;
        FileServer::Response response;
    } kCases[] = {
        {"404 with a body", {404, "<LIST></LIST>", "text/xml", {}, FileServer::Fault::None, 0}},
        {"stalled body", {200, list(""), "text/xml", {}, FileServer::Fault::Stall, 10}},
        {"reset mid-body", {200, list(""), "text/xml", {}, FileServer::Fault::Reset, 10}},
        {"redirect to another host",
         {302, "", "text/plain", {{"Location", "http://127.0.0.2:9/"}}, FileServer::Fault::None,
          0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        server_.setResponse("/", c.response);
        LogCapture log;
        auto m = manager("/", 2);
        EXPECT_EQ(m->fileInfoList(), std::nullopt);
        EXPECT_EQ(m->getSeq(), 0);
        EXPECT_NE(log.all().find("failed to get XML"), std::string::npos) << log.all();
    }
}

// A redirect within the same host is followed, here through a relative Location. Without a
// Content-Length the closing connection marks the end of the body, and that must not be taken for
// a failure.
TEST_F(QFHTTPFileManagerTest, ListWithoutLengthAndSameHostRedirectIsRead) {
    FileServer::Response moved;
    moved.status = 302;
    moved.headers = {{"Location", "/real?cmd=filelist"}};
    server_.setResponse("/", moved);
    FileServer::Response body;
    body.body = list("<File><NAME>A.JPG</NAME><FPATH>/A.JPG</FPATH></File>");
    body.fault = FileServer::Fault::NoContentLength;
    server_.setResponse("/real", body);
    auto files = manager("/", 2)->fileInfoList();
    ASSERT_TRUE(files);
    EXPECT_EQ(files->size(), 1u);
    EXPECT_EQ(server_.requests(), (std::vector<std::string>{"/", "/real?cmd=filelist"}));
}

// XML names are case-sensitive, so list is not LIST. The fetch itself worked, hence an empty list
// instead of nullopt, and the sequence still advances.
TEST_F(QFHTTPFileManagerTest, WrongRootGivesAnEmptyListAndEndsTheListing) {
    server_.setBody("/", "<list><ALLFile/></list>");
    LogCapture log;
    auto m = manager("/", 1);
    auto files = m->fileInfoList();
    ASSERT_TRUE(files);
    EXPECT_TRUE(files->empty());
    EXPECT_EQ(m->getSeq(), 1);
    EXPECT_NE(log.all().find("QFHTTPFileManager"), std::string::npos);
}

// The record's file URL must match the manager's host and port, and the thumbnail path must not
// lead elsewhere. Appended to host and port, @x/A.THM would turn them into user info and make x
// the host.
TEST_F(QFHTTPFileManagerTest, ThumbnailOfAFileOnAnotherHostIsNeverRequested) {
    auto m = manager("/?custom=1", 1);
    const struct {
        const char* name;
        platform::Dictionary info;
    } kCases[] = {
        {"other host",
         {{QFFileInfoURLKey, "http://127.0.0.2:" + std::to_string(server_.port()) + "/A.JPG"},
          {QFFileInfoThmPathKey, "/A.THM"}}},
        {"other port", {{QFFileInfoURLKey, "http://127.0.0.1:1/A.JPG"},
                        {QFFileInfoThmPathKey, "/A.THM"}}},
        {"no URL", {{QFFileInfoThmPathKey, "/A.THM"}}},
        {"thumbnail path changing the host",
         {{QFFileInfoURLKey, server_.baseURL() + "/A.JPG"}, {QFFileInfoThmPathKey, "@x/A.THM"}}},
        {"thumbnail path up the tree",
         {{QFFileInfoURLKey, server_.baseURL() + "/A.JPG"},
          {QFFileInfoThmPathKey, "/../A.THM"}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m->thumbnailForFileInfoSize(c.info, {10, 10}), nullptr);
    }
    // A null thumbnail could also come from a failed fetch, so the empty request log is needed to
    // show that this server was not contacted.
    EXPECT_TRUE(server_.requests().empty());
}

// The three paths stand for bytes that do not decode, a JPEG that stalls after 100 bytes and a
// path with no answer set. A partly received picture must not be returned.
TEST_F(QFHTTPFileManagerTest, ThumbnailFailuresGiveNone) {
    server_.setBody("/A.THM", "not a jpeg");
    FileServer::Response stall;
    stall.body = testimages::asString(testimages::makeJpeg(64, 64, 1, 1, 1));
    stall.fault = FileServer::Fault::Stall;
    stall.faultAfterBytes = 100;
    server_.setResponse("/B.THM", stall);
    auto m = manager("/?custom=1", 1);
    for (const char* thm : {"/A.THM", "/B.THM", "/missing.THM"}) {
        SCOPED_TRACE(thm);
        platform::Dictionary info{{QFFileInfoURLKey, server_.baseURL() + "/A.JPG"},
                                  {QFFileInfoThmPathKey, thm}};
        EXPECT_EQ(m->thumbnailForFileInfoSize(info, {10, 10}), nullptr);
    }
}
