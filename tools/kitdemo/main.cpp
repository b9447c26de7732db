// kitdemo: one of each control of the kit, and buttons that open its dialogs and the merge
// dialog built on them.

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "fixtures/CameraClips.h"
#include "kit/BalloonWindow.h"
#include "kit/ControlDialog.h"
#include "kit/DialogAbout.h"
#include "kit/FileChooser.h"
#include "kit/KitImages.h"
#include "kit/KitNotifications.h"
#include "kit/KitStrings.h"
#include "kit/MainQueueQtExecutor.h"
#include "kit/MaskController.h"
#include "kit/MyButton.h"
#include "kit/MyCheckBtn.h"
#include "kit/MyCtrlBtnU.h"
#include "kit/MyCustomSliderCell.h"
#include "kit/MyCustomView.h"
#include "kit/MyCustomViewP.h"
#include "kit/MyFont.h"
#include "kit/MyProcessView.h"
#include "kit/MySlider.h"
#include "kit/MySound.h"
#include "kit/MyTextBtn.h"
#include "kit/MyTextField.h"
#include "kit/MyTextView.h"
#include "kit/PopupWindow.h"
#include "kit/QuestionDialog.h"
#include "kit/ScreenGeometry.h"
#include "kit/SkinManifest.h"
#include "kit/WarningDialog.h"
#include "kit/welcomController.h"
#include "media/MyAVPlayer.h"
#include "output/DialogCombine.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

