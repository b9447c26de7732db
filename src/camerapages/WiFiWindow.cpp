/*
 * Drives the page with the live picture of a connected camera: a toolbar above a 360 view that
 * carries the capture button, the recording time and a toast. A choice in a menu or the size list
 * goes to mode_, which holds the rules; the page then shows the resulting look, remakes the view's
 * display record where needed and posts a notification for the camera side. Frames come in through
 * setImage(), camera reports through the notify methods, which move the button, the clock and the
 * toast. The widgets are made by the first view() call, so methods that do not test loaded_ need
 * that call first.
 */
#include "camerapages/WiFiWindow.h"


#include <algorithm>

#include "camerapages/PagePanels.h"
#include "camerapages/StitchViewSteering.h"
#include "camerapages/WiFiCameraCodes.h"
#include "camerapages/WiFiFrameGate.h"
#include "camerapages/WiFiWindowNotifications.h"
#include "kit/KitNotifications.h"
#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MyFont.h"
#include "kit/ScreenGeometry.h"
#include "kit/ShellNotifications.h"
#include "viewer/StitchViewNotifications.h"

namespace camerapages {

// Rows 10, 11, 12 and 16 lie on the 360 view in its own y-up coordinates; rows 13 to 15 inside
// the toast, from its top left corner.
const kit::MyLayoutItem tableDataWiFi[17] = {
    {"", 0, 0, 800, 540, 0, 0, 0, 0},
    {"BT_CAPMD_Movie.png", 40, 10, 38, 38, 0, 0, 0, 0},
    {"BT_LDIR_Front235.png", 110, 10, 38, 38, 0, 0, 0, 0},
    {"BT_SGUM_MagicFlat.png", 180, 10, 38, 38, 0, 0, 0, 0},
    {"BT_SGVD_Forward.png", 250, 10, 38, 38, 0, 0, 0, 0},
    {"", 320, 17, 205, 26, 0, 0, 0, 0},
    {"BT_CBOX_Calibration.png", 550, 15, 38, 29, 0, 0, 0, 0},
    {"BT_CMN_66x24.png", 610, 17, 66, 24, 0, 0, 0, 0},
    {"", 636, 20, 250, 26, 0, 0, 0, 0},
    {"", 5, 55, 790, 476, 0, 0, 0, 0},
    {"BT_CAPMD_86x32.png", 352, 20, 86, 32, 0, 0, 0, 0},
    {"", 352, 80, 83, 32, 0, 0, 0, 0},
    {"PT_CMN_Toast.png", 335, 80, 120, 36, 0, 0, 0, 0},
    {"", 0, 0, 120, 18, 0, 0, 0, 0},
    {"", 0, 9, 120, 18, 0, 0, 0, 0},
    {"", 0, 16, 120, 20, 0, 0, 0, 0},
    {"PT_CMN_ToastLarge.png", 245, 80, 300, 36, 0, 0, 0, 0},
};

namespace {

// Indices into tableDataWiFi, so the values must follow the order of its rows. Row 9 has no name
// because changeLayout() works out the view's frame from the page size.
enum Row {
    kRowPage = 0,
    kRowShot = 1,
    kRowMode = 2,
    kRowUnfold = 3,
    kRowView = 4,
    kRowSize = 5,
    kRowControl = 6,
    kRowReset = 7,
    kRowCounter = 8,
    kRowCapmd = 10,
    kRowRecTime = 11,
    kRowToastSmall = 12,
    kRowToastTwoLine = 13,
    kRowToastOneLine = 14,
    kRowToastFile = 15,
    kRowToastLarge = 16,
};

const QString kCjkRegular = QStringLiteral("NotoSansCJKtc-Regular");

QString localized(const char* key) {
    return kit::KitStrings::localized(QString::fromLatin1(key));
}
QString localized(const QString& key) {
    return kit::KitStrings::localized(key);
}

}  // namespace

// The page comes back without its child widgets; view() builds them on its first call.
WiFiWindow* WiFiWindow::create(const QRect& rect, QWidget* parent) {
    auto* page = new WiFiWindow(parent);
    page->setGeometry(rect);
    return page;
}

// The page hands itself to mode_ while it has no widgets yet. Methods such as sizeListChanged()
// and makeUnfoldData() therefore test loaded_ before they touch one.
WiFiWindow::WiFiWindow(QWidget* parent)
    : kit::MyViewController(parent),
      layout(kit::MyLayout::createCount(tableDataWiFi, kTableRows)),
      mode_(this) {}

// The observer tokens go first, so that no notification reaches a page that is half torn down. The
// panel and the balloon follow while the page's own widgets still exist, since Qt deletes those
// later, in the base class.
WiFiWindow::~WiFiWindow() {
    tokens_.clear();
    controlDlg_.reset();
    balloonWnd_.reset();
}

// ---- pane contract ----

QString WiFiWindow::getID() {
    // Asking for the ID has an effect: once the page is loaded it also blanks the picture, sets
    // the normal colour to full white and stops the rolling. Do not call it as a plain getter.
    if (loaded_) {
        view_viewer->viewClear();
        view_viewer->setColorRGB(viewer::StitchView::kColorNormal, 1.0f, 1.0f, 1.0f);
        steering_->setRolling(0);
        view_viewer->update();
    }
    return QStringLiteral("WiFiWindow");
}

QWidget* WiFiWindow::view() {
    if (!loaded_) {
        // Set before awakeFromNib(), because setup() runs changeLayout(), which returns at once
        // while loaded_ is false and would leave the widgets without frames.
        loaded_ = true;
        awakeFromNib();
        kit::AppDelegateSeam::reportSubviewDidLoad(kit::kSubviewLoadedCamera);
    }
    return this;
}

// Builds the widgets, then their helpers, the connections and the observers, and calls setup()
// last, since setup() writes to nearly everything made here. The capture button, the recording
// time and the toast are children of the 360 view, so they move with it and are placed in its
// coordinates.
void WiFiWindow::awakeFromNib() {
    setMinSize(layout->getFrameRect(kRowPage).size());
    view_bg = new kit::MyCustomView(this);
    btn_shot = new kit::MyButton(this);
    btn_mode = new kit::MyButton(this);
    btn_unfold = new kit::MyButton(this);
    btn_view = new kit::MyButton(this);
    pop_size = new QComboBox(this);
    btn_control = new kit::MyButton(this);
    btn_reset = new kit::MyButton(this);
    txt_counter = new kit::MyTextView(this);
    view_viewer = new viewer::StitchView(this);
    btn_capmd = new kit::MyButton(view_viewer);
    txt_rectime = new kit::MyTextView(view_viewer);
    view_toast = new kit::MyCustomView(view_viewer);
    text_toast = new kit::MyTextView(view_toast);
    text_toast_file = new kit::MyTextView(view_toast);
    view_bg->lower();

    steering_ = new StitchViewSteering(view_viewer);
    recClock_ = new WiFiRecClock(this);
    // The clock hands over seconds and the page turns them into text, so the label is written in
    // one place, showRecTime().
    recClock_->setDisplay([this](int64_t seconds) { showRecTime(seconds); });
    toastTimer_ = new QTimer(this);
    // A start() while the timer runs begins the interval anew, so a toast that replaces another
    // gets its full time.
    toastTimer_->setSingleShot(true);
    toastTimer_->setInterval(kToastMs);
    connect(toastTimer_, &QTimer::timeout, this, [this] { view_toast->hide(); });

    connect(btn_shot, &QAbstractButton::clicked, this, [this] { onBtnShot(); });
    connect(btn_mode, &QAbstractButton::clicked, this, [this] { onBtnMode(); });
    connect(btn_unfold, &QAbstractButton::clicked, this, [this] { onBtnUnfold(); });
    connect(btn_view, &QAbstractButton::clicked, this, [this] { onBtnView(); });
    // activated fires when the user picks an entry, not when code changes the index, so refilling
    // the list does not send parameters to the camera.
    connect(pop_size, &QComboBox::activated, this, [this](int) { onPopupSize(); });
    connect(btn_control, &QAbstractButton::clicked, this, [this] { onBtnControl(); });
    connect(btn_reset, &QAbstractButton::clicked, this, [this] { onBtnReset(); });
    connect(btn_capmd, &QAbstractButton::clicked, this, [this] { onBtnRec(); });

    auto& center = platform::NotificationCenter::defaultCenter();
    // Wraps a handler without arguments as an observer and carries it to the main thread, the one
    // thread on which Qt widgets may be touched.
    const auto onMain = [this](void (WiFiWindow::*handler)()) {
        return [this, handler](const platform::Notification&) {
            kit::runOnMainThread(this, [handler](WiFiWindow* self) { (self->*handler)(); });
        };
    };
    tokens_.push_back(
        center.addObserver(kit::MSG_WindowFull, nullptr, onMain(&WiFiWindow::msgWindowFull)));
    tokens_.push_back(
        center.addObserver(kit::MSG_MyChangedTAB, nullptr, onMain(&WiFiWindow::msgChangedTAB)));
    tokens_.push_back(
        center.addObserver(viewer::MSG_MyMouseDown, nullptr, onMain(&WiFiWindow::mouseDown)));

    balloonWnd_ = std::make_unique<kit::BalloonWindow>(this);
    balloonWnd_->setDelegate(this);
    setup();
}

// Gives the widgets their pictures, texts and colours, then lays them out and brings the buttons
// to their starting state. The toast and the recording time stay hidden until a camera report
// needs them.
void WiFiWindow::setup() {
    view_bg->loadImage(layout->getImageNeme(kRowPage));
    view_bg->setBGColor(QColor(73, 73, 73));
    view_bg->show();

    const auto toolButton = [this](kit::MyButton* button, int row, const char* tip) {
        button->loadImage(layout->getImageNeme(row));
        button->setToolTip(localized(tip));
        button->setEnabled(true);
    };
    toolButton(btn_shot, kRowShot, "STR_Capture_Mode");
    toolButton(btn_mode, kRowMode, "STR_Camera_Mode");
    toolButton(btn_unfold, kRowUnfold, "STR_Unfold_Mode");
    toolButton(btn_view, kRowView, "STR_View_Mode");
    toolButton(btn_control, kRowControl, "STR_Control_Area");
    pop_size->clear();
    pop_size->setToolTip(localized("STR_Movie_Size"));

    const QString reset = localized("STR_Reset");
    // A translation longer than 15 characters is drawn at size 7 instead of 12 to fit the 66 wide
    // button: "Reset" with 5 characters gets 12, a 16 character word gets 7.
    btn_reset->setMyCtrlButtonStrFontFontsizeColor(
        layout->getImageNeme(kRowReset), reset, kit::MyFont::sharedMyFont().getFontRegular(),
        reset.size() > 15 ? 7.0 : 12.0, QColor(Qt::white));
    btn_reset->setToolTip(reset);
    btn_reset->setEnabled(true);

    // Placeholder that stands until the first free space report replaces it in
    // setCameraFreeSpaceOnMain().
    txt_counter->setMyTextViewFontFontsizeColor(QStringLiteral("     /     "),
                                                kit::MyFont::sharedMyFont().getFontMedium(), 12.0,
                                                QColor(Qt::white));
    txt_counter->setAlim(2);

    view_viewer->setBGColor(QColor::fromRgbF(0.25f, 0.25f, 0.25f));
    view_viewer->setDelegateOwner(this);

    btn_capmd->setMyCtrlButtonStrFontFontsizeColor(
        layout->getImageNeme(kRowCapmd), localized("STR_REC"),
        kit::MyFont::sharedMyFont().getFontMedium(), 14.0, QColor(Qt::white));
    txt_rectime->setMyTextViewFontFontsizeColor(WiFiRecClock::text(0), kCjkRegular, 14.0,
                                                QColor(Qt::red));
    txt_rectime->setFringeCol(true, QColor(Qt::white));
    txt_rectime->hide();

    view_toast->loadImage(layout->getImageNeme(kRowToastSmall));
    view_toast->hide();
    text_toast->setMyTextViewFontFontsizeColor(localized("STR_Capture_Files"),
                                               kit::MyFont::sharedMyFont().getFontRegular(), 12.0,
                                               QColor(Qt::white));
    text_toast->setAlim(1);
    text_toast->hide();
    text_toast_file->setMyTextViewFontFontsizeColor(QString(), kCjkRegular, 12.0,
                                                    QColor(Qt::white));
    text_toast_file->setAlim(1);
    text_toast_file->hide();

    // Must precede initBtnStatus(): applyLook() leaves the capture button's title alone while
    // bOnRec is set.
    bOnRec = false;
    changeLayout();
    view_viewer->show();
    initBtnStatus();
}

// The buttons keep their places from the table; the counter and the 360 view follow the page size.
// It can be called again at will, and does nothing before the widgets exist.
void WiFiWindow::changeLayout() {
    if (!loaded_) {
        return;
    }
    const double wp = width();
    const double hp = height();
    view_bg->setFrame(QRectF(0, 0, wp, hp));
    btn_shot->setFrame(layout->getFrameRect(kRowShot));
    btn_mode->setFrame(layout->getFrameRect(kRowMode));
    btn_unfold->setFrame(layout->getFrameRect(kRowUnfold));
    btn_view->setFrame(layout->getFrameRect(kRowView));
    pop_size->setGeometry(kit::MyLayout::toWidgetRect(layout->getFrameRect(kRowSize)));
    btn_control->setFrame(layout->getFrameRect(kRowControl));
    btn_reset->setFrame(layout->getFrameRect(kRowReset));
    QRectF counter = layout->getFrameRect(kRowCounter);
    // The table's x is replaced so that the counter keeps 10 from the right edge: on an 800 wide
    // page, 800 - 250 - 10 puts it at 540.
    counter.moveLeft(wp - counter.width() - 10);
    txt_counter->setFrame(counter);

    // The view takes what is left below the toolbar, with a margin of 5 at the sides and the
    // bottom: an 800 by 540 page gives it 790 by 480.
    view_viewer->setFrame(kit::MyLayout::toWidgetRect(QRectF(5, 55, wp - 10, hp - 60)));
    placeViewControls();
    view_bg->update();
}

// The controls on the picture follow the view's fitted frame, which a display record can change
// (by its aspect).
void WiFiWindow::placeViewControls() {
    btn_capmd->setFrame(viewRowRect(kRowCapmd, layout->getFrameRect(kRowCapmd).width()));
    txt_rectime->setFrame(viewRowRect(kRowRecTime, layout->getFrameRect(kRowRecTime).width()));
    // toastRow_ is the background that setToastWidth() chose last, so a new layout keeps a wide
    // toast wide.
    view_toast->setFrame(viewRowRect(toastRow_, layout->getFrameRect(toastRow_).width()));
}

// Centres a row across the view and ignores the table's x; y counts from the view's bottom edge.
// For the capture button in a 790 by 480 view, x is (790 - 86) / 2 = 352 and the top edge lies at
// 480 - 20 - 32 = 428 in Qt's coordinates.
QRect WiFiWindow::viewRowRect(int row, double width) const {
    const QRectF item = layout->getFrameRect(row);
    const double wv = view_viewer->width();
    const QRectF yUp((wv - width) / 2.0, item.y(), width, item.height());
    return kit::qtRectFromYUp(yUp, QRect(0, 0, view_viewer->width(), view_viewer->height()));
}

// Entering full screen closes the control panel. Leaving it closes an open menu and brings a panel
// that is still open to the front again.
void WiFiWindow::setFullscreen(bool on) {
    if (on) {
        closeControlDialog();
        return;
    }
    closeBalloon();
    if (controlDlg_ && controlDlg_->panel()->isVisible()) {
        controlDlg_->panel()->show();
        controlDlg_->panel()->raise();
    }
}

void WiFiWindow::moveWindow() {
    closeBalloon();
}
void WiFiWindow::mouseDownInOtherRect() {
    closeBalloon();
}
void WiFiWindow::msgWindowFull() {
    closeBalloon();
}
void WiFiWindow::mouseDown() {
    closeBalloon();
}

void WiFiWindow::msgChangedTAB() {
    closeBalloon();
    closeControlDialog();
    // onBtnRec() is a toggle, so the test matters: called while idle, it would start a recording
    // or take a photo instead of ending one.
    if (bOnRec) {
        onBtnRec();
    }
}

// ---- camera glue ----

void WiFiWindow::setWifiCameraNameOpticalAxis(int64_t camera, const viewer::_OpticalAxis_t* axis) {
    // Builds the page if the shell has not asked for it yet, since the steps below use its
    // widgets. The axis is kept as a pointer, so it must stay valid while this camera is set.
    // initBtnStatus() comes last because it decides by the camera just stored in mode_.
    view();
    mode_.setCamera(camera);
    wifiOpticalAxis_ = axis;
    if (camera == kCameraNone) {
        view_viewer->viewClear();
        view_viewer->update();
    }
    initBtnStatus();
}

// Returns the toolbar to the starting state for the current camera, or for none. It also ends
// calibration and hides the toast and the recording time.
void WiFiWindow::initBtnStatus() {
    if (mode_.currentCamName != kCameraNone) {
        bCalib = false;
        view_viewer->setAdjustModeWithDraw(false, false);
        setCaptureControlsEnabled(true);
        btn_view->setEnabled(true);
        btn_capmd->setMyCtrlText(localized("STR_REC"));
        btn_capmd->setEnabled(true);
        btn_capmd->show();
    }
    // The size list and the card's counter describe a camera: without one they would show an
    // empty list and a bare slash.
    pop_size->setVisible(mode_.currentCamName != kCameraNone);
    txt_counter->setVisible(mode_.currentCamName != kCameraNone);
    mode_.reset();
    applyLook();
    // Has to come after applyLook(), which sets the visibility and enabling of the same buttons
    // from the rules and would undo these lines.
    if (mode_.currentCamName == kCameraNone) {
        setCaptureControlsEnabled(false);
        btn_unfold->setEnabled(false);
        btn_view->setEnabled(false);
        // No report of a photo can come any more: none is pending.
        btn_capmd->setEnabled(true);
        btn_capmd->hide();
        btn_control->hide();
        btn_reset->hide();
    }
    view_toast->hide();
    text_toast->hide();
    txt_rectime->hide();
}

// Pushes the rules' pictures and visibility to the toolbar.
void WiFiWindow::applyLook() {
    const WiFiToolbarLook& look = mode_.look();
    btn_shot->loadImage(look.shotImage);
    btn_mode->loadImage(look.modeImage);
    btn_unfold->loadImage(look.unfoldImage);
    btn_view->loadImage(look.viewImage);
    btn_unfold->setVisible(look.unfoldShown);
    btn_unfold->setEnabled(look.unfoldEnabled);
    btn_view->setVisible(look.viewShown);
    btn_view->setEnabled(look.viewEnabled);
    btn_control->setVisible(look.controlShown);
    btn_reset->setVisible(look.resetShown);
    pop_size->setToolTip(localized(look.sizeToolTipKey));
    // During a recording the button reads Stop, and a new look must not put the mode's title over
    // it.
    if (!bOnRec) {
        btn_capmd->setMyCtrlText(localized(look.capmdTitleKey));
    }
}

void WiFiWindow::applyOpticalAxis() {
    if (loaded_) {
        view_viewer->setOpticalAxis(wifiOpticalAxis_);
    }
}

void WiFiWindow::sizeListChanged() {
    if (!loaded_) {
        return;
    }
    // Clearing and filling the list changes its current index; the blocker keeps those signals in
    // until the method returns.
    const QSignalBlocker quiet(pop_size);
    pop_size->clear();
    // Entries must keep the order of currentSizeArray(), because onPopupSize() passes the list's
    // index straight to chooseRow().
    for (const WiFiViewData* row : mode_.currentSizeArray()) {
        pop_size->addItem(row->viewTitle());
    }
    pop_size->setCurrentIndex(mode_.currentRowIndex());
}

// Calibration is offered for the square format alone. onBtnControl() applies the same rule, since
// the panel may not exist when the format changes.
void WiFiWindow::lensModeApplied() {
    if (controlDlg_) {
        controlDlg_->setEnableCalibBtn(mode_.currentFile == kFormatSquare);
    }
}

// Makes the view's display record again from mode_. The stabilizer and gyro data are dropped
// first, so none left in the view is applied to the new record.
void WiFiWindow::makeUnfoldData() {
    if (!loaded_) {
        return;
    }
    view_viewer->setStabilizerQuaternionAndShift(nullptr, nullptr);
    view_viewer->setRollingShutterGyro(nullptr);
    view_viewer->setMode(mode_.unfoldData());
    placeViewControls();
    // While recording, the last picture is not cleared, so the view does not go blank until the
    // next frame is shown.
    if (!bOnRec) {
        view_viewer->viewClear();
    }
    // setImage() counts this down and drops that many frames before it shows one again.
    delayViewUpdate_ = kSkipAfterDisplayChange;
}

// Shows a frame if it fits the current format and the pause after a display change is over. The
// format test comes first, so a frame it refuses does not use up the pause.
void WiFiWindow::setImage(const platform::PixelBufferRef& frame) {
    if (!loaded_ || !frame) {
        return;
    }
    const int format = mode_.currentFile;
    // The colour probe reads pixels and is made for the two 2:1 formats; the others pass 0.
    const bool twoToOne = format == kFormatStitched || format == kFormatDualFisheye;
    const int probe = twoToOne ? WiFiFrameGate::checkPixelColor(frame) : 0;
    if (!WiFiFrameGate::accepts(format, frame->width(), frame->height(), probe)) {
        return;
    }
    if (delayViewUpdate_ > 0) {
        --delayViewUpdate_;
        return;
    }
    view_viewer->SetImage(frame);
    view_viewer->update();
    ++shownFrames_;
}

// May be called off the main thread: the two numbers are copied into the task and the fields are
// written on the main thread.
void WiFiWindow::setCameraFreeSpaceStill(uint64_t movieSeconds, int64_t photos) {
    kit::runOnMainThread(this, [movieSeconds, photos](WiFiWindow* self) {
        self->setCameraFreeSpaceOnMain(movieSeconds, photos);
    });
}

// Stores the numbers even before the page is loaded, and raises a negative photo count to 0. The
// text shows photos, then movie time: 12 photos and 3725 seconds read "12 | 01:02:05". Hours are
// not wrapped at 24.
void WiFiWindow::setCameraFreeSpaceOnMain(uint64_t movieSeconds, int64_t photos) {
    freeSpaceMovie_ = movieSeconds;
    freeSpaceStill_ = std::max<int64_t>(photos, 0);
    if (!loaded_) {
        return;
    }
    const uint64_t s = movieSeconds;
    txt_counter->setMyTextViewText(QString::asprintf(
        "%lld | %02llu:%02llu:%02llu", static_cast<long long>(freeSpaceStill_),
        static_cast<unsigned long long>(s / 3600), static_cast<unsigned long long>((s % 3600) / 60),
        static_cast<unsigned long long>(s % 60)));
}

void WiFiWindow::setCameraCardStatus(int64_t status) {
    // Every status other than "none" counts as a card being present. showCardToast() uses this to
    // choose between "full" and "no card".
    bSDCard = status != kCardStatusNone;
}

// Takes the camera's report that it is, or is not, recording. For kCamera410 a report that
// disagrees with the page's own bOnRec is ignored.
void WiFiWindow::notifyRecStatusError(bool recording, int64_t result) {
    if (mode_.currentCamName == kCamera410 && recording != bOnRec) {
        return;
    }
    if (recording) {
        // Counts the recording reports since the last press of start, which sets it to 0. The
        // first report starts the clock at -3, the second sets it to 1, and later ones just keep
        // it running.
        ++countNotifyRec_;
        btn_capmd->setMyCtrlText(localized("STR_Stop"));
        if (countNotifyRec_ == 1) {
            recClock_->startAt(-3);
        } else if (countNotifyRec_ == 2) {
            recClock_->startAt(1);
        } else {
            recClock_->keepRunning();
        }
        txt_rectime->show();
        return;
    }
    btn_capmd->setMyCtrlText(localized("STR_REC"));
    recClock_->stop();
    txt_rectime->hide();
    if (result == kResultCardFull) {
        showCardToast();
        setCaptureControlsEnabled(true);
    }
    // A start the camera refused before it ever reported recording: the page is not recording,
    // so the next press must start again, not stop.
    if (bOnRec && countNotifyRec_ == 0 && mode_.currentCamName != kCamera410) {
        bOnRec = false;
        setCaptureControlsEnabled(true);
    }
}

// Brings the page to idle however the recording ended. After a stop by the button it sets the same
// values again, so the order of the two does not matter.
void WiFiWindow::notifyRecComplete() {
    btn_capmd->setMyCtrlText(localized("STR_REC"));
    recClock_->stop();
    txt_rectime->hide();
    setCaptureControlsEnabled(true);
    bOnRec = false;
}

void WiFiWindow::notifySlowCard() {
    showToast(QStringLiteral("STR_SD_Card_Error"), false, true);
}

void WiFiWindow::notifyDiskFull() {
    showToast(QStringLiteral("STR_SD_Card_Full"), false, true);
}

// Answers a photo command, for which onBtnRec() has disabled the capture button. A failure enables
// it again here; on success it stays disabled until notifyStillCompleteFile().
void WiFiWindow::notifyStillStatus(int64_t result) {
    if (result == kResultCardFull) {
        showCardToast();
        btn_capmd->setEnabled(true);
        return;
    }
    if (result != 0) {
        btn_capmd->setEnabled(true);
        return;
    }
    if (mode_.currentCamName == kCamera430) {
        // This camera's toast has a second line for the file name and no time limit: it stays up
        // until notifyStillCompleteFile() brings the name or hides it.
        text_toast_file->setMyTextViewText(QString());
        showToast(QStringLiteral("STR_Capture_Files"), true, false);
    } else {
        showToast(QStringLiteral("STR_Capture_Files"), false, true);
    }
    // Counts the new photo off at once, without waiting for the next report: 12 becomes 11, and 0
    // stays 0 because negative counts are raised to 0.
    setCameraFreeSpaceOnMain(freeSpaceMovie_, freeSpaceStill_ - 1);
}

void WiFiWindow::notifyStillCompleteFile(const std::optional<QString>& file) {
    btn_capmd->setEnabled(true);
    if (file) {
        text_toast_file->setMyTextViewText(*file);
        // Starts the countdown that a two-line toast was shown without. In a one-line toast the
        // name is set but stays unseen, as its label is hidden.
        toastTimer_->start();
        view_toast->show();
    } else {
        toastTimer_->stop();
        view_toast->hide();
    }
}

bool WiFiWindow::getRecodingStatus() const {
    // A visible time means a recording, a disabled button a photo still pending. isHidden() asks
    // for the label's own state; isVisible() would also be false when just the page is hidden.
    return loaded_ && (!txt_rectime->isHidden() || !btn_capmd->isEnabled());
}

void WiFiWindow::showRecTime(int64_t seconds) {
    txt_rectime->setMyTextViewText(WiFiRecClock::text(seconds));
}

void WiFiWindow::showCardToast() {
    showToast(bSDCard ? QStringLiteral("STR_SD_Card_Full") : QStringLiteral("STR_No_SD_Card"),
              false, true);
}

void WiFiWindow::showToast(const QString& key, bool twoLines, bool timed) {
    // Setting the text returns its width, which picks the background. The text's frame is set
    // after setToastWidth(), because it takes the toast's new width.
    const double width = text_toast->setMyTextViewText(localized(key));
    setToastWidth(width);
    const QRectF textRow = layout->getFrameRect(twoLines ? kRowToastTwoLine : kRowToastOneLine);
    text_toast->setFrame(QRectF(textRow.x(), textRow.y(), view_toast->width(), textRow.height()));
    if (twoLines) {
        const QRectF fileRow = layout->getFrameRect(kRowToastFile);
        text_toast_file->setFrame(
            QRectF(fileRow.x(), fileRow.y(), view_toast->width(), fileRow.height()));
        text_toast_file->show();
    } else {
        text_toast_file->hide();
    }
    if (timed) {
        toastTimer_->start();
    } else {
        // A timer left running by an earlier toast would hide this one too soon.
        toastTimer_->stop();
    }
    view_toast->show();
    view_toast->raise();
    text_toast->show();
}

void WiFiWindow::setToastWidth(double textWidth) {
    // Text up to 120 wide keeps the small background; at 121 the toast changes to the large one,
    // 300 wide.
    const bool large = textWidth > layout->getFrameRect(kRowToastSmall).width();
    toastRow_ = large ? kRowToastLarge : kRowToastSmall;
    const QRectF toast = layout->getFrameRect(toastRow_);
    view_toast->loadImage(layout->getImageNeme(toastRow_));
    view_toast->setFrame(viewRowRect(toastRow_, toast.width()));
    text_toast->setFrame(
        QRectF(text_toast->x(), text_toast->y(), toast.width(), text_toast->height()));
    text_toast_file->setFrame(QRectF(text_toast_file->x(), text_toast_file->y(), toast.width(),
                                     text_toast_file->height()));
}

// ---- toolbar ----

void WiFiWindow::openBalloon(int balloonMode, kit::MyButton* button) {
    // A second press on the same button closes its menu. A press on another button closes the open
    // menu and shows its own.
    if (balloonWnd_->isVisible() && balloonWnd_->getBalloonMode() == balloonMode) {
        closeBalloon();
        return;
    }
    closeBalloon();
    const WiFiBalloonLists::List* list = mode_.balloonListFor(balloonMode);
    if (list == nullptr) {
        return;
    }
    showBalloonUnder(*balloonWnd_, balloonMode, view_bg, button->geometry(), 0.0, *list);
}

void WiFiWindow::closeBalloon() {
    // The shell can ask for this, through moveWindow() for one, before awakeFromNib() has made the
    // balloon.
    if (balloonWnd_) {
        balloonWnd_->close();
    }
}

// mode_ must take the choice first, since the look, the display record and whatever an observer
// reads from the page depend on it. The layout is done again last.
bool WiFiWindow::clickedButtonInBalloon(int64_t tag) {
    closeBalloon();
    mode_.applyBalloonTag(tag);
    applyLook();
    makeUnfoldData();
    postUpdateParam();
    changeLayout();
    return true;
}

void WiFiWindow::onPopupSize() {
    // A row that mode_ does not accept changes nothing, and no notification is posted.
    const bool chosen = mode_.chooseRow(pop_size->currentIndex());
    if (!chosen) {
        return;
    }
    postUpdateParam();
    applyLook();
}

void WiFiWindow::postUpdateParam() {
    platform::NotificationCenter::defaultCenter().post(MSG_WifiWinUpdateParam, this);
}

// One button with three meanings: in photo mode it takes a picture, otherwise it stops a running
// recording or starts a new one. The page changes at once and does not wait for the camera; the
// notify methods correct it later.
void WiFiWindow::onBtnRec() {
    changeLayout();
    int command = kRecCommandPhoto;
    if (mode_.captureMode == kCapPhoto) {
        btn_capmd->setEnabled(false);
    } else if (bOnRec) {
        btn_capmd->setMyCtrlText(localized("STR_REC"));
        recClock_->stop();
        txt_rectime->hide();
        setCaptureControlsEnabled(true);
        command = kRecCommandStop;
        bOnRec = false;
    } else {
        btn_capmd->setMyCtrlText(localized("STR_Stop"));
        setCaptureControlsEnabled(false);
        // Makes the next recording report count as the first. A refusal that arrives while this is
        // still 0 tells notifyRecStatusError() that the recording never began.
        countNotifyRec_ = 0;
        command = kRecCommandStart;
        bOnRec = true;
    }
    // Posted after bOnRec and the button are set, so that an answer arriving during the post finds
    // the new state.
    platform::Dictionary info;
    info.set(kKeyWifiRecCommand, platform::Value(int64_t{command}));
    platform::NotificationCenter::defaultCenter().post(MSG_WifiWinRecCommand, this, info);
}

// The projection and direction buttons are left out, so both can still be changed during a
// recording.
void WiFiWindow::setCaptureControlsEnabled(bool on) {
    btn_shot->setEnabled(on);
    btn_mode->setEnabled(on);
    pop_size->setEnabled(on);
}

// ---- control panel ----

void WiFiWindow::onBtnControl() {
    closeBalloon();
    // The panel is made on first use and reused while it exists. The calibration button is set at
    // each opening, because the format may have changed in between.
    if (!controlDlg_) {
        const QWidget* win = window();
        controlDlg_ = std::make_unique<kit::ControlDialog>(nullptr, win->frameGeometry(), window());
        controlDlg_->setDelegate(this);
    }
    controlDlg_->showWindow();
    controlDlg_->setEnableCalibBtn(mode_.currentFile == kFormatSquare);
}

void WiFiWindow::onBtnReset() {
    closeBalloon();
    steering_->resetPTRZ();
    view_viewer->update();
}

void WiFiWindow::ControlDialogOnBtn(kit::ControlDialog* sender, int code) {
    (void)sender;
    switch (code) {
        case kit::ControlDialog::kCodeCenter:
            steering_->resetPTRZ();
            view_viewer->update();
            break;
        case kit::ControlDialog::kCodeUp:
            steering_->setPTR(WiFiViewSteering::kUp);
            break;
        case kit::ControlDialog::kCodeLeft:
            steering_->setPTR(WiFiViewSteering::kLeft);
            break;
        case kit::ControlDialog::kCodeRight:
            steering_->setPTR(WiFiViewSteering::kRight);
            break;
        case kit::ControlDialog::kCodeDown:
            steering_->setPTR(WiFiViewSteering::kDown);
            break;
        case kit::ControlDialog::kCodePlus:
            steering_->setPTR(WiFiViewSteering::kZoomIn);
            break;
        case kit::ControlDialog::kCodeMinus:
            steering_->setPTR(WiFiViewSteering::kZoomOut);
            break;
        case kit::ControlDialog::kCodeCalibration:
            // A toggle: the view's adjust mode, the toolbar and the panel's slider change
            // together, and the slider is off while calibrating.
            bCalib = !bCalib;
            view_viewer->setAdjustModeWithDraw(bCalib, true);
            setButtonEnabledByCalib(bCalib);
            if (controlDlg_) {
                controlDlg_->setEnableSlider(!bCalib);
            }
            break;
        case kit::ControlDialog::kCodeClose:
            // The panel calling this method may be released here, so nothing after this point may
            // use sender.
            closeControlDialog();
            break;
        default:
            break;
    }
}

void WiFiWindow::ControlDialogOnSlider(kit::ControlDialog* sender, int speed) {
    (void)sender;
    steering_->setRolling(speed);
}

// Switching on remembers the state of the projection, direction and capture buttons, and switching
// off restores it: a direction button that was disabled before stays disabled. Calls must
// alternate, as a second "on" would store the switched-off state over the remembered one.
void WiFiWindow::setButtonEnabledByCalib(bool on) {
    if (on) {
        calibUnfoldEnabled_ = btn_unfold->isEnabled();
        calibViewEnabled_ = btn_view->isEnabled();
        calibCapmdHidden_ = btn_capmd->isHidden();
        setCaptureControlsEnabled(false);
        btn_unfold->setEnabled(false);
        btn_view->setEnabled(false);
        btn_capmd->hide();
        return;
    }
    setCaptureControlsEnabled(true);
    btn_unfold->setEnabled(calibUnfoldEnabled_);
    btn_view->setEnabled(calibViewEnabled_);
    btn_capmd->setVisible(!calibCapmdHidden_);
}

// onBtnControl() makes a new panel whenever it finds controlDlg_ empty.
void WiFiWindow::closeControlDialog() {
    releaseControlPanel(controlDlg_);
}

}  // namespace camerapages
