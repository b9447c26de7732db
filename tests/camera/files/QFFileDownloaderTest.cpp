/*
 * Runs the shared downloader against a local file server and checks what reaches the disk, the
 * memory buffer, the callbacks and the log. A test sets a canned response, starts a request
 * through download or fetch, and blocks on the Report that the callbacks fill in on a separate
 * dispatch queue. Report's mutex and condition variable join the two threads. The downloader is
 * one object for the whole process, so the fixture shortens its timeouts before a test and puts
 * them back afterwards. TearDown also drains the callback queue and checks that no registered
 * request completed twice.
 */
#include "camera/files/QFFileDownloader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>

#include "camera/files/LogCapture.h"
#include "camera/files/TempFolder.h"
#include "camera/files/TestImages.h"
#include "fileserver/FileServer.h"
#include "platform/DispatchQueue.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

namespace {

using namespace std::chrono_literals;

// The settings this suite writes go to a folder of its own.
const bool kScratchSettings = [] {
    // mkdtemp writes the generated name over the six X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/zss-downloader-test.XXXXXX";
    const char* dir = mkdtemp(pattern);
    // Runs during static initialisation, before main starts the tests. It is false if either call
    // failed, and the test that changes a setting asserts it first, so that the user's own
    // settings are not touched.
    return dir != nullptr && setenv("XDG_CONFIG_HOME", dir, 1) == 0;
}();

// A fixed seed gives the same bytes on each run, so a failure can be repeated. Varied bytes also
// make a lost, doubled or shifted chunk show up in the comparison, which a constant fill would
// hide.
std::string randomBytes(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (auto& c : out) {
        c = static_cast<char>(rng() & 0xff);
    }
    return out;
}

// What one request reported, all on the callback queue.
struct Report {
    // Guards the fields below: callbacks write them on the callback queue while the test thread
    // waits and reads.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<uint64_t, int64_t>> progress;
    std::vector<QFDownloadResult> completions;
    std::shared_ptr<const std::vector<uint8_t>> data;
    // Starts true and is combined with a logical and, so one callback on the wrong queue leaves it
    // false for good.
    bool onCallbackQueue = true;

    // The predicate is tested before sleeping, so a completion that came before this call is not
    // missed. False means the timeout ran out.
    bool waitForCompletion(std::chrono::milliseconds timeout = 5000ms) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return !completions.empty(); });
    }
    bool waitForProgress(std::chrono::milliseconds timeout = 5000ms) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return !progress.empty(); });
    }
    // Reads as Failed while nothing has completed, so wait for the completion first; otherwise a
    // test that expects a failure would pass without any report.
    QFDownloadResult result() {
        std::lock_guard<std::mutex> lock(mutex);
        return completions.empty() ? QFDownloadResult::Failed : completions.front();
    }
};