namespace {

using namespace kit;

// The widget's rectangle on the screen in Qt's y-down coordinates. Computed at the time of the
// call, so callers ask again at each press in case the window has moved.
QRectF globalFrame(QWidget* w) {
    return QRectF(w->mapToGlobal(QPoint(0, 0)), QSizeF(w->size()));
}

// Builds an enabled button with the skin, font and colours shared by the demo's dialog openers.
// The parent widget owns it, so callers keep the pointer just to connect its click.
MyButton* dialogButton(QWidget* parent, const QRectF& frame, const QString& title) {
    auto* button = new MyButton(parent);
    button->setFrame(frame);
    button->setMyCtrlButtonStrFontFontsizeColor(
        "BT_CMN_101x29.png", title, MyFont::sharedMyFont().getFontRegular(), 12, Qt::white);
    button->setColorMouseOver(QColor(Qt::white));
    button->setEnabled(true);
    return button;
}

// Builds a white text label in the regular font, owned by the parent; size defaults to 12 and the
// heading in main passes 18.
MyTextView* label(QWidget* parent, const QRectF& frame, const QString& text, double size = 12) {
    auto* view = new MyTextView(parent);
    view->setFrame(frame);
    view->setMyTextViewFontFontsizeColor(text, MyFont::sharedMyFont().getFontRegular(), size,
                                         Qt::white);
    view->setAlim(0);
    return view;
}

// Stand-in owners of the menus and the control panel: they close what their real owners close.
class DemoOwner : public QObject,
                  public BalloonWindowDelegate,
                  public PopupWindowDelegate,
                  public ControlDialogDelegate {
public:
    bool clickedButtonInBalloon(int64_t tag) override {
        std::printf("balloon item %lld\n", static_cast<long long>(tag));
        // Null until main stores the menu's address here, so a click arriving before that is
        // printed and closes nothing.
        if (balloon != nullptr) {
            balloon->close();
        }
        return true;
    }
    bool popupCellDidRecognizeClick(int64_t frame) override {
        std::printf("popup frame %lld\n", static_cast<long long>(frame));
        return true;
    }
    void ControlDialogOnBtn(ControlDialog* sender, int code) override {
        std::printf("control button %d\n", code);
        // Other button codes are just printed. Closing hides the panel and leaves the
        // ControlDialog object alive, so the next press of the Control button in main shows the
        // same one again.
        if (code == ControlDialog::kCodeClose) {
            sender->panel()->hide();
        }
    }
    void ControlDialogOnSlider(ControlDialog*, int speed) override {
        std::printf("panning %d\n", speed);
    }
    // Not owned. It points at the menu on main's stack, which is declared after this owner and so
    // is destroyed before it.
    BalloonWindow* balloon = nullptr;
};

// Six menu entries with tags from 0 and titles from 1, so clicking "Item 1" prints "balloon item
// 0". The loop bound has to match the length of the image list.
std::vector<BalloonButtonData> demoItems() {
    const char* images[] = {"BT_SGUM_Global.png", "BT_SGUM_Quad.png",   "BT_VRUM_LittlePlanet.png",
                            "BT_SGUM_Dome.png",   "BT_SGUM_Global.png", "BT_SGUM_Quad.png"};
    std::vector<BalloonButtonData> items;
    for (int i = 0; i < 6; ++i) {
        BalloonButtonData item;
        item.setImageName(images[i]);
        item.setImageSize(QSizeF(38, 38));
        item.setImageTitle(QString("Item %1").arg(i + 1));
        item.setTag(i);
        items.push_back(item);
    }
    return items;
}

// Three plain squares in hues 200, 230 and 260, so the frames can be told apart in the popup.
// Pixmaps need the QApplication to exist first.
std::vector<QPixmap> demoFrames() {
    std::vector<QPixmap> frames;
    for (int i = 0; i < 3; ++i) {
        QPixmap frame(120, 120);
        frame.fill(QColor::fromHsv(200 + 30 * i, 160, 200));
        frames.push_back(frame);
    }
    return frames;
}

// The menu's anchor under a widget (bottom centre) and the screen, in y-up coordinates.
QPointF anchorBelow(QWidget* w) {
    // For a 101x29 button the local point is (50, 29). mapToGlobal gives y-down coordinates, which
    // are then flipped against the primary screen; the screen frame handed to the menu must be
    // flipped against the same screen.
    return yUpFromQtPoint(QPointF(w->mapToGlobal(QPoint(w->width() / 2, w->height()))),
                          primaryScreenQt());
}

// The integer form of globalFrame, for the dialogs whose constructors take a QRect.
QRect globalRect(QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Builds the slider shown both in the window and in slider.png. Its marks nest within the range 0
// to 10: the value 4 lies in the tracking span 3 to 5, which lies in the trim span 1.5 to 8.5. The
// extra point at 6.5 and the area 7 to 8 sit between the tracking end and the trim end, so the
// marks do not cover one another.
MySlider* demoSlider(QWidget* parent, const QRectF& frame) {
    auto* slider = new MySlider(parent);
    slider->setFrame(frame);
    slider->setHasTrim(true);
    slider->setMySliderKnob("PT_PLAY_SeekBarKnob.png");
    slider->setMinValue(0);
    slider->setMaxValue(10);
    slider->setScale(0.5);
    slider->setTrimStart(1.5);
    slider->setTrimEnd(8.5);
    slider->setTrackingStart(3);
    slider->setTrackingEnd(5);
    slider->setDoubleValue(4);
    slider->setEnabled(true);
    slider->addAutoMovePoint(6.5);
    slider->addTrackAreaEnd(7, 8);
    slider->setNeedsDisplay();
    return slider;
}

// The skin images side by side, with their names, on a dark page.
QImage sheet() {
    // Works in two passes over the manifest: the first uses the listed sizes to place each image
    // and find the page height, the second loads and draws the images at those places. The page
    // cannot be created until the first pass has ended.
    QString error;
    const auto entries = SkinManifest::read(
        QString::fromStdString(
            (platform::Paths::resourceDirectory() / "images" / "skin-manifest.txt").string()),
        &error);
    // Eight columns of 250 make the page 2000 pixels wide.
    const int columnWidth = 250;
    const int columns = 8;
    std::vector<int> heights;
    int x = 0;
    int rowHeight = 0;
    int y = 0;
    std::vector<QPoint> places;
    for (size_t i = 0; i < entries.size(); ++i) {
        QSize size = entries[i].imageSize();
        // Larger images are shrunk to fit 240x420 with their proportions kept, so 480x100 becomes
        // 240x50. Smaller ones keep their size.
        if (size.width() > columnWidth - 10 || size.height() > 420) {
            size.scale(columnWidth - 10, 420, Qt::KeepAspectRatio);
        }
        places.emplace_back(x * columnWidth, y);
        // A row is as tall as its tallest image plus 24 pixels, which hold the 18 above the image
        // for its name and 6 below.
        rowHeight = std::max(rowHeight, size.height() + 24);
        // After the eighth image the next one starts at the left, below the tallest of the
        // finished row.
        if (++x == columns) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
    }
    // rowHeight covers a last row that is not full; after a full one it is 0 because y already
    // includes it. An empty manifest gives a page 10 pixels high.
    QImage image(columns * columnWidth, y + rowHeight + 10, QImage::Format_ARGB32);
    image.fill(QColor(0x10, 0x12, 0x15));
    QPainter p(&image);
    p.setPen(QColor(0x90, 0x98, 0xA0));
    p.setFont(MyFont::fontForName(MyFont::sharedMyFont().getFontRegular(), 10));
    for (size_t i = 0; i < entries.size(); ++i) {
        const QPixmap pixmap = KitImages::load(entries[i].name);
        QSize size = pixmap.size();
        // Must use the same limits as the first pass, or an image could run over its neighbour or
        // the row below.
        if (size.width() > columnWidth - 10 || size.height() > 420) {
            size.scale(columnWidth - 10, 420, Qt::KeepAspectRatio);
        }
        // The image starts 18 pixels below its place, and the name's baseline is at 12, so the
        // text stays above the picture.
        p.drawPixmap(QRect(places[i] + QPoint(5, 18), size), pixmap);
        p.drawText(places[i] + QPoint(5, 12), entries[i].name);
    }
    return image;
}

// The merge dialog in its list layout with two generated camera clips listed, then in its
// progress layout once OK has started the join; the files stay in a folder of the demo's own.
bool grabMergeDialog(QWidget* owner, const QRect& frame,
                     const std::function<bool(QWidget*, const char*)>& save) {
    // Declared first so that it is destroyed last: the folder and its clips are removed after the
    // dialog in the inner block has gone.
    QTemporaryDir scratch;
    QStringList clips;
    for (const char* name : {"R0010001.MP4", "R0010002.MP4"}) {
        fixtures::ClipRecipe recipe;
        recipe.width = 64;
        recipe.height = 32;
        recipe.frames = 10;
        recipe.cameraType = 3;
        recipe.pose = true;
        clips << scratch.filePath(name);
        // Returning here needs no clean-up of the file chooser, as its script is not installed
        // yet.
        if (!fixtures::writeCameraMovie(clips.back().toStdString(), recipe).ok()) {
            return false;
        }
    }
    // The demo answers the file panels: the clips for Add, a file beside them for Browse.
    FileChooser::setScriptForTesting([&](const FileChooser::Request& request) {
        // The script refers to scratch and clips by reference, so it must be taken out before this
        // function returns.
        return request.kind == FileChooser::Kind::Save ? QStringList{scratch.filePath("Join.mp4")}
                                                       : clips;
    });
    bool ok = true;
    {
        output::DialogCombine merge(frame, owner);
        // click runs the connected handlers before it returns, so the script has answered both
        // panels by the time the list is pictured. The clips and the output path have to be set
        // before OK is pressed.
        merge.btn_add->click();
        merge.btn_path->click();
        // save stands on the left of && so that the picture is taken even when an earlier one
        // failed.
        ok = save(merge.panel(), "merge-list.png") && ok;
        merge.btn_OK->click();
        ok = save(merge.panel(), "merge-progress.png") && ok;
        // Ten small frames may already be joined by now. The second click is made just while the
        // dialog is still working, when the same button means Stop.
        if (merge.getState() == output::DialogCombine::kWorking) {
            merge.btn_OK->click();  // Stop
        }
        QElapsedTimer waited;
        waited.start();
        // Keeps handling events while the join winds down, in slices of up to 20 ms, and gives up
        // after 10 seconds so that a stuck join cannot hold the loop for ever.
        while (merge.isJoinRunning() && waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    // Removes the script before the locals it refers to are destroyed.
    FileChooser::setScriptForTesting({});
    return ok;
}

// Saves a picture of each dialog into a folder.
bool grabDialogs(const QString& folder) {
    // Never shown itself; it serves as the parent of the dialogs and outlives them, being declared
    // first.
    QWidget owner;
    owner.resize(800, 540);
    const QRectF frame(0, 0, 800, 540);
    bool ok = true;
    // Shows a panel, lets pending events run so that it is laid out, pictures it and hides it
    // again. One failed picture makes the final result false, but the rest are still taken. The
    // folder must exist already, because saving an image does not create it.
    auto save = [&](QWidget* panel, const char* name) {
        panel->show();
        QCoreApplication::processEvents();
        const bool saved = panel->grab().save(folder + "/" + name);
        ok = saved && ok;
        panel->hide();
        return saved;
    };
    WarningDialog narrow(frame, false, KitStrings::localized("STR_Save_Failed"),
                         QString("R0010042.MP4"), &owner);
    save(narrow.panel(), "warning.png");
    WarningDialog wide(frame, true, KitStrings::localized("STR_Disk_Full"), std::nullopt, &owner);
    save(wide.panel(), "warning-wide.png");
    QuestionDialog question(frame, "IDS_REQ_SAVE_TITLE", "IDS_REQ_SAVE", "STR_No", "STR_Yes",
                            &owner);
    save(question.panel(), "question.png");
    DialogAbout about(&owner);
    about.moveDlg(frame);
    save(about.panel(), "about.png");
    welcomController splash(&owner);
    splash.showWindow();
    save(splash.panel(), "splash.png");
    MaskController mask(&owner);
    mask.showWindow();
    mask.setupDlgFrame(3, frame);
    mask.setOutputFile(QUrl::fromLocalFile("/tmp/R0010042.MP4"));
    mask.setProgress(0.5);
    QCoreApplication::processEvents();
    save(mask.panel(), "mask.png");
    BalloonWindow balloon(&owner);
    // The position and the 1920x1080 screen are fixed values, so the arguments do not depend on
    // the display the demo runs on.
    balloon.setListPosScreenList(kBalloonModeWhiteBalance, QPointF(300, 600),
                                 QRectF(0, 0, 1920, 1080), demoItems());
    save(balloon.panel(), "balloon.png");
    PopupWindow popup(&owner);
    popup.setDataScreenNumSelImagesType(QPointF(400, 300), QRectF(0, 0, 1920, 1080), 41, 41,
                                        demoFrames(), 1);
    save(popup.panel(), "popup.png");
    // Gets a new player with no movie opened, which is enough to picture the panel.
    ControlDialog control(std::make_shared<media::MyAVPlayer>(), QRect(400, 200, 800, 540), &owner);
    control.showWindow();
    save(control.panel(), "control.png");
    QWidget sliderHost;
    sliderHost.resize(220, 40);
    demoSlider(&sliderHost, QRectF(0, 0, 220, 40));
    save(&sliderHost, "slider.png");
    // Called before ok is tested, so the merge pictures are attempted whatever happened above.
    ok = grabMergeDialog(&owner, frame.toRect(), save) && ok;
    return ok;
}

}  // namespace

// Runs in one of three ways: --dialogs and --sheet write pictures and return without building the
// window, with --dialogs winning if both are given; otherwise the window opens, and --grab
// pictures it and quits. The window, the menus and the owners are locals, and their order matters
// because they are destroyed in reverse.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Bound once the application exists; each return below unbinds it again.
    MainQueueQtExecutor::bind();
    QString grabPath;
    QString sheetPath;
    QString dialogsPath;
    // Stops one short of the end so that argv[i + 1] is always a value. A flag given last, with no
    // path after it, is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString(argv[i]) == "--dialogs") {
            dialogsPath = argv[i + 1];
        }
        if (QString(argv[i]) == "--grab") {
            grabPath = argv[i + 1];
        } else if (QString(argv[i]) == "--sheet") {
            sheetPath = argv[i + 1];
        }
    }
    if (!dialogsPath.isEmpty()) {
        const bool ok = grabDialogs(dialogsPath);
        MainQueueQtExecutor::unbind();
        return ok ? 0 : 1;
    }
    if (!sheetPath.isEmpty()) {
        const bool ok = sheet().save(sheetPath);
        MainQueueQtExecutor::unbind();
        return ok ? 0 : 1;
    }

