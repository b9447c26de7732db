// Local loads of the grid over folders made here: order, the hidden oldest file, overtaken
// loads, a file gone between listing and its step, the adding of one file, and the thumbnail cut.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "GridTestSupport.h"
#include "browser/MyImageGrid.h"

using gridtest::Host;
using gridtest::ScratchFolder;
using gridtest::waitFor;

namespace {

// Holds the listing worker at one step until released.
class Gate {
public:
    // Called on the worker. It announces its arrival before it blocks, so the test can tell that
    // the step is really held. The predicate covers spurious wake-ups and also a gate opened
    // earlier, in which case the call returns at once.
    void wait() {
        std::unique_lock lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    // Never blocks for the gate, so it suits polling from the test's thread.
    bool reached() {
        std::lock_guard lock(mutex_);
        return reached_;
    }
    // Opening is permanent: nothing sets the flag back, and later waits pass straight through.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Both flags are read and written under mutex_, since the worker and the test's thread share
    // them.
    bool reached_ = false;
    bool open_ = false;
};

platform::PixelBufferRef quarters(int width, int height) {
    // Left half red, right half blue, top rows green-tinted so position shows.
    auto image = platform::PixelBuffer::create(width, height);
    platform::PixelBuffer::ScopedLock lock(image);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = lock.row(y);
        for (int x = 0; x < width; ++x) {
            // The bytes of a pixel run blue, green, red, alpha. Green holds the row number, so a
            // cut can be traced back to its source row; the cast would wrap from row 256 on, well
            // above the heights used here.
            row[4 * x] = x < width / 2 ? 0 : 255;
            row[4 * x + 1] = static_cast<uint8_t>(y);
            row[4 * x + 2] = x < width / 2 ? 255 : 0;
            row[4 * x + 3] = 255;
        }
    }
    return image;
}

}  // namespace

TEST(MyImageGridLoad, OldestFirstIncludingDcimAndOddNames) {
    ScratchFolder folder;
    // The last argument acts as an age, larger meaning older: 30, 20 and 10 give the order A, C, B
    // whatever the names or subfolders are.
    folder.add("DCIM/B.JPG", 64, 32, false, 10);
    folder.add("DCIM/100CAMERA/A.MP4", 64, 32, true, 30);
    // The bytes ff fe are not valid UTF-8, so the name has to travel from the listing to the cell
    // byte for byte, without a lossy text conversion.
    folder.add("DCIM/C\xff\xfe.JPG", 64, 48, false, 20);
    folder.add("DCIM/notes.JPG.txt", 8, 8, false, 5);  // not a picture: not listed
    Host host;
    // The filter is set before the load, so the oldest file is already hidden when its cell is
    // made.
    host.grid->setExpect(2, 0);  // photos: the oldest file, a movie, is hidden
    ASSERT_TRUE(host.load(folder.fileURL("DCIM")));
    EXPECT_EQ(host.names(), (std::vector<std::string>{"A.MP4", "C\xff\xfe.JPG", "B.JPG"}));
    // Three cells exist but two are shown; the count and the notice follow the shown ones.
    EXPECT_EQ(host.grid->numberOfFiles(), 2);
    EXPECT_EQ(host.recorder.counts.back(), 2u);
    EXPECT_EQ(host.grid->selectedCell(), host.grid->cells()[0]) << "the hidden oldest is current";
    // The index counts among the shown cells, so a hidden current cell has none, even though
    // selectedCell() returns it.
    EXPECT_EQ(host.grid->selectedFileIndex(), MyImageGrid::kNotFound);
    for (const MyImageItem* cell : host.grid->cells()) {
        ASSERT_NE(cell->info()->image(), nullptr) << "decoded before the cell was made";
        // A 64 x 32 source grows by 4.375 to exactly 280 x 140. The 64 x 48 one would need 210
        // rows at full width, so the height limit decides and it ends at 140 as well.
        EXPECT_EQ(cell->info()->image()->height(), 140) << "fitted into 280 x 140";
    }
}

TEST(MyImageGridLoad, EmptyFolderSendsCountAndCompletion) {
    ScratchFolder folder;
    Host host;
    ASSERT_TRUE(host.load(folder));
    EXPECT_EQ(host.recorder.counts, std::vector<uint64_t>{0});
    EXPECT_EQ(host.recorder.completions, 1);
    EXPECT_EQ(host.grid->selectedCell(), nullptr);
    // One empty row still takes 87 for a cell and 10 above and below it.
    EXPECT_EQ(host.grid->height(), 107);
}