// Used to prove that no temporary or partial file is left beside the target. The directory
// iterator gives no fixed order, hence the sort.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class QFFileDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running());
        // Short limits let the stall cases end in under a second or so instead of the normal idle
        // time.
        downloader().setTimeoutsForTesting(400ms, 400ms);
    }
    void TearDown() override {
        // Nothing may report twice: let stray callbacks arrive, then check every report.
        callbacks_->sync([] {});
        for (const auto& r : reports_) {
            std::lock_guard<std::mutex> lock(r->mutex);
            EXPECT_LE(r->completions.size(), 1u);
            EXPECT_TRUE(r->onCallbackQueue);
        }
        // Zero lifts the override, so the normal limits apply again to whatever uses the shared
        // downloader next.
        downloader().setTimeoutsForTesting(0ms, 0ms);
    }

    static QFFileDownloader& downloader() { return QFFileDownloader::sharedDownloader(); }

    QFURL url(const std::string& target) {
        auto parsed = QFURL::parse(server_.baseURL() + target);
        EXPECT_TRUE(parsed);
        // A helper that returns a value cannot use ASSERT, so a failed parse is recorded above and
        // a harmless file URL is returned to let the test go on.
        return parsed.value_or(QFURL::fileURL("/"));
    }

    // Adapts the dispatch queue to the downloader's callback type. The shared pointer is captured
    // by value, so the queue stays alive as long as the downloader holds this function.
    QFFileDownloader::CallbackQueue queue() {
        return [q = callbacks_](QFFileDownloader::Task task) { q->async(std::move(task)); };
    }

    std::shared_ptr<Report> download(const std::string& target, const std::string& path) {
        auto report = std::make_shared<Report>();
        // Registered before the request starts, so TearDown checks it even if the test stops at a
        // failed assertion. The callbacks share ownership, which keeps a late one from writing to
        // a destroyed report.
        reports_.push_back(report);
        auto q = callbacks_;
        downloader().downloadContentWithURLSaveToPathProgressCompletion(
            url(target), path,
            [report, q](uint64_t received, int64_t total) {
                std::lock_guard<std::mutex> lock(report->mutex);
                report->onCallbackQueue = report->onCallbackQueue && q->isCurrent();
                report->progress.emplace_back(received, total);
                report->changed.notify_all();
            },
            [report, q](QFDownloadResult result) {
                std::lock_guard<std::mutex> lock(report->mutex);
                report->onCallbackQueue = report->onCallbackQueue && q->isCurrent();
                report->completions.push_back(result);
                report->changed.notify_all();
            },
            queue());
        return report;
    }

    // The in-memory counterpart of download: it passes an empty progress handler and keeps the
    // delivered data next to the result.
    std::shared_ptr<Report> fetch(const QFURL& u) {
        auto report = std::make_shared<Report>();
        reports_.push_back(report);
        downloader().downloadContentWithURLProgressCompletion(
            u, {},
            [report](QFDownloadResult result, std::shared_ptr<const std::vector<uint8_t>> data) {
                std::lock_guard<std::mutex> lock(report->mutex);
                report->completions.push_back(result);
                report->data = std::move(data);
                report->changed.notify_all();
            },
            queue());
        return report;
    }

    FileServer server_;
    TempFolder dir_;
    std::shared_ptr<platform::DispatchQueue> callbacks_ =
        std::make_shared<platform::DispatchQueue>("test.callbacks");
    std::vector<std::shared_ptr<Report>> reports_;
};

}  // namespace

TEST_F(QFFileDownloaderTest, DownloadsByteIdenticalWithProgressAndReplacesTheFile) {
    const std::string body = randomBytes(300 * 1024, 1);
    FileServer::Response r;
    r.body = body;
    // 300 KiB in chunks of 64 KiB makes four full chunks and one of 44 KiB; the delay between them
    // spreads the body out so that progress can be seen growing.
    r.chunkBytes = 64 * 1024;
    r.chunkDelay = 5ms;
    server_.setResponse("/DCIM/M1.MP4", r);
    const std::string target = dir_ / "M1.MP4";
    ASSERT_TRUE(testimages::writeFile(target, "old"));

    auto report = download("/DCIM/M1.MP4", target);
    ASSERT_TRUE(report->waitForCompletion());
    EXPECT_EQ(report->result(), QFDownloadResult::Success);
    EXPECT_EQ(testimages::readFile(target), body);
    // One entry means that the old file was replaced and nothing else stayed in the folder.
    EXPECT_EQ(folderEntries(dir_.path()), std::vector<std::string>{"M1.MP4"});
    std::lock_guard<std::mutex> lock(report->mutex);
    ASSERT_FALSE(report->progress.empty());
    uint64_t last = 0;
    for (auto [received, total] : report->progress) {
        // Strictly greater: a repeated count fails, and so does a first report of zero bytes.
        EXPECT_GT(received, last);
        EXPECT_EQ(total, static_cast<int64_t>(body.size()));
        last = received;
    }
    EXPECT_EQ(last, body.size());
}