    // Declared ahead of the dialogs and menus that take it as parent, so it is destroyed after
    // them. The controls created with new belong to it through the background.
    QWidget window;
    window.setWindowTitle("ZELMAR Sphere Studio — kit");
    window.resize(800, 540);
    auto* background = new MyCustomView(&window);
    background->setFrame(QRectF(0, 0, 800, 540));
    background->loadImage("BG_CMN_Stitch_4000x4000.png");

    label(background, QRectF(20, 12, 400, 24), "Interface kit", 18);

    // Skinned buttons in their five looks.
    const char* tools[] = {"BT_SGUM_Global.png", "BT_SGUM_Quad.png", "BT_VRUM_LittlePlanet.png",
                           "BT_SGUM_Dome.png", "BT_CMN_Delete.png"};
    for (int i = 0; i < 5; ++i) {
        auto* tool = new MyButton(background);
        tool->setFrame(QRectF(20 + i * 48, 48, 38, 38));
        tool->loadImage(tools[i]);
        // The fifth button is the disabled one and shows look 4; the others are enabled and show
        // looks 0 to 3.
        tool->setEnabled(i != 4);
        tool->setBgState(i == 4 ? 4 : i);
    }
    auto* play = new MyButton(background);
    play->setFrame(QRectF(270, 54, 39, 26));
    play->loadImage("BT_PLAY_Play.png");
    play->setEnabled(true);
    auto* check = new MyCheckBtn(background);
    check->setFrame(QRectF(330, 57, 20, 20));
    check->loadImage("PT_CTRL_CheckBox.png");
    check->setEnabled(true);
    check->setBgState(1);
    auto* radio = new MyCheckBtn(background);
    radio->setFrame(QRectF(360, 59, 16, 16));
    radio->loadImage("sts_onoff.png");
    radio->setEnabled(true);
    auto* text = new MyTextBtn(background);
    text->setFrame(QRectF(400, 52, 120, 30));
    text->setMyCtrlButtonFontFontsizeColor(KitStrings::localized("STR_Playback"),
                                           MyFont::sharedMyFont().getFontMedium(), 13, Qt::white);
    text->setColorBG(QColor(0x2A, 0x2F, 0x36));
    text->setColorBGMouseOver(QColor(0x00, 0x86, 0xC0));
    text->setEnabled(true);
    auto* link = new MyCtrlBtnU(background);
    link->setFrame(QRectF(530, 52, 260, 30));
    link->setMyCtrlButtonStrFontFontsizeColor("", DialogAbout::webSiteAddress(),
                                              "NotoSansCJKtc-Regular", 12, QColor(0, 166, 255));
    link->setEnabled(true);