TEST(MyImageGridLoad, OvertakenLoadShowsNoCell) {
    ScratchFolder first, second;
    for (int i = 0; i < 4; ++i) {
        first.add("F" + std::to_string(i) + ".JPG", 64, 32, false, 10 - i);
    }
    second.add("S.JPG", 64, 32, false, 1);
    Host host;
    Gate gate;
    // Held at step 1, the first load has already gone through step 0, so work of its own may be on
    // the way to the main queue when the second load begins.
    host.grid->setListingStepHookForTesting([&](size_t step) {
        if (step == 1) {
            gate.wait();
        }
    });
    host.grid->loadContentsOfURL(first.url(), 0);
    ASSERT_TRUE(waitFor([&] { return gate.reached(); }));
    // Taken away while the worker is still held, so that the second load starts without a hook.
    host.grid->setListingStepHookForTesting({});
    // Requested before the gate opens. In the other order the first load could finish first and
    // nothing would be overtaken.
    host.grid->loadContentsOfURL(second.url(), 1);
    gate.open();
    // An overtaken load still reports its completion, so a caller waiting for it is not left
    // hanging, but it sends no count.
    ASSERT_TRUE(waitFor([&] { return host.recorder.completions == 2; })) << "both complete";
    host.settle();
    EXPECT_EQ(host.names(), std::vector<std::string>{"S.JPG"});
    EXPECT_EQ(host.recorder.counts, std::vector<uint64_t>{1}) << "only the current load counts";
}

TEST(MyImageGridLoad, TenLoadsInARowLeaveTheLastOnly) {
    ScratchFolder a, b;
    a.add("A.JPG", 64, 32, false, 2);
    b.add("B.JPG", 64, 32, false, 1);
    Host host;
    for (int i = 0; i < 10; ++i) {
        // Even turns load a, odd ones b. The last turn is 9, which leaves folder b with ID 9 % 8 =
        // 1.
        host.grid->loadContentsOfURL(i % 2 == 0 ? a.url() : b.url(), i % 8);
    }
    ASSERT_TRUE(waitFor([&] { return host.recorder.completions == 10; }));
    host.settle();
    EXPECT_EQ(host.names(), std::vector<std::string>{"B.JPG"});
    // The generation goes up by one for each load, the overtaken ones included.
    EXPECT_EQ(host.grid->generation(), 10u);
    EXPECT_EQ(host.grid->currentID(), 1);
}

TEST(MyImageGridLoad, FileGoneBetweenListingAndStep) {
    ScratchFolder folder;
    folder.add("A.JPG", 64, 32, false, 3);
    folder.add("B.JPG", 64, 32, false, 2);
    folder.add("C.JPG", 64, 32, false, 1);
    Host host;
    // Step 0 comes after the folder was listed, so B is in the list but gone from the disk once
    // its own step is reached.
    host.grid->setListingStepHookForTesting([&](size_t step) {
        if (step == 0) {
            std::filesystem::remove(folder.path() + "/B.JPG");
        }
    });
    ASSERT_TRUE(host.load(folder));
    // Just the two ends are checked; whether the vanished file still gets a cell is left open. The
    // load must complete and keep its neighbours in order.
    const std::vector<std::string> names = host.names();
    EXPECT_EQ(names.front(), "A.JPG");
    EXPECT_EQ(names.back(), "C.JPG");
}