TEST_F(QFFileDownloaderTest, FailuresLeaveTheOldFileAndNoPartialFile) {
    const std::string body = randomBytes(100 * 1024, 2);
    const struct {
        const char* name;
        FileServer::Response response;
        // Bytes in the last progress report, or zero to skip that check. The 404 text "no such
        // file" is 12 characters long, so that row shows that an error body is counted as progress
        // although it does not reach the target.
        uint64_t progressBytes;
    } kCases[] = {
        {"404 with a body",
         {404, "no such file", "text/plain", {}, FileServer::Fault::None, 0},
         12},
        {"reset mid-body", {200, body, "video/mp4", {}, FileServer::Fault::Reset, 50000}, 0},
        {"stalled body", {200, body, "video/mp4", {}, FileServer::Fault::Stall, 50000}, 50000},
        {"redirect to another host",
         {302,
          "",
          "text/plain",
          {{"Location", "http://127.0.0.2:1/x"}},
          FileServer::Fault::None,
          0},
         0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        server_.setResponse("/F.MP4", c.response);
        const std::string target = dir_ / "F.MP4";
        // Written anew in each round, so every case starts with a file that a failed download
        // could damage.
        ASSERT_TRUE(testimages::writeFile(target, "good old file"));
        auto report = download("/F.MP4", target);
        ASSERT_TRUE(report->waitForCompletion());
        EXPECT_EQ(report->result(), QFDownloadResult::Failed);
        EXPECT_EQ(testimages::readFile(target), "good old file");
        EXPECT_EQ(folderEntries(dir_.path()), std::vector<std::string>{"F.MP4"});
        if (c.progressBytes != 0) {
            std::lock_guard<std::mutex> lock(report->mutex);
            ASSERT_FALSE(report->progress.empty());
            // The stalled row sends 50000 bytes and then goes quiet; those bytes were reported,
            // yet the request still ends as Failed once the idle limit passes.
            EXPECT_EQ(report->progress.back().first, c.progressBytes);
        }
    }
}

TEST_F(QFFileDownloaderTest, KeepingDownloadsLandOnFreeTargetsAndSpareAFileThatAppeared) {
    const std::string body = randomBytes(64 * 1024, 7);
    server_.setBody("/DCIM/100_0001.JPG", body);
    const struct {
        const char* name;
        bool fileAppears;  // made while the body is on its way, after the target was chosen
    } kCases[] = {{"free target", false}, {"a file appeared at the target", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string target = dir_ / "100_0001(2).JPG";
        // The previous round leaves a file here, and the target has to be free when the request
        // starts.
        std::filesystem::remove(target);
        auto report = std::make_shared<Report>();
        // The first report is posted from the transfer, before the file is put in place.
        auto appeared = std::make_shared<bool>(false);
        // The queue function doubles as a hook: it runs on the thread that posts a report, before
        // the task reaches the callback queue. Creating the file here places it between the choice
        // of the target and the final move. The flag stops later reports from writing it again.
        QFFileDownloader::CallbackQueue appearing = [c, target, appeared,
                                                     q = callbacks_](QFFileDownloader::Task task) {
            if (c.fileAppears && !*appeared) {
                *appeared = testimages::writeFile(target, "the user's own");
            }
            q->async(std::move(task));
        };
        downloader().downloadContentWithURLSaveToPathProgressCompletion(
            url("/DCIM/100_0001.JPG"), target, [](uint64_t, int64_t) {},
            [report](QFDownloadResult result) {
                std::lock_guard<std::mutex> lock(report->mutex);
                report->completions.push_back(result);
                report->changed.notify_all();
            },
            appearing, platform::AtomicFileWriter::Existing::Keep);
        ASSERT_TRUE(report->waitForCompletion());
        EXPECT_EQ(*appeared, c.fileAppears);
        // With Existing::Keep, a file that turned up in the meantime wins: the download fails, the
        // other file keeps its content and the downloaded bytes are dropped.
        EXPECT_EQ(report->result(),
                  c.fileAppears ? QFDownloadResult::Failed : QFDownloadResult::Success);
        EXPECT_EQ(testimages::readFile(target), c.fileAppears ? "the user's own" : body);
        EXPECT_EQ(folderEntries(dir_.path()), std::vector<std::string>{"100_0001(2).JPG"});
    }
}

TEST_F(QFFileDownloaderTest, RefusedTargetsSendNothing) {
    for (const std::string& target :
         {std::string(), dir_ / "", dir_ / "..", dir_ / ".", dir_ / "missing/F.MP4"}) {
        SCOPED_TRACE(target);
        auto report = download("/F.MP4", target);
        ASSERT_TRUE(report->waitForCompletion());
        EXPECT_EQ(report->result(), QFDownloadResult::Failed);
    }
    // A missing folder is found out when the answer arrives; the other targets send nothing.
    EXPECT_EQ(server_.requests(), std::vector<std::string>{"/F.MP4"});
}

TEST_F(QFFileDownloaderTest, MissingLengthReportsMinusOne) {
    FileServer::Response r;
    r.body = randomBytes(20000, 3);
    r.fault = FileServer::Fault::NoContentLength;
    server_.setResponse("/N.JPG", r);
    auto report = download("/N.JPG", dir_ / "N.JPG");
    ASSERT_TRUE(report->waitForCompletion());
    EXPECT_EQ(report->result(), QFDownloadResult::Success);
    EXPECT_EQ(testimages::readFile(dir_ / "N.JPG"), r.body);
    std::lock_guard<std::mutex> lock(report->mutex);
    ASSERT_FALSE(report->progress.empty());
    // Without a Content-Length header the total is -1 for unknown, while the received count still
    // reaches the full 20000.
    EXPECT_EQ(report->progress.back(), std::make_pair(uint64_t{20000}, int64_t{-1}));
}

TEST_F(QFFileDownloaderTest, CancelAtStartAndInTheMiddleKeepsTheOldFile) {
    FileServer::Response slow;
    slow.body = randomBytes(1024 * 1024, 4);
    // 1 MiB in 8 KiB chunks is 128 chunks; at 20 ms apart the transfer lasts about 2.5 s, which
    // leaves ample time to cancel in the middle.
    slow.chunkBytes = 8 * 1024;
    slow.chunkDelay = 20ms;
    server_.setResponse("/S.MP4", slow);
    const std::string target = dir_ / "S.MP4";
    ASSERT_TRUE(testimages::writeFile(target, "old"));

    auto atStart = download("/S.MP4", target);
    // Comes straight after the request, which may still be queued or may have just begun; both
    // have to end as Cancelled, not Failed.
    downloader().cancel();
    ASSERT_TRUE(atStart->waitForCompletion());
    EXPECT_EQ(atStart->result(), QFDownloadResult::Cancelled);

    auto middle = download("/S.MP4", target);
    // The first progress report proves that the body is arriving, so this cancel hits a running
    // transfer.
    ASSERT_TRUE(middle->waitForProgress());
    downloader().cancel();
    ASSERT_TRUE(middle->waitForCompletion());
    EXPECT_EQ(middle->result(), QFDownloadResult::Cancelled);
    EXPECT_EQ(testimages::readFile(target), "old");
    EXPECT_EQ(folderEntries(dir_.path()), std::vector<std::string>{"S.MP4"});
}

TEST_F(QFFileDownloaderTest, CancelAfterTheEndOrWhileIdleDoesNotCutTheNextRequest) {
    const std::string body = randomBytes(64 * 1024, 5);
    FileServer::Response r;
    r.body = body;
    r.chunkBytes = 16 * 1024;
    r.chunkDelay = 10ms;
    server_.setResponse("/E.JPG", r);

    auto first = download("/E.JPG", dir_ / "E1.JPG");
    ASSERT_TRUE(first->waitForCompletion());
    EXPECT_EQ(first->result(), QFDownloadResult::Success);
    // The first request has already reported, so these calls have nothing to stop. Neither may be
    // remembered and applied to the next request.
    downloader().cancel();
    downloader().cancel();

    // Four chunks 10 ms apart give a leftover cancel time to cut this transfer, so its success and
    // full content mean something.
    auto second = download("/E.JPG", dir_ / "E2.JPG");
    ASSERT_TRUE(second->waitForCompletion());
    EXPECT_EQ(second->result(), QFDownloadResult::Success);
    EXPECT_EQ(testimages::readFile(dir_ / "E2.JPG"), body);
}

TEST_F(QFFileDownloaderTest, RequestsRunOneAfterAnotherInOrder) {
    FileServer::Response r;
    r.body = randomBytes(64 * 1024, 6);
    r.chunkBytes = 8 * 1024;
    r.chunkDelay = 5ms;
    server_.setResponse("/A.MP4", r);
    server_.setResponse("/B.MP4", r);
    // The data handler runs inside the transfer: while A is read, B must not have been sent.
    std::atomic<bool> overlap{false};
    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::string> order;
    // Builds a completion handler that notes the name, with "!" added on failure. The order check
    // therefore covers the results too: a failed A would read "A!" and not match.
    auto complete = [&](const char* name) {
        return [&, name](QFDownloadResult result) {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(std::string(name) + (result == QFDownloadResult::Success ? "" : "!"));
            done.notify_all();
        };
    };
    for (const char* name : {"A", "B"}) {
        downloader().downloadContentWithURL_ResponseHandlerDataHandlerProgressCompletion(
            url(std::string("/") + name + ".MP4"), {},
            [&, name](const uint8_t*, size_t) {
                // The server should have seen one request while A's data arrives and two while B's
                // does. A count of 2 during A means that B was sent too early.
                if (server_.requests().size() != (name[0] == 'A' ? 1u : 2u)) {
                    overlap = true;
                }
                return true;
            },
            {}, complete(name), queue());
    }
    // The handlers refer to locals of this test, so it waits for both completions before those
    // locals go away.
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, 5s, [&] { return order.size() == 2; }));
    EXPECT_FALSE(overlap);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(server_.requests(), (std::vector<std::string>{"/A.MP4", "/B.MP4"}));
}