    // Labels, field, slider, progress and spinner.
    auto* fringe = label(background, QRectF(20, 100, 300, 30), "Outlined label over video", 16);
    fringe->setFringeCol(true, QColor(Qt::black));
    auto* ruled = label(background, QRectF(330, 100, 300, 30), KitStrings::localized("STR_Effect"));
    ruled->setHasLine(true);
    auto* field = new MyTextField(background);
    field->setGeometry(20, 140, 200, 26);
    field->setPlaceholderText(KitStrings::localized("STR_Nickname"));
    auto* slider = new MyCustomSliderCell(background);
    slider->setGeometry(240, 140, 208, 24);
    slider->setRange(0, 100);
    slider->setValue(60);
    slider->setColorLeftRight(QColor(0x55, 0x5B, 0x63), QColor(0x00, 0xB5, 0xFF));
    auto* bar = new MyCustomViewP(background);
    bar->setFrame(QRectF(470, 148, 200, 8));
    bar->setBGColor(QColor(0x30, 0x34, 0x3A));
    bar->setProgress(0.62);
    auto* spinner = new MyProcessView(background);
    spinner->setFrame(QRectF(700, 120, 61, 61));
    spinner->loadImage("PT_CMN_Processing.png");
    spinner->setProcess(true);

    // Dialogs.
    auto* warning =
        dialogButton(background, QRectF(20, 200, 101, 29), KitStrings::localized("STR_Warning"));
    // The window is also the context object, so the connection ends with it and the captured
    // reference cannot outlive it.
    QObject::connect(warning, &QAbstractButton::clicked, &window, [&window] {
        WarningDialog::displayWaringWideMessageFile(globalFrame(&window), false,
                                                    KitStrings::localized("STR_Save_Failed"),
                                                    QString("R0010042.MP4"), &window);
    });
    auto* about =
        dialogButton(background, QRectF(130, 200, 101, 29), KitStrings::localized("STR_About"));
    // Each press builds a new box on the stack and places it over the window's current position;
    // the box is gone when the handler returns.
    QObject::connect(about, &QAbstractButton::clicked, &window, [&window] {
        DialogAbout box(&window);
        box.moveDlg(globalFrame(&window));
        box.runModal();
    });
    auto* splash = dialogButton(background, QRectF(240, 200, 101, 29), "Splash");
    QObject::connect(splash, &QAbstractButton::clicked, &window, [&window] {
        welcomController box(&window);
        box.showWindow();
        box.setupDlg();
        box.close();
    });
    auto* shutter =
        dialogButton(background, QRectF(350, 200, 101, 29), KitStrings::localized("STR_Shutter"));
    QObject::connect(shutter, &QAbstractButton::clicked, &window,
                     [] { MySound::sharedMySound().playSoundShutter(); });
    auto* merge =
        dialogButton(background, QRectF(460, 200, 101, 29), KitStrings::localized("STR_Merge"));
    QObject::connect(merge, &QAbstractButton::clicked, &window, [&window] {
        output::DialogCombine dialog(globalRect(&window), &window);
        dialog.runModal();
    });

