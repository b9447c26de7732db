// The source-file dialog over real generated files and a real player.

#include "workspace/InputDialog.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../kit/KitTestSupport.h"
#include "../platform/media/MediaTestSupport.h"
#include "fixtures/CameraClips.h"
#include "kit/FileChooser.h"
#include "kit/KitStrings.h"
#include "kit/MySystemUtil.h"
#include "media/AtomYoutube.h"
#include "media/MyAVPlayer.h"

namespace workspace {
namespace {

// Adds a four-byte user-data box ("EIS ", "ufdm") to a movie whose media data precede its movie
// box, so no chunk offset moves; false for any other layout.
bool addUserDataBox(const QString& path, const char type[4], uint32_t value) {
    // The file is read whole, patched in memory and written back over itself. The new box goes at
    // the end of the user-data box inside the movie box, so both enclosing sizes have to grow with
    // it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QByteArray data = file.readAll();
    file.close();
    auto be32 = [&](qsizetype at) {
        // Each byte passes through uint8_t before it is widened. A plain char of 0x80 or more
        // could be negative, and its sign bits would then spill over the higher bytes of the size.
        return (static_cast<uint32_t>(static_cast<uint8_t>(data[at])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(data[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(data[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<uint8_t>(data[at + 3]));
    };
    auto put32 = [&](qsizetype at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            data[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
        }
    };
    // Finds a child box by type between two offsets; -1 when absent.
    auto find = [&](qsizetype from, qsizetype end, const char* want) -> qsizetype {
        // A box size counts its own 8-byte header, so adding it steps to the next sibling. A size
        // below 8 would stall the walk or land inside the header, and one past the end cannot be
        // followed; both end the search with -1.
        while (from + 8 <= end) {
            const uint32_t size = be32(from);
            if (size < 8 || from + size > end) {
                return -1;
            }
            if (data.mid(from + 4, 4) == QByteArray(want, 4)) {
                return from;
            }
            from += size;
        }
        return -1;
    };
    const qsizetype moov = find(0, data.size(), "moov");
    const qsizetype mdat = find(0, data.size(), "mdat");
    // Chunk offsets are absolute file positions. With the media data first, the 12 bytes added
    // later in the file leave them valid; with the movie box first, each offset would have to be
    // rewritten.
    if (moov < 0 || mdat < 0 || mdat > moov) {
        return false;
    }
    // Children start 8 bytes into the movie box, after its size and type, and the search stops at
    // the end of that box.
    const qsizetype udta = find(moov + 8, moov + be32(moov), "udta");
    if (udta < 0) {
        return false;
    }
    // Twelve bytes: size, type and one 32-bit value. The zero fill means that only the lowest size
    // byte has to be set.
    QByteArray box(12, '\0');
    box[3] = 12;
    box.replace(4, 4, QByteArray(type, 4));
    for (int i = 0; i < 4; ++i) {
        box[8 + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    }
    // The insertion point is the old end of the user-data box, so it is taken before the size is
    // patched. For a box at 1000 with size 40 it is 1040; read after the patch it would be 1052.
    // Both patched headers lie before this point, so the insertion does not move them.
    const qsizetype at = udta + be32(udta);
    put32(udta, be32(udta) + 12);
    put32(moov, be32(moov) + 12);
    data.insert(at, box);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Each test gets a fresh fixture, so the scratch folder and the player start new. Dialogs are
// locals of the test bodies and are destroyed before the owner widget and the player they were
// given.
class InputDialogTest : public ::testing::Test {
protected:
    // Writes a six-frame camera movie. A failed write is recorded but does not stop the test, so
    // the path comes back either way. The panorama tests pass camera type 3 with a 2:1 picture.
    QString movie(const std::string& name, int width, int height, int cameraType = 1,
                  bool audio = false) {
        const std::string path = dir_.file(name);
        fixtures::ClipRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        recipe.frames = 6;
        recipe.cameraType = cameraType;
        recipe.audio = audio;
        EXPECT_TRUE(fixtures::writeCameraMovie(path, recipe).ok());
        return QString::fromStdString(path);
    }
    QString still(const std::string& name, int side) {
        const std::string path = dir_.file(name);
        fixtures::ClipRecipe recipe;
        recipe.width = side;
        recipe.height = side;
        EXPECT_TRUE(fixtures::writeCameraStill(path, recipe).ok());
        return QString::fromStdString(path);
    }
    // Uses the index-movie writer instead of the camera one. The dialog refuses the result with
    // code 3 even when it is square, which separates the camera check from the shape check.
    QString plainMovie(const std::string& name, int width, int height) {
        const std::string path = dir_.file(name);
        platform::media::testing::MovieRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        recipe.frames = 6;
        EXPECT_TRUE(platform::media::testing::writeIndexMovie(path, recipe).ok());
        return QString::fromStdString(path);
    }
    // A camera movie whose frames last 1001 ticks of 30000 (29.97 frames per second).
    QString ntscMovie(const std::string& name) {
        // Starts from the same size and camera type as the movies it is paired with and then
        // changes the sample duration in place, so the frame rate is what differs: 30000 / 1001 =
        // 29.97.
        const QString path = movie(name, 256, 256);
        media::AtomYoutube atoms;
        EXPECT_TRUE(atoms.modifySTTSTagDuration(path.toStdString(), 1001).ok());
        return path;
    }
    std::unique_ptr<InputDialog> open() {
        auto dialog = std::make_unique<InputDialog>(player_, QRect(100, 100, 800, 600), &owner_);
        dialog->showWindow();
        return dialog;
    }
    // Expected messages are looked up by key, so the tests do not depend on the wording or
    // language of the strings.
    QString key(const char* k) { return kit::KitStrings::localized(k); }

    platform::media::testing::ScratchDir dir_;
    QWidget owner_;
    std::shared_ptr<media::MyAVPlayer> player_ = std::make_shared<media::MyAVPlayer>();
};

// Each case goes into slot 0 beside a good movie in slot 1, so the state of OK depends on the case
// alone. One dialog serves all rows, so a refused file must also leave nothing behind for the next
// one.
TEST_F(InputDialogTest, ClassifiesRealFiles) {
    const QString folderMovie = QString::fromStdString(dir_.file("folder.mp4"));
    QDir().mkpath(folderMovie);
    const QString fifo = QString::fromStdString(dir_.file("pipe.mp4"));
    // Opening a pipe for reading blocks until a writer appears, and there is none here. The dialog
    // has to refuse it by file type before it tries to read it, or the test would hang.
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    const QString empty = QString::fromStdString(dir_.file("empty.mp4"));
    QFile(empty).open(QIODevice::WriteOnly);
    const QString good = movie("good.mp4", 256, 256);
    const QString truncated = QString::fromStdString(dir_.file("cut.mp4"));
    QFile::copy(good, truncated);
    QFile(truncated).resize(QFileInfo(good).size() / 3);
    // This copy and the .mov one hold the same bytes as the good movie, so only the name can cause
    // the refusal.
    const QString mixedCase = QString::fromStdString(dir_.file("mixed.Mp4"));
    QFile::copy(good, mixedCase);
    const QString wrong = QString::fromStdString(dir_.file("clip.mov"));
    QFile::copy(good, wrong);

    const struct {
        const char* name;
        QString path;
        bool usable;
        int err;  // -1: any refusal
    } kCases[] = {
        {"square camera movie", good, true, 1},
        {"non-camera square", plainMovie("plain.mp4", 256, 256), false, 3},
        {"non-camera 2:1", plainMovie("plain2.mp4", 256, 128), false, 3},
        {"4:3", movie("four.mp4", 256, 192), false, 4},
        {"missing", QString::fromStdString(dir_.file("none.mp4")), false, 2},
        {"a folder named x.mp4", folderMovie, false, 2},
        {"a pipe named x.mp4", fifo, false, 2},
        {"an empty file", empty, false, -1},
        {"a truncated file", truncated, false, -1},
        {"a mixed-case extension", mixedCase, false, -1},
        {"another extension", wrong, false, -1},
    };
    auto dialog = open();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        dialog->setURLDirectFileurl(0, c.path);
        dialog->setURLDirectFileurl(1, good);
        EXPECT_EQ(dialog->record(0).isUsable(), c.usable);
        // Rows with -1 check only that the file is refused; the code itself is left open.
        if (c.err >= 0) {
            EXPECT_EQ(dialog->record(0).err, c.err);
        }
        EXPECT_EQ(dialog->isOkEnabled(), c.usable);
    }
}

TEST_F(InputDialogTest, EisAndUnfoldZeroFromTheMoviesOwnBoxes) {
    const QString eis = movie("eis.mp4", 256, 256);
    const QString unfold = movie("unfold.mp4", 256, 256);
    if (!addUserDataBox(eis, "EIS ", 1) || !addUserDataBox(unfold, "ufdm", 0)) {
        GTEST_SKIP() << "the writer's layout puts the movie box first";
    }
    auto dialog = open();
    dialog->setURLDirectFileurl(0, eis);
    // Despite its name this is a camera movie from movie(), not plainMovie(), so slot 1 is usable
    // and the warning comes from slot 0 alone.
    dialog->setURLDirectFileurl(1, movie("plain.mp4", 256, 256));
    EXPECT_EQ(dialog->record(0).err, 8);
    EXPECT_TRUE(dialog->infoLine(0)->text().endsWith("EIS ON"));
    EXPECT_EQ(dialog->infoLine(0)->_color, QColor(Qt::yellow));
    // This warning follows one line break, while the other state messages checked here follow two.
    // Code 8 keeps the file usable; code 6 below blocks OK.
    EXPECT_EQ(dialog->stateMessage(), "\r\n" + key("IDS_ERR_STATE_EIS_ON_2"));
    EXPECT_EQ(dialog->stateIcon(), 2);
    EXPECT_TRUE(dialog->isOkEnabled());
    dialog->setURLDirectFileurl(1, unfold);
    EXPECT_EQ(dialog->record(1).err, 6);
    EXPECT_EQ(dialog->stateMessage(), "\r\n\r\n" + key("IDS_ERR_STATE_MODE"));
    EXPECT_FALSE(dialog->isOkEnabled());
}

// A stitched panorama is opened alone: it displaces the square movie from slot 0, leaves slot 1
// empty and disables its browse button. OK then opens a single file, so only player module 0 is
// released at the end.
TEST_F(InputDialogTest, APanoramaChosenForBMovesToAAndOkOpensItAlone) {
    auto dialog = open();
    const QString pano = movie("pano.mp4", 256, 128, 3);
    dialog->setURLDirectFileurl(0, movie("sq.mp4", 256, 256));
    dialog->setURLDirectFileurl(1, pano);
    EXPECT_EQ(dialog->getFileURL(0), pano);
    EXPECT_FALSE(dialog->getFileURL(1).has_value());
    EXPECT_TRUE(dialog->record(0).isStitched());
    EXPECT_FALSE(dialog->browseButton(1)->isEnabled());
    EXPECT_EQ(dialog->stateMessage(), "\r\n\r\n" + key("IDS_ERR_STATE_OK_STITCH"));
    EXPECT_EQ(dialog->infoLine(0)->text(), key("STR_Information") + " 256x128/Stitched");
    EXPECT_TRUE(dialog->isOkEnabled());
    dialog->dialogOk();
    EXPECT_EQ(player_->getFileCount(), 1);
    EXPECT_EQ(player_->getFileURL(0), pano.toStdString());
    player_->deallocPlayerModule(0);
}

TEST_F(InputDialogTest, AFileForBWhileAHoldsAPanoramaIsNotKept) {
    auto dialog = open();
    dialog->setURLDirectFileurl(0, movie("pano.mp4", 256, 128, 3));
    dialog->setURLFileurl(0, movie("drop.mp4", 256, 256));  // the slot choice picks B
    EXPECT_FALSE(dialog->getFileURL(1).has_value());
    // Swapping the panorama for a square movie shows that the dropped file was not held back: slot
    // 1 is still empty, so the message asks for a pair and OK stays off.
    dialog->setURLDirectFileurl(0, movie("square.mp4", 256, 256));
    EXPECT_EQ(dialog->stateMessage(), "\r\n\r\n" + key("IDS_ERR_STATE_NON"));
    EXPECT_EQ(dialog->stateIcon(), 3);
    EXPECT_FALSE(dialog->isOkEnabled());
}

// Each second file is acceptable by itself and differs from the first in one respect: medium, size
// or frame rate. The still has the same 256 side as the movie, so the medium is what gets
// reported. Icon 4 marks a mismatch, 1 a good pair and 3 a missing file.
TEST_F(InputDialogTest, PairsOfRealFiles) {
    auto dialog = open();
    const QString a = movie("a.mp4", 256, 256);
    const struct {
        const char* name;
        QString b;
        const char* key;
        int icon;
    } kCases[] = {
        {"a still beside a movie", still("b.jpg", 256), "IDS_ERR_MEDIA_MISMATCH", 4},
        {"sizes differ", movie("small.mp4", 128, 128), "IDS_ERR_STATE_SIZE", 4},
        {"29.97 and 30 frames per second", ntscMovie("ntsc.mp4"), "IDS_ERR_STATE_FPS", 4},
        {"OK", movie("b.mp4", 256, 256), "IDS_ERR_STATE_OK", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        dialog->setURLDirectFileurl(0, a);
        dialog->setURLDirectFileurl(1, c.b);
        EXPECT_EQ(dialog->stateMessage(), "\r\n\r\n" + key(c.key));
        EXPECT_EQ(dialog->stateIcon(), c.icon);
    }
    dialog->setURLDirectFileurl(1, std::nullopt);
    EXPECT_EQ(dialog->stateMessage(), "\r\n\r\n" + key("IDS_ERR_STATE_NON"));
    EXPECT_EQ(dialog->stateIcon(), 3);
}

// setURLFileurl picks the slot itself: slot 0 is passed each time, yet the second file lands in
// slot 1. With both slots full, a third file takes slot 0 and empties slot 1.
TEST_F(InputDialogTest, ThirdFileEmptiesBothAndARefusedAIsReplaced) {
    auto dialog = open();
    const QString a = movie("a.mp4", 256, 256);
    const QString b = movie("b.mp4", 256, 256);
    const QString c = movie("c.mp4", 256, 256);
    dialog->setURLFileurl(0, a);
    dialog->setURLFileurl(0, b);
    EXPECT_EQ(dialog->getFileURL(1), b);
    dialog->setURLFileurl(0, c);
    EXPECT_EQ(dialog->getFileURL(0), c);
    EXPECT_FALSE(dialog->getFileURL(1).has_value());
    EXPECT_EQ(dialog->infoLine(1)->text(), key("STR_Information"));

    // With a refused 4:3 movie in slot 0 and slot 1 empty, the next file replaces the refused one
    // instead of filling the free slot.
    dialog->setURLDirectFileurl(0, movie("four.mp4", 256, 192));
    dialog->setURLDirectFileurl(1, std::nullopt);
    dialog->setURLFileurl(0, a);
    EXPECT_EQ(dialog->getFileURL(0), a);
    EXPECT_FALSE(dialog->getFileURL(1).has_value());
}

TEST_F(InputDialogTest, AMountChangeClassifiesBothSlotsAgain) {
    auto dialog = open();
    const QString a = movie("a.mp4", 256, 256);
    const QString b = movie("b.mp4", 256, 256);
    dialog->setURLDirectFileurl(0, a);
    dialog->setURLDirectFileurl(1, b);
    ASSERT_TRUE(dialog->isOkEnabled());
    // Renaming changes the disk behind the dialog's back, and the signal is then emitted by hand.
    // The checks follow without any wait, so both slots must be classified again within the emit.
    // The path has to survive the refusal, since the file is usable again later without being
    // chosen anew.
    ASSERT_TRUE(QFile::rename(b, b + ".away"));
    emit dialog->mountWatcher()->mountsChanged();
    EXPECT_EQ(dialog->record(1).err, 2);
    EXPECT_FALSE(dialog->isOkEnabled());
    ASSERT_TRUE(QFile::rename(b + ".away", b));
    emit dialog->mountWatcher()->mountsChanged();
    EXPECT_EQ(dialog->record(1).err, 1);
    EXPECT_TRUE(dialog->isOkEnabled());
}

TEST_F(InputDialogTest, AVolumeUnmountedAndMountedAgainInAMountNamespace) {
    // A mount namespace of the test's own, where it may make one; the host's mounts stay as they
    // are (the namespace's propagation is private).
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << "no mount namespace here; the watcher's signal is driven in the test above";
    }
    const QString volume = QString::fromStdString(dir_.file("volume"));
    QDir().mkpath(volume);
    const QString a = movie("a.mp4", 256, 256);
    const QString b = movie("b.mp4", 256, 256);
    // A new tmpfs starts empty and loses its contents when unmounted, so the movie is copied in
    // after each mount from an original kept outside the volume.
    auto mountWithB = [&] {
        ASSERT_EQ(::mount("tmpfs", volume.toUtf8().constData(), "tmpfs", 0, "size=8m"), 0);
        ASSERT_TRUE(QFile::copy(b, volume + "/b.mp4"));
    };
    mountWithB();
    auto dialog = open();
    // Without a working watcher the waits below could only time out, so this is checked first.
    ASSERT_TRUE(dialog->mountWatcher()->isWatching());
    dialog->setURLDirectFileurl(0, a);
    dialog->setURLDirectFileurl(1, volume + "/b.mp4");
    ASSERT_EQ(dialog->record(1).err, 1);
    // A plain unmount fails while a file on the volume is open, so this also requires that the
    // dialog keeps none open after classifying.
    ASSERT_EQ(::umount2(volume.toUtf8().constData(), 0), 0);
    // Here the change is noticed by the real watcher, so the test has to wait for it. With the
    // volume gone the path leads into the bare mount folder, where the movie is missing: code 2.
    EXPECT_TRUE(kittest::waitUntil([&] { return dialog->record(1).err == 2; }, 5000));
    EXPECT_FALSE(dialog->isOkEnabled());
    mountWithB();
    EXPECT_TRUE(kittest::waitUntil([&] { return dialog->record(1).err == 1; }, 5000));
    EXPECT_TRUE(dialog->isOkEnabled());
    ::umount2(volume.toUtf8().constData(), MNT_DETACH);
}

// A setting of 99 becomes 1 on OK, while 0 and 2 are kept. The player is shared by all rounds, so
// from the second one on OK runs with both files already open, and the count must stay at 2.
TEST_F(InputDialogTest, OkOpensBothAndChoosesTheAudioOnlyWhenUnchosen) {
    const struct {
        uint32_t before;
        uint32_t after;
    } kCases[] = {{99, 1}, {0, 0}, {2, 2}};
    const QString a = movie("a.mp4", 256, 256);
    const QString b = movie("b.mp4", 256, 256);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.before);
        player_->setOutputAudio(c.before);
        auto dialog = open();
        dialog->setURLDirectFileurl(0, a);
        dialog->setURLDirectFileurl(1, b);
        dialog->dialogOk();
        EXPECT_EQ(player_->getFileCount(), 2);
        EXPECT_EQ(player_->getFileURL(1), b.toStdString());
        EXPECT_EQ(player_->getOutputAudio(), c.after);
    }
    // A later dialog starts from the player's files.
    auto again = open();
    // Nothing was set on this dialog; both slots were filled from the files the player holds.
    EXPECT_EQ(again->getFileURL(0), a);
    EXPECT_EQ(again->getFileURL(1), b);
    EXPECT_TRUE(again->isOkEnabled());
    player_->deallocPlayerModule(0);
    player_->deallocPlayerModule(1);
}

TEST_F(InputDialogTest, BrowseTakesTheChosenFileAndACancelChangesNothing) {
    auto dialog = open();
    const QString a = movie("a.mp4", 256, 256);
    QStringList answer{a};
    // The script captures the answer by reference, so clearing the list turns the next request
    // into a cancel. The script is static state that outlives the test, so it is reset at the end,
    // before the captured list goes away.
    kit::FileChooser::setScriptForTesting([&](const kit::FileChooser::Request&) { return answer; });
    dialog->openDialog(1);
    EXPECT_EQ(dialog->getFileURL(1), a);
    answer.clear();
    dialog->openDialog(1);
    EXPECT_EQ(dialog->getFileURL(1), a);
    kit::FileChooser::setScriptForTesting({});
}

// Both sides of the limit are tried with the same pair: 5 GiB (5 << 30 bytes) warns and 6 GiB does
// not. The warning shares icon 3 with an incomplete pair, but here OK stays enabled.
TEST_F(InputDialogTest, TheMemoryWarningKeepsOkEnabled) {
    const QString a = movie("big-a.mp4", 2880, 2880);
    const QString b = movie("big-b.mp4", 2880, 2880);
    const struct {
        uint64_t memoryBytes;
        bool warned;
    } kCases[] = {{uint64_t{5} << 30, true}, {uint64_t{6} << 30, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.memoryBytes);
        kit::MySystemUtil::setMachineMemorySourceForTesting([&] { return c.memoryBytes; });
        auto dialog = open();
        dialog->setURLDirectFileurl(0, a);
        dialog->setURLDirectFileurl(1, b);
        EXPECT_TRUE(dialog->isOkEnabled());
        EXPECT_EQ(dialog->stateIcon(), c.warned ? 3 : 1);
        EXPECT_EQ(
            dialog->stateMessage(),
            "\r\n\r\n" + key(c.warned ? "STR_HighSierra_Memory_Limitation" : "IDS_ERR_STATE_OK"));
    }
    // The memory source is static and refers to the local case table, so it is removed before the
    // test returns.
    kit::MySystemUtil::setMachineMemorySourceForTesting({});
}

}  // namespace
}  // namespace workspace
