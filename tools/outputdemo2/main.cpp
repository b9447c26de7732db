// Opens every form of the output and share dialogs over generated camera clips, without
// accounts, so each shows what it shows a new user, and beside them the single output dialog,
// the account settings dialog (with the accounts stored for this user) and the target-tracking
// panel. The dialogs are shown side by side (not modally); "--grab <file.png>" saves them in one
// picture and exits.

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/CameraClips.h"
#include "kit/MainQueueQtExecutor.h"
#include "kit/MySystemUtil.h"
#include "media/MyAVPlayer.h"
#include "output/ExportOutputDialog.h"
#include "output/ShareDialog.h"
#include "output/SimpleOutputDialog.h"
#include "output/SingleOutputDialog.h"
#include "output/StitchOutputDialog.h"
#include "output/sns/DialogSNS.h"
#include "viewer/TargetTrackDialog.h"

namespace {

// Writes a two-frame clip of the given size into the directory and returns a player opened on it,
// or null when the clip could not be written. The directory deletes its files when it is
// destroyed, so it has to outlive the player.
std::unique_ptr<media::MyAVPlayer> playerFor(const QTemporaryDir& dir, const char* name, int width,
                                             int height) {
    const std::string path = dir.filePath(name).toStdString();
    fixtures::ClipRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.frames = 2;
    if (!fixtures::writeCameraMovie(path, recipe).ok()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return nullptr;
    }
    auto player = std::make_unique<media::MyAVPlayer>();
    player->openFileIndex(path, 0);
    player->setDefaultURL(dir.path().toStdString());
    player->setOutputAspect(21);
    return player;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kit::MainQueueQtExecutor::bind();
    QString grab;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString(argv[i]) == "--grab") {
            grab = argv[i + 1];
        }
    }
    // Declared before the players, and they before the dialogs, so destruction runs dialogs,
    // players, directory. The dialogs get bare pointers from get() and depend on that order.
    QTemporaryDir dir;
    auto fisheye = playerFor(dir, "fisheye.mp4", 2880, 2880);
    auto panorama = playerFor(dir, "panorama.mp4", 1024, 512);
    if (!fisheye || !panorama) {
        return 1;
    }
    std::vector<QWidget*> panels;
    std::vector<std::shared_ptr<QObject>> keep;
    // Shows a dialog without running it modally, then records its panel for the layout. The panel
    // is read before the move, which leaves the local pointer empty; from then on keep holds the
    // dialog.
    auto add = [&](auto dialog) {
        dialog->shell().show();
        panels.push_back(dialog->panel());
        keep.push_back(std::move(dialog));
    };
    add(std::make_shared<output::ShareDialog>(nullptr, QRectF(0, 0, 416, 302), false));
    add(std::make_shared<output::ShareDialog>(nullptr, QRectF(0, 0, 416, 302), true));
    add(std::make_shared<output::StitchOutputDialog>(fisheye.get(), QRectF(0, 0, 416, 528)));
    // The replaced version covers only the next dialog, which otherwise gets the same clip and
    // rectangle as the one before. The empty source set afterwards takes it away again for the
    // rest.
    kit::MySystemUtil::setVersionSourceForTesting([] { return std::string("10.12"); });
    add(std::make_shared<output::StitchOutputDialog>(fisheye.get(), QRectF(0, 0, 416, 528)));
    kit::MySystemUtil::setVersionSourceForTesting({});
    add(std::make_shared<output::StitchOutputDialog>(panorama.get(), QRectF(0, 0, 416, 302)));
    for (int type = 0; type < 4; ++type) {
        add(std::make_shared<output::SimpleOutputDialog>(fisheye.get(), QRectF(0, 0, 416, 232),
                                                         type));
    }
    for (int unfold : {14, 12}) {
        add(std::make_shared<output::ExportOutputDialog>(fisheye.get(), QRectF(0, 0, 416, 382), 1,
                                                         unfold));
    }
    add(std::make_shared<output::SingleOutputDialog>(fisheye.get(), QRectF(0, 0, 416, 232)));
    // Added by hand because it is shown through its panel and not through shell(), as the lambda
    // would do.
    auto accounts = std::make_shared<output::DialogSNS>(0, QRectF(0, 0, 416, 302));
    accounts->panel()->show();
    panels.push_back(accounts->panel());
    keep.push_back(accounts);
    // The tracking panel between tracked spans, with a tracked range to show.
    auto tracking = std::make_shared<viewer::TargetTrackDialog>(nullptr, QRect(0, 0, 416, 302));
    tracking->showWindow();
    tracking->setStatus(viewer::TargetTrackDialog::kStatusEnded, 12.5, 20.0);
    panels.push_back(tracking->panel());
    keep.push_back(tracking);
    // Side by side, five to a row.
    const int columns = 5;
    int rowTop = 0;
    int rowHeight = 0;
    for (size_t i = 0; i < panels.size(); ++i) {
        // Each fifth panel starts a new row below the tallest panel of the finished one, plus a
        // gap of 10. If that was 528 high, the second row starts at 538; the first stays at 0. The
        // 14 panels fill rows of 5, 5 and 4.
        if (i % columns == 0) {
            rowTop += rowHeight + (i ? 10 : 0);
            rowHeight = 0;
        }
        // A column is 426 wide: the 416 of the dialogs' rectangles and a gap of 10. Panel 7 is in
        // column 2 of its row, at x = 852.
        panels[i]->move(static_cast<int>(i % columns) * 426, rowTop);
        rowHeight = std::max(rowHeight, panels[i]->height());
    }
    if (!grab.isEmpty()) {
        // After the loop rowTop and rowHeight describe the last row, so their sum is the bottom
        // edge of the whole layout.
        QImage sheet(columns * 426, rowTop + rowHeight, QImage::Format_RGB32);
        sheet.fill(Qt::darkGray);
        QPainter painter(&sheet);
        for (QWidget* panel : panels) {
            painter.drawPixmap(panel->pos(), panel->grab());
        }
        // Painting has to be finished before the image is saved.
        painter.end();
        const bool saved = sheet.save(grab);
        // This path returns without entering the event loop, so it unbinds the executor itself.
        kit::MainQueueQtExecutor::unbind();
        return saved ? 0 : 1;
    }
    const int code = app.exec();
    kit::MainQueueQtExecutor::unbind();
    return code;
}