    // The seek and trim slider, the balloon menu, the frame popup and the control panel.
    label(background, QRectF(20, 300, 300, 20), "Seek and trim slider");
    demoSlider(background, QRectF(20, 322, 300, 40));
    // Declared before the menus and the control panel, which are given its address as their
    // delegate, so it is destroyed after them.
    DemoOwner demoOwner;
    BalloonWindow balloon(&window);
    balloon.setDelegate(&demoOwner);
    demoOwner.balloon = &balloon;
    auto* openBalloon = dialogButton(background, QRectF(350, 330, 101, 29), "Balloon");
    QObject::connect(openBalloon, &QAbstractButton::clicked, &window, [&balloon, openBalloon] {
        // A second press closes the open menu instead of opening it again. Otherwise the menu is
        // closed first and then filled and placed afresh, which follows the window if it has
        // moved.
        if (balloon.isVisible() && balloon.getBalloonMode() == kBalloonModeWhiteBalance) {
            balloon.close();
            return;
        }
        balloon.close();
        balloon.setListPosScreenList(kBalloonModeWhiteBalance, anchorBelow(openBalloon),
                                     yUpScreenFrame(primaryScreenQt()), demoItems());
    });
    PopupWindow popup(&window);
    popup.setDelegate(&demoOwner);
    auto* openPopup = dialogButton(background, QRectF(460, 330, 101, 29), "Popup");
    QObject::connect(openPopup, &QAbstractButton::clicked, &window, [&popup, openPopup] {
        // Anchored at the middle of the button's top edge, while the balloon uses the bottom edge.
        // The point and the screen frame are both turned to y-up before they are passed on.
        const QPoint top = openPopup->mapToGlobal(QPoint(openPopup->width() / 2, 0));
        popup.setDataScreenNumSelImagesType(yUpFromQtPoint(QPointF(top), primaryScreenQt()),
                                            yUpScreenFrame(primaryScreenQt()), 41, 41, demoFrames(),
                                            1);
        popup.setPopdown();
    });
    auto player = std::make_shared<media::MyAVPlayer>();
    std::unique_ptr<ControlDialog> control;
    auto* openControl = dialogButton(background, QRectF(570, 330, 101, 29), "Control");
    QObject::connect(
        openControl, &QAbstractButton::clicked, &window, [&control, &player, &window, &demoOwner] {
            // Created at the first press, because its constructor takes the window's place on the
            // screen and the window is not shown yet while main is still building it. Later
            // presses reuse the object, which closing merely hides.
            if (!control) {
                control = std::make_unique<ControlDialog>(player, globalRect(&window), &window);
            }
            control->setDelegate(&demoOwner);
            control->showWindow();
            control->setEnableCalibBtn(true);
        });

