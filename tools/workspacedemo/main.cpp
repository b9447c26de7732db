// workspacedemo: the Stitch page's source pane, File menu, source-file dialog, calibration
// dialog, sync pane and preview pane (with its full-screen overlay) over a player of its own and
// movies it makes in a scratch folder.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "fixtures/CameraClips.h"
#include "kit/MainQueueQtExecutor.h"
#include "kit/ScreenGeometry.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/PixelBuffer.h"
#include "viewer/StitchView.h"
#include "workspace/CalibDialog.h"
#include "workspace/InputDialog.h"
#include "workspace/StitchMenuWindow.h"
#include "workspace/StitchPreviewWindow.h"
#include "workspace/StitchSourceWindow.h"
#include "workspace/StitchSyncWindow.h"

namespace {

using namespace workspace;

// A frame as the player delivers it: a diagonal colour ramp.
platform::PixelBufferRef rampFrame(int side, int hue) {
    auto buffer = platform::PixelBuffer::create(side, side);
    // The rows are written while this lock is held, and it is released when the function returns.
    platform::PixelBuffer::ScopedLock lock(buffer);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(lock.row(y));
        for (int x = 0; x < side; ++x) {
            // Brightness grows along the diagonal from 80. For side 320 the far corner has x + y =
            // 638, and 638 * 170 / 640 is 169 in whole numbers, giving 249, which stays within the
            // 255 limit of QColor.
            const QColor c = QColor::fromHsv(hue, 200, 80 + (x + y) * 170 / (2 * side));
            row[x] = c.rgba();
        }
    }
    return buffer;
}

// The path comes back even if writing fails. The failure is reported on stderr only, so callers
// that need to know must check for themselves, as the lens and panorama movies in main do by
// calling the writer directly.
QString makeMovie(const QTemporaryDir& dir, const char* name, int side, int frames = 6) {
    const QString path = dir.path() + "/" + name;
    fixtures::ClipRecipe recipe;
    recipe.width = side;
    recipe.height = side;
    recipe.frames = frames;
    if (!fixtures::writeCameraMovie(path.toStdString(), recipe).ok()) {
        std::fprintf(stderr, "workspacedemo: cannot write %s\n", name);
    }
    return path;
}

void deliver(int slot, int hue) {
    // Posted with no sender, so a picture can be delivered without any file being open in the
    // player.
    platform::NotificationCenter::defaultCenter().post(
        media::MSG_MyAVPlayerImage, nullptr,
        platform::Dictionary{
            {media::key::kNo, slot},
            {media::key::kImage, platform::Value::fromObject(rampFrame(320, hue))}});
}

// The first frame of each open slot in the preview's 360 view, as the player's delivery does.
void showFirstFrames(media::MyAVPlayer& player, StitchPreviewWindow& preview) {
    for (int slot = 0; slot < 2; ++slot) {
        // A slot that yields no frame is skipped, so the same call serves two lens movies and a
        // single panorama.
        if (platform::PixelBufferRef frame = player.getImageTime(slot, 0.0)) {
            preview.view_stitch->SetPixelFrameTimeNo(frame, platform::media::MediaTime{0, 30000},
                                                     slot);
        }
    }
    preview.view_stitch->update();
}

// Being shown again is taken as the sign that a file has opened, so the caller must hide the view
// before opening. Events are pumped meanwhile, for at most about 10 seconds, and false means the
// view was still hidden then.
bool waitForOpen(const StitchPreviewWindow& preview) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000 && preview.view_stitch->isHidden()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return !preview.view_stitch->isHidden();
}

