// Shows the Playback page over a folder of generated camera stills and movies, and beside it the
// delete dialog, wide and narrow. "--grab <file.png>" saves all three in one picture and exits.

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "browser/DeleteDialog.h"
#include "browser/MultiWindow.h"
#include "camera/files/QFURL.h"
#include "fixtures/CameraClips.h"
#include "kit/KitStrings.h"
#include "kit/MainQueueQtExecutor.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

// Builds a throwaway folder of generated clips, names it as the current folder in the user
// defaults, then opens the Playback page and two delete dialogs over it. Settings and clips live
// in temporary directories that go away when main returns. With a grab path a timer paints all
// three widgets into one picture and ends the event loop; without one the loop runs until the user
// quits.
int main(int argc, char** argv) {
    QTemporaryDir settings;
    // Set before the application and the user defaults exist, so whatever looks up its
    // configuration folder this way finds the temporary one.
    setenv("XDG_CONFIG_HOME", settings.path().toUtf8().constData(), 1);
    platform::Paths::setResourceDirectoryForTesting(ZSS_RESOURCE_DIR);
    QApplication app(argc, argv);
    kit::MainQueueQtExecutor::bind();
    QString grab;
    // The bound i + 1 < argc means a "--grab" with no value after it is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString(argv[i]) == "--grab") {
            grab = argv[i + 1];
        }
    }
    QTemporaryDir folder;
    for (int i = 0; i < 9; ++i) {
        fixtures::ClipRecipe recipe;
        // Indexes 0, 3 and 6 become 1920 x 960, the rest 1440 x 1440; odd indexes are movies and
        // even ones stills, so both shapes occur in both kinds.
        recipe.width = i % 3 == 0 ? 1920 : 1440;
        recipe.height = i % 3 == 0 ? 960 : 1440;
        recipe.frames = 2;
        const std::string path =
            folder
                .filePath(QString("100_%1.%2").arg(i, 4, 10, QChar('0')).arg(i % 2 ? "MP4" : "JPG"))
                .toStdString();
        const platform::Status status = i % 2 ? fixtures::writeCameraMovie(path, recipe)
                                              : fixtures::writeCameraStill(path, recipe);
        // A clip that fails is only reported; the page opens with the others.
        if (!status.ok()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
        }
    }
    (void)platform::UserDefaults::standard().set(
        "CURRENT_DIR", QFURL::fileURL(folder.path().toStdString()).toString());

    MultiWindow* page = MultiWindow::create(QRect(0, 0, 800, 540));
    page->view();
    page->setWindowTitle("Playback");
    page->show();
    const QString message = kit::KitStrings::localized("STR_dialog_delete");
    DeleteDialog wide(QRectF(820, 0, 416, 172), true, message, QString("100_0001.MP4"));
    DeleteDialog narrow(QRectF(820, 190, 283, 172), false, message, std::nullopt);
    wide.panel()->show();
    narrow.panel()->show();

    if (!grab.isEmpty()) {
        // Once the thumbnails are in, save the page and both dialogs side by side.
        QTimer::singleShot(std::chrono::seconds(3), [&] {
            QImage sheet(1250, 540, QImage::Format_ARGB32);
            sheet.fill(Qt::darkGray);
            QPainter painter(&sheet);
            painter.drawPixmap(0, 0, page->grab());
            painter.drawPixmap(820, 0, wide.panel()->grab());
            painter.drawPixmap(820, 190, narrow.panel()->grab());
            painter.end();
            app.exit(sheet.save(grab) ? 0 : 1);
        });
    }
    const int code = app.exec();
    // The page goes while the application and the main queue's executor are still there.
    delete page;
    kit::MainQueueQtExecutor::unbind();
    return code;
}