    MaskController mask(&window);
    std::vector<std::thread> workers;
    // Stand-in owners: every press of the panel's buttons closes it, as its real owners do.
    std::vector<platform::NotificationCenter::Token> owners;
    // One observer for each of the five messages, all closing the same panel. The tokens stay in
    // owners, which is declared after mask and so goes first.
    for (auto name : {MSG_MyAVPlayerRecCancel, MSG_MyAVPlayerRecFinished, MSG_MyWiFiDownloadCancel,
                      MSG_MyViewerShare, MSG_MyMultiDeleteCanceled}) {
        owners.push_back(platform::NotificationCenter::defaultCenter().addObserver(
            name, &mask, [&mask](const platform::Notification&) { mask.close(); }));
    }
    const struct {
        int type;
        const char* title;
    } kMasks[] = {{0, "Loading"}, {2, "Save as"}, {3, "Download"}, {7, "Delete"}};
    for (int i = 0; i < 4; ++i) {
        // Copied so that the handler can capture it by value; the loop variable is long gone when
        // the button is pressed.
        const int type = kMasks[i].type;
        auto* open = dialogButton(background, QRectF(20 + i * 110, 250, 101, 29), kMasks[i].title);
        QObject::connect(open, &QAbstractButton::clicked, &window,
                         [&mask, &window, &workers, type] {
                             mask.showWindow();
                             mask.setupDlgFrame(type, globalFrame(&window));
                             // The one panel serves all four buttons, so the progress left by an
                             // earlier run is set back to 0.
                             mask.setProgress(0);
                             mask.setOutputFile(QUrl::fromLocalFile("/tmp/R0010042.MP4"));
                             // Loading has no progress to report: a timer on the main thread
                             // closes it after 2 seconds and no worker is started.
                             if (type == 0) {
                                 QTimer::singleShot(2000, &window, [&mask] { mask.close(); });
                                 return;
                             }
                             // A worker reports progress the way an export thread does.
                             workers.emplace_back([&mask] {
                                 // A hundred steps of 30 ms take about 3 seconds. Dividing by
                                 // 100.0 keeps the fraction, so step 50 reports 0.5.
                                 for (int step = 1; step <= 100; ++step) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(30));
                                     mask.setProgress(step / 100.0);
                                 }
                                 mask.setComplete();
                             });
                         });
    }
    window.show();
    if (!grabPath.isEmpty()) {
        // The delay counts once the event loop runs and gives the window time to be painted before
        // it is pictured. The path is captured by value, and quit makes exec below return.
        QTimer::singleShot(300, &window, [&window, grabPath] {
            window.grab().save(grabPath);
            QApplication::quit();
        });
    }
    const int result = app.exec();
    // The workers use mask by reference and a joinable std::thread may not be destroyed, so each
    // is joined before main's locals go. Quitting in mid-run therefore waits for the remaining
    // steps. The executor is unbound afterwards, when no worker of the demo is left running.
    for (auto& worker : workers) {
        worker.join();
    }
    MainQueueQtExecutor::unbind();
    return result;
}