TEST_F(QFFileDownloaderTest, MemoryDownloads) {
    const std::string screennail = testimages::asString(testimages::makeJpeg(640, 320, 1, 2, 3));
    server_.setBody("/SCN/A.SCN", screennail);
    server_.setBody("/empty", "");
    // One byte over the memory limit, with its length announced in the header.
    server_.setBody("/huge", std::string(QFFileDownloader::kMaxMemoryBytes + 1, 'x'));
    FileServer::Response hugeStream;
    hugeStream.body = std::string(QFFileDownloader::kMaxMemoryBytes + 1, 'y');
    // The same size without a length header, so the excess can be noticed only by counting the
    // bytes as they arrive.
    hugeStream.fault = FileServer::Fault::NoContentLength;
    server_.setResponse("/huge-stream", hugeStream);
    FileServer::Response stall;
    stall.body = screennail;
    stall.fault = FileServer::Fault::Stall;
    stall.faultAfterBytes = 10;
    server_.setResponse("/stall", stall);

    const struct {
        const char* target;
        QFDownloadResult result;
        // With Success, null stands for an empty body; the data pointer itself must still be set.
        // With Failed, no data is delivered at all.
        const std::string* body;  // expected data, or none
    } kCases[] = {
        {"/SCN/A.SCN", QFDownloadResult::Success, &screennail},
        {"/empty", QFDownloadResult::Success, nullptr},
        {"/huge", QFDownloadResult::Failed, nullptr},
        {"/huge-stream", QFDownloadResult::Failed, nullptr},
        {"/stall", QFDownloadResult::Failed, nullptr},
        {"/missing", QFDownloadResult::Failed, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.target);
        auto report = fetch(url(c.target));
        ASSERT_TRUE(report->waitForCompletion());
        EXPECT_EQ(report->result(), c.result);
        std::lock_guard<std::mutex> lock(report->mutex);
        if (c.result != QFDownloadResult::Success) {
            EXPECT_EQ(report->data, nullptr);
        } else {
            ASSERT_NE(report->data, nullptr);
            EXPECT_EQ(testimages::asString(*report->data), c.body ? *c.body : std::string());
        }
    }
}

