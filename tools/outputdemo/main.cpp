// outputdemo: the combine dialog's file list with a few rows, and buttons that open the playback
// effect and white-balance dialogs; the last preview each dialog posted is shown below the list.

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "kit/KitStrings.h"
#include "kit/MainQueueQtExecutor.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "output/DialogCombine.h"
#include "output/EffectDialog.h"
#include "output/PlayEffectDialog.h"
#include "output/QEVTableViewController.h"
#include "output/RGBDialog.h"
#include "platform/NotificationCenter.h"

namespace {

using namespace output;

QString describe(const platform::Dictionary& info) {
    QStringList parts;
    for (const auto& [key, value] : info) {
        parts << QString("%1=%2").arg(
            QString::fromStdString(key),
            value.isNumber() ? QString::number(value.toDouble()) : (value.toBool() ? "YES" : "NO"));
    }
    return parts.join("  ");
}

// The page that owns the dialogs: it closes them when they ask.
class DemoWindow : public QWidget, public PlayEffectDialogDelegate, public RGBDialogDelegate {
public:
    // Builds the list and the buttons but none of the dialogs: each of those is made on its first
    // opening. The member initialisers have already run here, so the player exists before a button
    // can use it.
    DemoWindow() {
        setWindowTitle("outputdemo");
        resize(520, 360);
        auto* box = new QVBoxLayout(this);
        auto* table = new QTableView(this);
        list = new QEVTableViewController(table, this);
        list->setHeaderTitle(1, kit::KitStrings::localized("STR_File"));
        list->setHeaderTitle(2, kit::KitStrings::localized("STR_Error"));
        list->addItemStatus(QUrl::fromLocalFile("/clips/R0010041.MP4"), QString());
        list->addItemStatus(QUrl::fromLocalFile("/clips/R0010042.MP4"), QString());
        list->addItemStatus(QUrl::fromLocalFile("/clips/R0010043.JPG"), "Not a movie");
        list->addItemStatus(QUrl::fromLocalFile("/clips/R0010044.MP4"), QString());
        box->addWidget(table);
        auto* effectButton = new QPushButton("Effect…", this);
        auto* colourButton = new QPushButton("White balance…", this);
        auto* mergeButton = new QPushButton("Merge…", this);
        auto* stitchButton = new QPushButton("Stitch effect…", this);
        box->addWidget(effectButton);
        box->addWidget(stitchButton);
        box->addWidget(colourButton);
        box->addWidget(mergeButton);
        preview = new QLabel(this);
        preview->setWordWrap(true);
        box->addWidget(preview);
        connect(effectButton, &QPushButton::clicked, this, [this] { openEffect(); });
        connect(colourButton, &QPushButton::clicked, this, [this] { openColour(); });
        connect(stitchButton, &QPushButton::clicked, this, [this] { openStitch(); });
        // The merge dialog lives on the stack for one click, so nothing of it carries over to the
        // next. The label is written only after runModal has returned its code.
        connect(mergeButton, &QPushButton::clicked, this, [this] {
            DialogCombine merge(globalFrame(), this);
            const int code = merge.runModal();
            preview->setText(QString("Merge ended with %1").arg(code));
        });
        // The callbacks capture this window, so their tokens are kept in a member and go when it
        // does. Both preview messages write to the same label: the later one replaces the earlier.
        tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
            media::MSG_MyParamChanged, nullptr, [this](const platform::Notification& n) {
                preview->setText("MyParamChanged: " + describe(n.userInfo));
            }));
        tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
            MSG_MyEffectColorChanged, nullptr, [this](const platform::Notification& n) {
                preview->setText("MyEffectColorChanged: " + describe(n.userInfo));
            }));
        // The stitch effect dialog hides itself and says so; let it go after the post.
        tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
            MSG_MyEffectClosed, nullptr, [this](const platform::Notification&) {
                QTimer::singleShot(0, this, [this] { stitch.reset(); });
            }));
    }

    // Takes the window's client area in screen coordinates, without title bar or borders. A 520 x
    // 360 client area whose corner is at (420, 150) gives QRect(420, 150, 520, 360).
    QRect globalFrame() const { return QRect(mapToGlobal(QPoint(0, 0)), size()); }

    // Builds the dialog once and shows the same one on later clicks, until a close request has
    // emptied the pointer. The window's frame is read only when the dialog is built, so moving the
    // window in between passes no new one.
    void openEffect() {
        if (!effect) {
            effect = std::make_unique<PlayEffectDialog>(player, globalFrame(), this);
            effect->setDelegate(this);
        }
        effect->showWindow();
    }
    // Sets no delegate, unlike the other two: this dialog's end arrives as MSG_MyEffectClosed,
    // whose observer in the constructor resets the pointer.
    void openStitch() {
        if (!stitch) {
            stitch = std::make_unique<EffectDialog>(player, globalFrame(), this);
        }
        stitch->showWindow();
    }
    void openColour() {
        if (!colour) {
            colour = std::make_unique<RGBDialog>(player, globalFrame(), this);
            colour->setDelegate(this);
        }
        colour->showWindow();
    }

    // The dialog is destroyed on a later turn of the event loop, once its call to this method has
    // returned. The window is the timer's context object, so a reset still pending when the window
    // goes is dropped. The next opening then builds a new dialog.
    void PlayEffectDialogOnBtnClose(PlayEffectDialog*, bool) override {
        // Not from inside the dialog's own call.
        QTimer::singleShot(0, this, [this] { effect.reset(); });
    }
    void RGBDialogOnBtnClose(RGBDialog*, bool) override {
        QTimer::singleShot(0, this, [this] { colour.reset(); });
    }

    // The window, both floating dialogs and the merge dialog side by side.
    QImage grabAll() {
        openEffect();
        openColour();
        openStitch();
        DialogCombine merge(globalFrame(), this);
        // Shown through its panel and not with runModal, so that control goes straight on to the
        // grab.
        merge.panel()->show();
        // Handles the events queued by showing the panels before their pictures are taken.
        QCoreApplication::processEvents();
        const QImage parts[] = {grab().toImage(), effect->panel()->grab().toImage(),
                                colour->panel()->grab().toImage(),
                                stitch->panel()->grab().toImage(), merge.panel()->grab().toImage()};
        int width = 0;
        int height = 0;
        for (const QImage& part : parts) {
            // Each part brings its own width and a 10-pixel gap, and the image adds 10 more for
            // the left margin. Parts 100 and 200 wide make 110 + 210 + 10 = 330, drawn at x = 10
            // and x = 120, which leaves 10 free on the right.
            width += part.width() + 10;
            height = std::max(height, part.height());
        }
        QImage image(width + 10, height + 20, QImage::Format_ARGB32);
        image.fill(QColor(0x30, 0x33, 0x38));
        QPainter painter(&image);
        int x = 10;
        for (const QImage& part : parts) {
            painter.drawImage(x, 10, part);
            x += part.width() + 10;
        }
        return image;
    }

    // Declared ahead of the dialogs that receive it: members are destroyed in reverse order, so
    // the window gives up its reference only after they are gone.
    std::shared_ptr<media::MyAVPlayer> player = std::make_shared<media::MyAVPlayer>();
    QEVTableViewController* list = nullptr;
    QLabel* preview = nullptr;
    std::unique_ptr<PlayEffectDialog> effect;
    std::unique_ptr<RGBDialog> colour;
    std::unique_ptr<EffectDialog> stitch;
    std::vector<platform::NotificationCenter::Token> tokens;  // last: unregister first
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kit::MainQueueQtExecutor::bind();
    QString grabPath;
    // Stops one short of the end because the option needs a value after it: a final --grab without
    // a path is ignored. If the option is repeated, the last path counts.
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString(argv[i]) == "--grab") {
            grabPath = argv[i + 1];
        }
    }
    int result = 0;
    {
        // The enclosing block ends the window's life, and with it the observers and dialogs,
        // before the executor is unbound and while the application still exists.
        DemoWindow window;
        window.move(420, 120);
        window.show();
        if (!grabPath.isEmpty()) {
            // The grab has to run from inside app.exec(), since QCoreApplication::exit does
            // nothing before the loop has started. Its argument becomes the value exec returns,
            // and so the exit status.
            QTimer::singleShot(300, &window, [&window, grabPath] {
                const bool ok = window.grabAll().save(grabPath);
                if (!ok) {
                    std::fprintf(stderr, "outputdemo: cannot write %s\n",
                                 grabPath.toUtf8().constData());
                }
                QCoreApplication::exit(ok ? 0 : 1);
            });
        }
        result = app.exec();
    }
    kit::MainQueueQtExecutor::unbind();
    return result;
}