bool save(QWidget* w, const QString& folder, const char* name) {
    w->show();
    // Several event passes let the layout and repaints that follow show(), including work queued
    // by earlier events, happen before the picture is taken. The folder must already exist, since
    // saving does not create it.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    return w->grab().save(folder + "/" + name);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kit::MainQueueQtExecutor::bind();
    QString grabFolder;
    // Stopping one short of the end means a value always follows the option. A trailing "--grab"
    // is ignored, and of several the last one wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString(argv[i]) == "--grab") {
            grabFolder = argv[i + 1];
        }
    }
    // Declared before the player and the window, so the folder with its movies is removed after
    // those locals have been destroyed.
    QTemporaryDir scratch;
    auto player = std::make_shared<media::MyAVPlayer>();
    QWidget window;
    window.setWindowTitle("ZELMAR Sphere Studio — Stitch page parts");
    // The three panes tile this area: the source pane takes x 0 to 200, the preview x 200 to 1000
    // down to y 640, and the sync pane the strip below it from y 640 to 774.
    window.resize(1000, 780);

    auto* source = StitchSourceWindow::create(&window);
    source->setPlayer(player);
    source->setGeometry(0, 0, 200, 600);
    source->layoutNow();
    deliver(0, 200);
    deliver(1, 30);

    auto* preview = StitchPreviewWindow::create(&window);
    preview->setPlayer(player);
    preview->setGeometry(200, 0, 800, 640);
    preview->changeLayout();

    auto* sync = StitchSyncWindow::create(&window);
    sync->setPlayer(player);
    sync->setGeometry(200, 640, 800, 134);
    sync->changeLayout();

    // These three live on the stack and are declared after the window, so they are destroyed
    // before the parent they were given.
    StitchMenuWindow menu(&window);
    InputDialog input(player, QRect(100, 50, 800, 600), &window);
    CalibDialog calib(player, QRect(500, 100, 800, 600), &window);
    window.show();

    if (!grabFolder.isEmpty()) {
        // Collects the outcome of the pictures. Each save is called before "&& ok", so the
        // remaining pictures are still made after a failure.
        bool ok = save(source, grabFolder, "source-pane.png");
        menu.setPositionScreen(QPointF(300, 700), kit::yUpScreenFrame(kit::primaryScreenQt()));
        ok = save(menu.panel(), grabFolder, "file-menu.png") && ok;
        const QString a = makeMovie(scratch, "A.mp4", 256);
        const QString b = makeMovie(scratch, "B.mp4", 256);
        const QString small = makeMovie(scratch, "small.mp4", 128);
        input.showWindow();
        const struct {
            const char* file;
            std::optional<QString> slotB;
        } kStates[] = {
            {"input-ok.png", b}, {"input-one-file.png", std::nullopt}, {"input-size.png", small}};
        // File A stays at 256 x 256 while the second slot changes: an equal 256 movie, then
        // nothing, then a 128 movie whose size does not match.
        for (const auto& s : kStates) {
            input.setURLDirectFileurl(0, a);
            input.setURLDirectFileurl(1, s.slotB);
            ok = save(input.panel(), grabFolder, s.file) && ok;
        }
        // No movie of this name is ever written to the scratch folder, which gives the dialog a
        // path without a file.
        input.setURLDirectFileurl(1, scratch.path() + "/missing.mp4");
        ok = save(input.panel(), grabFolder, "input-missing.png") && ok;
        calib.showWindow();
        ok = save(calib.panel(), grabFolder, "calibration.png") && ok;
        player->openFileIndex(makeMovie(scratch, "long-A.mp4", 256, 90).toStdString(), 0);
        player->openFileIndex(makeMovie(scratch, "long-B.mp4", 256, 90).toStdString(), 1);
        QElapsedTimer waited;
        waited.start();
        // The thumbnails are waited for by pumping events, until the second grid has cells and
        // neither grid is updating. After 10 seconds the picture is taken as it stands.
        while (waited.elapsed() < 10000 && (sync->view_frame2->gridView()->cells().empty() ||
                                            sync->view_frame1->gridView()->isUpdating() ||
                                            sync->view_frame2->gridView()->isUpdating())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ok = save(sync, grabFolder, "sync-pane.png") && ok;
        // Position-coded lenses show where the stitch puts each part of them.
        fixtures::ClipRecipe lens;
        lens.frames = 30;
        lens.picture = fixtures::Picture::Position;
        for (int slot = 0; slot < 2; ++slot) {
            const std::string path =
                (scratch.path() + QString("/lens%1.mp4").arg(slot)).toStdString();
            ok = fixtures::writeCameraMovie(path, lens).ok() && ok;
            // Hidden anew for each slot; otherwise the view left visible by the first open would
            // end the wait for the second at once.
            preview->view_stitch->hide();
            player->openFileIndex(path, slot);
            ok = waitForOpen(*preview) && ok;
        }
        // Playback is never started here, so the first frames are put into the view by hand.
        showFirstFrames(*player, *preview);
        ok = save(preview, grabFolder, "preview-two-lenses.png") && ok;
        window.resize(1920, 1080);
        preview->setGeometry(0, 0, 1920, 1080);
        // The enlarged preview now covers the area of its sibling panes and has to be raised above
        // them. The full-screen flag is set before the layout runs, so the layout can take account
        // of it.
        preview->raise();
        preview->setFullscreen(true);
        preview->changeLayout();
        ok = save(preview, grabFolder, "preview-overlay.png") && ok;
        preview->setFullscreen(false);
        preview->setGeometry(200, 0, 800, 640);
        // Slot 1 still holds a lens movie and is given up first, leaving the panorama in slot 0 as
        // the one source.
        player->deallocPlayerModule(1);
        fixtures::ClipRecipe panorama;
        // Twice as wide as high, the usual shape of a full 360 by 180 degree panorama.
        panorama.width = 512;
        panorama.height = 256;
        panorama.frames = 30;
        panorama.picture = fixtures::Picture::Position;
        const std::string panoramaPath = (scratch.path() + "/panorama.mp4").toStdString();
        ok = fixtures::writeCameraMovie(panoramaPath, panorama).ok() && ok;
        preview->view_stitch->hide();
        player->openFileIndex(panoramaPath, 0);
        ok = waitForOpen(*preview) && ok;
        preview->changeLayout();
        showFirstFrames(*player, *preview);
        ok = save(preview, grabFolder, "preview-panorama.png") && ok;
        // This branch returns without entering app.exec, so it needs its own unbind to match the
        // bind at the start.
        kit::MainQueueQtExecutor::unbind();
        return ok ? 0 : 1;
    }
    menu.setPositionScreen(QPointF(300, 700), kit::yUpScreenFrame(kit::primaryScreenQt()));
    calib.showWindow();
    // Queued so that the dialog starts from inside the event loop below rather than before it. The
    // captured dialog outlives the loop, as it is a local of main.
    QTimer::singleShot(0, &window, [&input] { input.runModal(); });
    const int result = app.exec();
    kit::MainQueueQtExecutor::unbind();
    return result;
}