TEST_F(QFFileDownloaderTest, StalledDownloadsGiveUpAfterTheScaledIdleTime) {
    ASSERT_TRUE(kScratchSettings);
    // The documented limits (60 s, 5 s) at a sixtieth: a stall ends in about a second, and the
    // wait below would run out long before the unscaled minute.
    downloader().setTimeoutsForTesting(0ms, 0ms);
    auto& defaults = platform::UserDefaults::standard();
    // 60 s / 60 gives 1 s and 5 s / 60 gives about 83 ms.
    ASSERT_TRUE(defaults.set("CameraProtocolTimeScale", 1.0 / 60).ok());
    FileServer::Response stall;
    stall.body = randomBytes(20000, 9);
    stall.fault = FileServer::Fault::Stall;
    stall.faultAfterBytes = 5000;
    server_.setResponse("/STALL.MP4", stall);
    const std::string target = dir_ / "STALL.MP4";
    auto file = download("/STALL.MP4", target);
    // Requests run one after another, so this one stalls only after the file download has given
    // up; together they need about two seconds, well within the waits.
    auto memory = fetch(url("/STALL.MP4"));
    // Results are kept and the scale is put back before anything is asserted, because a failed
    // ASSERT leaves the test at once and would pass the shortened times on to later tests.
    const bool fileEnded = file->waitForCompletion(10s);
    const bool memoryEnded = memory->waitForCompletion(10s);
    ASSERT_TRUE(defaults.set("CameraProtocolTimeScale", 1.0).ok());
    ASSERT_TRUE(fileEnded);
    ASSERT_TRUE(memoryEnded);
    EXPECT_EQ(file->result(), QFDownloadResult::Failed);
    EXPECT_EQ(memory->result(), QFDownloadResult::Failed);
    // There was no file before, so the 5000 bytes that did arrive must not appear under the target
    // name.
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(QFFileDownloaderTest, CredentialsAreSentButNeverLogged) {
    // Has to exist before the request starts, so that lines written at its beginning are caught as
    // well.
    LogCapture log;
    auto u = QFURL::parse(server_.baseURL() + "/SCN/B.SCN?usr=knx&pwd=24681357&S2V5");
    ASSERT_TRUE(u);
    auto report = fetch(*u);
    ASSERT_TRUE(report->waitForCompletion());
    EXPECT_EQ(report->result(), QFDownloadResult::Failed);
    // The server must receive the query unchanged, including the last part, which has no value.
    EXPECT_EQ(server_.requests(), std::vector<std::string>{"/SCN/B.SCN?usr=knx&pwd=24681357&S2V5"});
    // The path has to be in the log; otherwise the password check below would also pass on an
    // empty log.
    EXPECT_NE(log.all().find("/SCN/B.SCN"), std::string::npos) << log.all();
    EXPECT_EQ(log.all().find("24681357"), std::string::npos) << log.all();
}

TEST_F(QFFileDownloaderTest, WithoutACallbackQueueReportsComeOnTheMainQueue) {
    server_.setBody("/SCN/C.SCN", "screennail");
    // A plain bool is enough, since the handler runs on this same thread while runFor works
    // through the main queue.
    bool done = false;
    std::string body;
    downloader().downloadContentWithURLProgressCompletion(
        url("/SCN/C.SCN"), {},
        [&](QFDownloadResult result, std::shared_ptr<const std::vector<uint8_t>> data) {
            EXPECT_TRUE(platform::MainQueue::isMainThread());
            EXPECT_EQ(result, QFDownloadResult::Success);
            body = data ? testimages::asString(*data) : "";
            done = true;
        });
    // The test is itself on the main thread, so a blocking wait would keep the callback from
    // running. It pumps the queue instead, for at most 250 x 20 ms = 5 s.
    for (int i = 0; i < 250 && !done; ++i) {
        platform::MainQueue::runFor(20ms);
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(body, "screennail");
}