TEST(MyImageGridLoad, AddThumbnailReplacesTheCellAtTheEnd) {
    ScratchFolder folder;
    folder.add("A.JPG", 64, 32, false, 3);
    folder.add("B.JPG", 64, 32, false, 2);
    folder.add("C.JPG", 64, 32, false, 1);
    Host host;
    ASSERT_TRUE(host.load(folder));
    // A already has a cell, at the front. Adding it again moves it to the end instead of making a
    // second one: A, B, C becomes B, C, A.
    host.grid->addThumbnail(folder.fileURL("A.JPG"));
    // The file has to exist before it is announced, as the missing one further down shows.
    folder.add("D.MP4", 64, 32, true, 0);
    host.grid->addThumbnail(folder.fileURL("D.MP4"));
    host.grid->addThumbnail(folder.fileURL("missing.JPG"));
    // A folder with a picture's name exists on disk but must not become a cell.
    std::filesystem::create_directories(folder.path() + "/E.JPG");
    host.grid->addThumbnail(folder.fileURL("E.JPG"));
    ASSERT_TRUE(waitFor([&] { return host.grid->cells().size() == 4; }));
    host.settle();
    EXPECT_EQ(host.names(), (std::vector<std::string>{"B.JPG", "C.JPG", "A.JPG", "D.MP4"}));
    // Position 3 is the fourth column of the first row: 5 + 3 * 145 = 440 across, 10 down.
    EXPECT_EQ(host.grid->extractCells()[3]->geometry(), QRect(440, 10, 140, 87));
    // A file announced before another load started is not added to it.
    host.grid->addThumbnail(folder.fileURL("B.JPG"));
    host.grid->loadContentsOfURL(folder.url(), 1);
    ASSERT_TRUE(waitFor([&] { return host.recorder.completions == 2; }));
    host.settle();
    // The four are A, B, C and D; the folder E.JPG is not listed either.
    EXPECT_EQ(host.grid->cells().size(), 4u);
}

TEST(MyImageGridLoad, AddThumbnailTakesAPathOrAFileURLOfTheSameCell) {
    ScratchFolder folder;
    folder.add("A.JPG", 64, 32, false, 2);
    Host host;
    ASSERT_TRUE(host.load(folder));
    // Spaces and the percent sign are written differently in a path and in a file URL, so this
    // name shows whether both spellings lead to the same cell.
    const std::string name = "New Still (1)%.JPG";
    folder.add(name, 64, 32, false, 0);
    host.grid->addThumbnail(folder.path() + "/" + name);
    ASSERT_TRUE(waitFor([&] { return host.grid->cells().size() == 2; }));
    // The same file as a file URL replaces the cell made from its path; other forms add nothing.
    host.grid->addThumbnail(folder.fileURL(name));
    host.grid->addThumbnail(name);
    host.grid->addThumbnail("http://127.0.0.1/" + name);
    // The percent signs are not followed by two hexadecimal digits, so this is no valid encoding
    // of a path.
    host.grid->addThumbnail("file:///" + name + "%");
    ASSERT_TRUE(waitFor([&] { return host.grid->cells().size() == 2; }));
    host.settle();
    ASSERT_EQ(host.names(), (std::vector<std::string>{"A.JPG", name}));
    EXPECT_EQ(host.grid->cells().back()->getURL(), folder.fileURL(name));
    EXPECT_NE(host.grid->cells().back()->info()->image(), nullptr);
}

TEST(MyImageGridLoad, CropTakesTheMiddle) {
    // The cut keeps 80 of 120 rows and drops (120 - 80) / 2 = 20 at the top and as many at the
    // bottom, so its last row, 79, is source row 99.
    const platform::PixelBufferRef cut = MyImageGrid::cropImage(quarters(160, 120));
    ASSERT_EQ(cut->width(), 160);
    ASSERT_EQ(cut->height(), 80);
    platform::PixelBuffer::ScopedLock lock(cut);
    EXPECT_EQ(lock.row(0)[1], 20) << "row 0 of the cut is source row 20";
    EXPECT_EQ(lock.row(79)[1], 99);
    EXPECT_EQ(lock.row(0)[2], 255) << "left half red";
    EXPECT_EQ(lock.row(0)[4 * 159], 255) << "right half blue";
    // A smaller source: the rest stays clear.
    const platform::PixelBufferRef small = MyImageGrid::cropImage(quarters(80, 40));
    platform::PixelBuffer::ScopedLock s(small);
    EXPECT_EQ(s.row(0)[3], 0);
    EXPECT_EQ(s.row(40)[4 * 80 + 3], 255) << "the source sits in the middle";
    // Even without a source the result is a real picture and not null, so callers can lock and
    // draw it.
    const platform::PixelBufferRef none = MyImageGrid::cropImage(nullptr);
    platform::PixelBuffer::ScopedLock n(none);
    EXPECT_EQ(n.row(40)[4 * 80 + 3], 0) << "no source: an empty 160 x 80 picture";
}
