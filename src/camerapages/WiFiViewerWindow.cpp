/*
 * Shows one camera file's screennail in a 360 view, with a toolbar on the page and a twin of every
 * tool on the view for the full layout, where the overlay fades. The shell passes the file details
 * first and the picture second; WiFiViewerState classifies the picture, and buttons, view record
 * and layout follow from that state. A menu pick changes the state and renews the same three. The
 * widgets are built by the first call of view(). Deleting, downloading, enlarging and stepping
 * between files are only posted as notifications.
 */
#include "camerapages/WiFiViewerWindow.h"

#include <QGraphicsOpacityEffect>
#include <QStandardPaths>

#include "camera/files/QFURL.h"
#include "camerapages/PagePanels.h"
#include "camerapages/StitchViewSteering.h"
#include "camerapages/WiFiCameraCodes.h"
#include "camerapages/WiFiDownloadName.h"
#include "camerapages/WiFiWindowNotifications.h"
#include "kit/FileChooser.h"
#include "kit/KitNotifications.h"
#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MyFont.h"
#include "kit/ScreenGeometry.h"
#include "kit/ShellNotifications.h"
#include "kit/ViewerNotifications.h"
#include "kit/WarningDialog.h"
#include "media/MyAVPlayer.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "viewer/StitchViewNotifications.h"

namespace camerapages {

// Rows 1 to 8 and 14 in the page's top-left coordinates; the rest are placed on the viewer.
const kit::MyLayoutItem tableDataWiFiViewer[17] = {
    {"", 0, 0, 800, 540, 0, 0, 0, 0},
    {"BT_CMN_Back.png", 40, 10, 38, 38, 0, 0, 0, 0},
    {"BT_SGUM_MagicFlat.png", 110, 10, 38, 38, 0, 0, 0, 0},
    {"BT_SGVD_Forward.png", 180, 10, 38, 38, 0, 0, 0, 0},
    {"BT_CBOX_Calibration.png", 250, 15, 38, 29, 0, 0, 0, 0},
    {"BT_CMN_66x24.png", 383, 18, 66, 24, 0, 0, 0, 0},
    {"BT_CAPMD_LensCalib.png", 320, 10, 38, 38, 0, 0, 0, 0},
    {"BT_CMN_Delete.png", 629, 10, 38, 38, 0, 0, 0, 0},
    {"BT_CMN_Download.png", 680, 10, 38, 38, 0, 0, 0, 0},
    {"", 5, 55, 790, 476, 0, 0, 0, 0},
    {"", 5, 5, 780, 20, 0, 0, 0, 0},
    {"BT_CMN_FilePrevBig.png", 0, 223, 36, 50, 0, 0, 0, 0},
    {"BT_CMN_FileNextBig.png", 758, 223, 36, 50, 0, 0, 0, 0},
    {"", 0x88, 15, 140, 100, 0, 0, 0, 0},
    {"PT_CMN_Separator.png", 610, 14, 3, 30, 0, 0, 0, 0},
    {"ScreenEnlarge.png", 765, 5, 20, 20, 0, 0, 0, 0},
    {"ScreenNormal.png", 765, 5, 20, 20, 0, 0, 0, 0},
};

namespace {

// The eight tools need no row names, because tool t uses row t + 1: reset, the fifth tool, has row
// 5.
constexpr int kRowSeparator = 14;
constexpr int kRowEnlarge = 15;
constexpr int kRowNormal = 16;
constexpr const char* kCurrentDirKey = "CURRENT_DIR";
constexpr const char* kWorkFolderName = "ZELMAR Sphere Studio";
// In tool order, like the actions in awakeFromNib and rows 1 to 8 of the table; a tool moved in
// one of them must move in all three.
const char* const kToolTips[WiFiViewerWindow::kToolCount] = {
    "STR_Back",  "STR_Unfold_Mode", "STR_View_Mode",   "STR_Control_Area",
    "STR_Reset", "STR_Lens_Calib",  "STR_delete_caps", "STR_Download"};

QString localized(const char* key) {
    return kit::KitStrings::localized(QString::fromLatin1(key));
}

// The working folder from its setting (a file URL or a path); none when it is no folder.
std::optional<std::filesystem::path> currentDir() {
    const std::string value = platform::UserDefaults::standard().get(kCurrentDirKey).toString();
    std::string path = value;
    // Only a file URL is converted; other text is taken as a path as it stands and has to pass the
    // folder test below.
    if (const std::optional<QFURL> url = QFURL::parse(value); url && url->isFile()) {
        path = url->path();
    }
    // The overload with an error code does not throw, so an unreadable path simply counts as no
    // folder.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_directory(path, error)) {
        return std::nullopt;
    }
    return std::filesystem::path(path);
}

}  // namespace

// The geometry is set before any child exists; the widgets come with the first view() and are laid
// out for the size the page has then.
WiFiViewerWindow* WiFiViewerWindow::create(const QRect& rect, QWidget* parent) {
    auto* page = new WiFiViewerWindow(parent);
    page->setGeometry(rect);
    return page;
}

WiFiViewerWindow::WiFiViewerWindow(QWidget* parent)
    : kit::MyViewController(parent),
      layout(kit::MyLayout::createCount(tableDataWiFiViewer, kTableRows)) {}

WiFiViewerWindow::~WiFiViewerWindow() {
    // The notification handlers use both the panel and the balloon, so the observer tokens go
    // before them.
    tokens_.clear();
    controlDlg_.reset();
    balloonWnd_.reset();
}

// More than a name look-up: once the page is built, each call classifies the current picture
// again, which puts projection and direction back to their starting values, and stops automatic
// rotation in both the view and the player. Before that steering_ does not exist, hence the check.
QString WiFiViewerWindow::getID() {
    if (loaded_) {
        initBtnStatus();
        steering_->setRolling(0);
        if (player) {
            player->setViewRolling(0);
        }
    }
    return QStringLiteral("WiFiViewerWindow");
}

QWidget* WiFiViewerWindow::view() {
    if (!loaded_) {
        // Set before the widgets are built, because changeLayout, called at the end of
        // awakeFromNib, does nothing while this is false.
        loaded_ = true;
        awakeFromNib();
        kit::AppDelegateSeam::reportSubviewDidLoad(kit::kSubviewLoadedCamera);
    }
    return this;
}

void WiFiViewerWindow::setPlayer(std::shared_ptr<media::MyAVPlayer> p) {
    player = std::move(p);
    // The state keeps a plain pointer and the page's shared pointer keeps the player alive, so the
    // two must change together. Assigning player directly would leave the state with the previous
    // one.
    state_.setPlayer(player.get());
}

void WiFiViewerWindow::awakeFromNib() {
    setMinSize(layout->getFrameRect(0).size());
    view_bg = new kit::MyCustomView(this);
    view_bg->loadImage(layout->getImageNeme(0));
    view_bg->setBGColor(QColor(73, 73, 73));
    view_bg->show();
    view_viewer = new viewer::StitchView(this);
    view_viewer->setBGColor(QColor::fromRgbF(0.25f, 0.25f, 0.25f));
    view_viewer->setDelegateOwner(this);
    steering_ = new StitchViewSteering(view_viewer);

    using Action = void (WiFiViewerWindow::*)();
    // Same order as the tools, since the loop below connects entry t to tool t.
    const Action actions[kToolCount] = {
        &WiFiViewerWindow::onBtnBack,   &WiFiViewerWindow::onBtnUnfold,
        &WiFiViewerWindow::onBtnView,   &WiFiViewerWindow::onBtnControl,
        &WiFiViewerWindow::onBtnReset,  &WiFiViewerWindow::onBtnLens,
        &WiFiViewerWindow::onBtnDelete, &WiFiViewerWindow::onBtnDownload};
    const QString reset = localized("STR_Reset");
    for (int t = 0; t < kToolCount; ++t) {
        // The toolbar button is a child of the page and its twin a child of the viewer, so the
        // twin is drawn over the picture and moves with the viewer. Both get the same picture,
        // tooltip and action.
        for (kit::MyButton** slot : {&tools_[t], &twins_[t]}) {
            auto* b = new kit::MyButton(slot == &tools_[t] ? static_cast<QWidget*>(this)
                                                           : static_cast<QWidget*>(view_viewer));
            if (t == kReset) {
                // Reset is the one tool with its title written on the picture. A translation of
                // more than 15 characters is set at size 7 instead of 12 to fit the 66-wide
                // button.
                b->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(t + 1), reset,
                                                       kit::MyFont::sharedMyFont().getFontRegular(),
                                                       reset.size() > 15 ? 7.0 : 12.0,
                                                       QColor(Qt::white));
            } else {
                b->loadImage(layout->getImageNeme(t + 1));
            }
            b->setToolTip(localized(kToolTips[t]));
            b->setEnabled(true);
            // The member pointer is copied into the lambda, as the array is gone once this method
            // returns.
            connect(b, &QAbstractButton::clicked, this, [this, a = actions[t]] { (this->*a)(); });
            *slot = b;
        }
    }
    img_separator = new kit::MyCustomView(this);
    img_osd_separator = new kit::MyCustomView(view_viewer);
    for (kit::MyCustomView* s : {img_separator, img_osd_separator}) {
        s->loadImage(layout->getImageNeme(kRowSeparator));
    }
    btn_prev = new kit::MyButton(view_viewer);
    btn_next = new kit::MyButton(view_viewer);
    btn_enlarge = new kit::MyButton(view_viewer);
    btn_prev->loadImage(layout->getImageNeme(11));
    btn_next->loadImage(layout->getImageNeme(12));
    btn_enlarge->loadImage(layout->getImageNeme(kRowEnlarge));
    for (kit::MyButton* b : {btn_prev, btn_next, btn_enlarge}) {
        b->setEnabled(true);
        b->show();
    }
    connect(btn_prev, &QAbstractButton::clicked, this, [this] { onBtnPrev(); });
    connect(btn_next, &QAbstractButton::clicked, this, [this] { onBtnNext(); });
    connect(btn_enlarge, &QAbstractButton::clicked, this, [this] { onBtnEnlarge(); });

    txt_filename = new kit::MyTextView(view_viewer);
    // Placeholder text; the real line is set with the file details.
    txt_filename->setMyTextViewFontFontsizeColor(QStringLiteral("/abc/def/hij.mp4"),
                                                 QStringLiteral("NotoSansCJKtc-Regular"), 10.0,
                                                 QColor(Qt::white));
    txt_filename->setFringeCol(true, QColor(Qt::gray));
    txt_filename->setAlim(2);
    txt_time = new kit::MyTextView(view_viewer);
    txt_time->setMyTextViewFontFontsizeColor(QStringLiteral("00:00:00"),
                                             kit::MyFont::sharedMyFont().getFontMedium(), 33.0,
                                             QColor(Qt::white));
    txt_time->setFringeCol(true, QColor(76, 76, 76));
    txt_time->hide();

    // Everything on the overlay fades together.
    std::vector<QWidget*> faded(twins_.begin(), twins_.end());
    faded.insert(faded.end(),
                 {img_osd_separator, btn_prev, btn_next, btn_enlarge, txt_time, txt_filename});
    for (QWidget* w : faded) {
        auto* effect = new QGraphicsOpacityEffect(w);
        effect->setOpacity(1.0);
        // The widget takes ownership of its effect, so osdEffects_ only borrows the pointers and
        // must not be used after the widgets are gone.
        w->setGraphicsEffect(effect);
        osdEffects_.push_back(effect);
    }
    // Made after every widget that setOSDAlpha touches, because the first changeLayout below
    // already sets the opacity through it.
    overlay_ = new WiFiViewerOverlay(this, [this](double alpha) { setOSDAlpha(alpha); });

    auto& center = platform::NotificationCenter::defaultCenter();
    // Turns a handler without arguments into an observer that runs on the main thread, whichever
    // thread posts the notification; widgets may be touched only there.
    const auto onMain = [this](void (WiFiViewerWindow::*handler)()) {
        return [this, handler](const platform::Notification&) {
            kit::runOnMainThread(this, [handler](WiFiViewerWindow* self) { (self->*handler)(); });
        };
    };
    tokens_.push_back(center.addObserver(kit::MSG_MyWiFiDisConnected, nullptr,
                                         onMain(&WiFiViewerWindow::wifiDisConnected)));
    tokens_.push_back(
        center.addObserver(kit::MSG_WindowFull, nullptr, onMain(&WiFiViewerWindow::moveWindow)));
    // A tab change has two observers: this one releases the control panel, the next closes the
    // menu and renews the overlay.
    tokens_.push_back(center.addObserver(kit::MSG_MyChangedTAB, nullptr,
                                         onMain(&WiFiViewerWindow::closeControlDialog)));
    tokens_.push_back(
        center.addObserver(kit::MSG_MyChangedTAB, nullptr, onMain(&WiFiViewerWindow::moveWindow)));
    tokens_.push_back(center.addObserver(viewer::MSG_MyMouseDown, nullptr,
                                         onMain(&WiFiViewerWindow::moveWindow)));

    changeLayout(false);
    view_viewer->show();
    bEnlarge = false;
    balloonWnd_ = std::make_unique<kit::BalloonWindow>(this);
    balloonWnd_->setDelegate(this);
}

// ---- classification and the view record ----

void WiFiViewerWindow::initBtnStatus() {
    // Without a picture there is no size to classify, so the page keeps the state it has.
    if (!image_) {
        return;
    }
    bCalib = false;
    // Calibration may still be on from the previous file. The adjust mode, the colour and the
    // effect go back to neutral, and the tools that calibration disables are enabled again.
    view_viewer->setAdjustModeWithDraw(false, false);
    view_viewer->setColorRGB(viewer::StitchView::kColorNormal, 1.0f, 1.0f, 1.0f);
    if (player) {
        player->setEffectParameter(0);
    }
    for (Tool t : {kBack, kUnfold, kView, kDelete, kDownload}) {
        setToolEnabled(t, true);
    }
    // Comes before everything that reads state_ below. The file details tell a dual-fisheye
    // picture from a stitched one, so they have to be set before the picture arrives; with none
    // the classification goes by size alone.
    state_.classify(image_->width(), image_->height(), hasFileInfo_ ? &filePathInfo_ : nullptr);
    if (state_.closesControlPanel()) {
        closeControlDialog();
    }
    if (state_.currentFile == kFormatStitched || state_.currentFile == kFormatDualFisheye) {
        // Only the two-to-one kinds take the camera's optical axis; for other kinds the view is
        // not given one here.
        view_viewer->setOpticalAxis(wifiOpticalAxis_);
    }
    setButtonHidden(state_.bFullScreen);
    for (kit::MyButton* b : {tools_[kUnfold], twins_[kUnfold]}) {
        b->loadImage(state_.unfoldImage);
    }
    for (kit::MyButton* b : {tools_[kView], twins_[kView]}) {
        b->loadImage(state_.viewImage);
    }
    // Overrides the general enabling above: the flat projections 0 to 2 offer no choice of
    // direction.
    setToolEnabled(kView, state_.viewEnabled);
    makeUnfoldData();
    if (controlDlg_) {
        // Calibration is offered for square pictures only, so an open panel has to follow the new
        // kind.
        controlDlg_->setEnableCalibBtn(state_.currentFile == kFormatSquare);
    }
    updateOSD();
}

void WiFiViewerWindow::makeUnfoldData() {
    // Motion correction is cleared first, so that nothing left on the view from earlier use
    // applies to this still picture.
    view_viewer->setStabilizerQuaternionAndShift(nullptr, nullptr);
    view_viewer->setRollingShutterGyro(nullptr);
    // Building the record also sets the player's still size and output aspect, so this call keeps
    // view and player in step.
    view_viewer->setMode(state_.unfoldData());
    changeLayoutFileName();
}

// ---- layout ----

void WiFiViewerWindow::changeLayout(bool playerOnly) {
    // The flag is kept even before the widgets exist; the rest of the method needs them.
    state_.bFullScreen = playerOnly;
    if (!loaded_) {
        return;
    }
    const double w = width();
    const double h = height();
    view_bg->setFrame(QRectF(0, 0, w, h));
    // These six keep their table positions whatever the width. Delete, download and the separator
    // are placed from the right edge instead, and only their size and y come from the table.
    for (int t = kBack; t <= kLens; ++t) {
        tools_[t]->setFrame(layout->getFrameRect(t + 1));
    }
    // Works from the right edge inwards. At a width of 800 download starts at 800 - 38 - 10 = 752,
    // delete at 752 - 38 - 12 = 702 and the separator at 702 - 3 - 20 = 679.
    const auto rightGroup = [this](double width, int row) {
        const double download = width - layout->getFrameRect(8).width() - 10;
        if (row == 8) {
            return download;
        }
        const double del = download - layout->getFrameRect(7).width() - 12;
        return row == 7 ? del : del - layout->getFrameRect(kRowSeparator).width() - 20;
    };
    const auto atX = [this](int row, double x) {
        QRectF r = layout->getFrameRect(row);
        r.moveLeft(x);
        return r;
    };
    tools_[kDownload]->setFrame(atX(8, rightGroup(w, 8)));
    tools_[kDelete]->setFrame(atX(7, rightGroup(w, 7)));
    img_separator->setFrame(atX(kRowSeparator, rightGroup(w, kRowSeparator)));
    // The normal layout leaves 55 above for the toolbar and 5 on the other sides: a page of 800 x
    // 540 gives a viewer of 790 x 480. The overlay is placed from the viewer's size, so this has
    // to come before changeLayoutFileName.
    view_viewer->setFrame(kit::MyLayout::toWidgetRect(playerOnly ? QRectF(0, 0, w, h)
                                                                 : QRectF(5, 55, w - 10, h - 60)));
    changeLayoutFileName();
    updateOSD();
    // In the full layout the first fade step comes only after a timer interval, so the change from
    // toolbar to twins is made here at once.
    setButtonHidden(playerOnly);
    update();
}

void WiFiViewerWindow::changeLayoutFileName() {
    const QRect viewRect(0, 0, view_viewer->width(), view_viewer->height());
    const double vw = viewRect.width();
    const double vh = viewRect.height();
    // Everything on the viewer is given from its lower-left corner, y upwards.
    const auto place = [&](QWidget* widget, const QRectF& yUp) {
        widget->setGeometry(kit::qtRectFromYUp(yUp, viewRect));
    };
    // In the full layout the line sits 75 below the top edge, clear of the twins, the lowest of
    // which end at 68. In the normal layout there are no twins, and it sits 5 below the edge.
    place(txt_filename,
          state_.bFullScreen ? QRectF(25, vh - 95, vw - 40, 20) : QRectF(5, vh - 25, vw - 40, 20));
    place(btn_prev, QRectF(10, (vh - 50) / 2, 36, 50));
    place(btn_next, QRectF(vw - 36 - 10, (vh - 50) / 2, 36, 50));
    place(btn_enlarge, QRectF(vw - 25, vh - 25, 20, 20));
    for (int t = kBack; t <= kLens; ++t) {
        const QRectF row = layout->getFrameRect(t + 1);
        // Turns the table's distance from the top into one from the bottom. With a viewer height
        // of 540, a button 38 high at y 10 gets 540 - 38 - 10 = 492.
        place(twins_[t], QRectF(row.x(), vh - row.height() - row.y(), row.width(), row.height()));
    }
    // Places a right-hand twin 20 lower than the table says. It then covers 30 to 68 from the top
    // and stays clear of the enlarge button, which covers 5 to 25 in the same corner.
    const auto lower = [&](QWidget* widget, int row, double x) {
        const QRectF r = layout->getFrameRect(row);
        place(widget, QRectF(x, vh - r.height() - r.y() - 20, r.width(), r.height()));
    };
    // The same arithmetic as rightGroup in changeLayout, taken from the viewer's width; change the
    // two together so that the tools do not jump between layouts.
    const double download = vw - layout->getFrameRect(8).width() - 10;
    const double del = download - layout->getFrameRect(7).width() - 12;
    lower(twins_[kDownload], 8, download);
    lower(twins_[kDelete], 7, del);
    lower(img_osd_separator, kRowSeparator, del - layout->getFrameRect(kRowSeparator).width() - 20);
    place(txt_time, QRectF((vw - 140) / 2, 15, 140, 100));
}

void WiFiViewerWindow::setButtonHidden(bool playerOnly) {
    // Shows at most one of a tool and its twin: the layout picks which, and a tool that the source
    // kind does not allow is hidden in both.
    const auto pair = [playerOnly](QWidget* toolbar, QWidget* twin, bool allowed) {
        toolbar->setVisible(allowed && !playerOnly);
        twin->setVisible(allowed && playerOnly);
    };
    const bool projection = state_.showsProjectionControls();
    pair(tools_[kBack], twins_[kBack], true);
    pair(img_separator, img_osd_separator, true);
    pair(tools_[kDelete], twins_[kDelete], true);
    pair(tools_[kDownload], twins_[kDownload], true);
    for (Tool t : {kUnfold, kView, kControl, kReset}) {
        pair(tools_[t], twins_[t], projection);
    }
    pair(tools_[kLens], twins_[kLens], state_.showsLens());
}

// ---- overlay ----

double WiFiViewerWindow::overlayOpacity() const {
    // setOSDAlpha gives every effect the same value, so the first one speaks for all.
    return osdEffects_.empty() ? 1.0 : osdEffects_.front()->opacity();
}

void WiFiViewerWindow::updateOSD() {
    // The overlay is null until the page is built, and calls such as setFullscreen can come before
    // that.
    if (overlay_ != nullptr) {
        overlay_->update(state_.bFullScreen);
    }
}

void WiFiViewerWindow::setOSDAlpha(double alpha) {
    for (QGraphicsOpacityEffect* effect : osdEffects_) {
        effect->setOpacity(alpha);
    }
    // Visibility is restored on every visible step, since a fade out has hidden the widgets. The
    // twins go through setButtonHidden, so only those allowed for the source kind return.
    if (alpha > 0.0) {
        setButtonHidden(state_.bFullScreen);
        btn_prev->show();
        btn_next->show();
        btn_enlarge->show();
        txt_time->setVisible(durationMs_ != 0);
        txt_filename->show();
        return;
    }
    // A widget at zero opacity would still take clicks, so the faded overlay is hidden as well.
    // The toolbar needs nothing here, because the fade reaches zero only in the full layout, where
    // it is already hidden.
    for (kit::MyButton* twin : twins_) {
        twin->hide();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{btn_prev, btn_next, btn_enlarge, txt_time,
                                                      txt_filename, img_osd_separator}) {
        w->hide();
    }
}

// ---- the shell's calls ----

void WiFiViewerWindow::setFileInfoFilenameDatePrevNextCamNameOpticalAxis(
    const platform::Dictionary& info, const QString& fileName, int64_t secondsSinceEpoch, bool prev,
    bool next, int64_t camera, const viewer::_OpticalAxis_t* axis) {
    // The widgets must exist before they are filled, and this may be the first call the page gets.
    view();
    filePathInfo_ = info;
    hasFileInfo_ = true;
    fileName_ = fileName;
    state_.currentCamName = camera;
    // Only the pointer is kept and initBtnStatus reads it later, so the axis has to outlive this
    // call and stay valid while the file is shown.
    wifiOpticalAxis_ = axis;
    txt_filename->setMyTextViewText(WiFiViewerState::fileLine(secondsSinceEpoch, fileName));
    btn_prev->setEnabled(prev);
    btn_next->setEnabled(next);
    durationMs_ = WiFiViewerState::durationMs(&info);
    if (const std::optional<QString> text = WiFiViewerState::durationText(durationMs_)) {
        txt_time->setMyTextViewText(*text);
        txt_time->show();
    } else {
        txt_time->hide();
    }
}

void WiFiViewerWindow::setImage(const platform::PixelBufferRef& screennail) {
    view();
    // No picture means no change: the page keeps the one it has.
    if (!screennail) {
        return;
    }
    // Stored first, because initBtnStatus reads the size from image_. The view gets the picture
    // last, when the mode for its projection is already set.
    image_ = screennail;
    initBtnStatus();
    changeLayout(state_.bFullScreen);
    view_viewer->SetImage(image_);
    view_viewer->update();
}

// Does not choose the layout; changeLayout does that. Entering full screen closes both panels,
// while leaving it brings those still open back to the front.
void WiFiViewerWindow::setFullscreen(bool on) {
    if (on) {
        closeControlDialog();
        closeLensCalibDialog();
    } else {
        closeMenu();
        for (QWidget* panel :
             {controlDlg_ ? static_cast<QWidget*>(controlDlg_->panel()) : nullptr,
              lensCalibDlg_ ? static_cast<QWidget*>(lensCalibDlg_->panel()) : nullptr}) {
            if (panel != nullptr && panel->isVisible()) {
                panel->show();
                panel->raise();
            }
        }
    }
    updateOSD();
}

// Shared by window changes, tab changes and mouse presses: an open menu would be left in the wrong
// place, and any such event brings a faded overlay back.
void WiFiViewerWindow::moveWindow() {
    closeMenu();
    updateOSD();
}

void WiFiViewerWindow::mouseDownInOtherRect() {
    moveWindow();
}

void WiFiViewerWindow::wifiDisConnected() {
    moveWindow();
    // These four need the camera, so they go off when it is lost. The picture already loaded can
    // still be viewed and steered.
    btn_prev->setEnabled(false);
    btn_next->setEnabled(false);
    setToolEnabled(kDelete, false);
    setToolEnabled(kDownload, false);
}

// ---- menus ----

void WiFiViewerWindow::openMenu(int balloonMode, Tool button) {
    // A second press of the same button closes its menu; a press of the other button replaces the
    // open menu with its own.
    if (balloonWnd_->isVisible() && balloonWnd_->getBalloonMode() == balloonMode) {
        closeMenu();
        return;
    }
    closeMenu();
    updateOSD();
    const WiFiBalloonLists::List* list = state_.menuFor(balloonMode);
    // The plain 4:3 and 16:9 kinds have no menus, so the press ends here with any open menu
    // closed.
    if (list == nullptr) {
        return;
    }
    // The toolbar button's geometry serves both layouts, even while it is hidden: the twins of
    // these two buttons have the same table coordinates on the viewer, which fills the page in the
    // full layout.
    showBalloonUnder(*balloonWnd_, balloonMode, view_bg, tools_[button]->geometry(),
                     state_.bFullScreen ? view_viewer->y() : 0.0, *list);
}

void WiFiViewerWindow::closeMenu() {
    if (balloonWnd_) {
        balloonWnd_->close();
    }
}

bool WiFiViewerWindow::clickedButtonInBalloon(int64_t tag) {
    closeMenu();
    updateOSD();
    // The state changes first, as the pictures, the enabled flag and the record below are read
    // from it. With projection 0 shown, tag 3 moves to another group, so the direction becomes 106
    // and the direction button is enabled.
    state_.applyMenuTag(tag);
    for (kit::MyButton* b : {tools_[kUnfold], twins_[kUnfold]}) {
        b->loadImage(state_.unfoldImage);
    }
    for (kit::MyButton* b : {tools_[kView], twins_[kView]}) {
        b->loadImage(state_.viewImage);
    }
    setToolEnabled(kView, state_.viewEnabled);
    update();
    makeUnfoldData();
    changeLayout(state_.bFullScreen);
    return true;
}

// ---- buttons ----

void WiFiViewerWindow::onBtnControl() {
    closeMenu();
    updateOSD();
    // Made on demand, and again after closeControlDialog has released it, with the player the page
    // holds at that moment.
    if (!controlDlg_) {
        controlDlg_ =
            std::make_unique<kit::ControlDialog>(player, window()->frameGeometry(), window());
        controlDlg_->setDelegate(this);
    }
    controlDlg_->showWindow();
    controlDlg_->setEnableCalibBtn(state_.currentFile == kFormatSquare);
}

void WiFiViewerWindow::ControlDialogOnBtn(kit::ControlDialog* sender, int code) {
    (void)sender;
    // Indexed by the panel's button code, whose order differs from that of the bits: code 2 is
    // left, with bit 4, and code 4 is down, with bit 2. Codes 0 and 5 have no movement.
    const int bits[] = {0,
                        WiFiViewSteering::kUp,
                        WiFiViewSteering::kLeft,
                        WiFiViewSteering::kRight,
                        WiFiViewSteering::kDown,
                        0,
                        WiFiViewSteering::kZoomIn,
                        WiFiViewSteering::kZoomOut};
    // The named codes are tested before the table, so the range check at the end sees only the
    // remaining ones and keeps the index inside the eight entries.
    if (code == kit::ControlDialog::kCodeCenter) {
        steering_->resetPTRZ();
        view_viewer->update();
    } else if (code == kit::ControlDialog::kCodeCalibration) {
        bCalib = !bCalib;
        view_viewer->setAdjustModeWithDraw(bCalib, true);
        for (Tool t : {kBack, kUnfold, kView, kDelete, kDownload}) {
            // Projection, direction and the file must not change while calibrating, so these tools
            // are off until it ends. The control button is not among them, so the panel that ends
            // calibration can still be reached.
            setToolEnabled(t, !bCalib);
        }
        if (controlDlg_) {
            controlDlg_->setEnableSlider(!bCalib);
        }
    } else if (code == kit::ControlDialog::kCodeClose) {
        closeControlDialog();
    } else if (code > 0 && code < static_cast<int>(std::size(bits))) {
        steering_->setPTR(bits[code]);
    }
}

void WiFiViewerWindow::ControlDialogOnSlider(kit::ControlDialog* sender, int speed) {
    (void)sender;
    steering_->setRolling(speed);
}

void WiFiViewerWindow::closeControlDialog() {
    releaseControlPanel(controlDlg_);
}

void WiFiViewerWindow::onBtnReset() {
    closeMenu();
    updateOSD();
    steering_->resetPTRZ();
    view_viewer->update();
}

void WiFiViewerWindow::onBtnLens() {
    closeMenu();
    updateOSD();
    if (!lensCalibDlg_) {
        lensCalibDlg_ =
            std::make_unique<viewer::LensCalibDialog>(player, window()->frameGeometry(), window());
    }
    lensCalibDlg_->setDelegate(this);
    lensCalibDlg_->showWindow();
}

void WiFiViewerWindow::LensCalibDialogOnBtnClose(viewer::LensCalibDialog* sender, bool close) {
    (void)sender;
    (void)close;
    // The caller is the panel being closed, so it must not be destroyed before this call returns.
    closeLensCalibDialog();
}

void WiFiViewerWindow::LensCalibDialogChangePresetRadiusARadiusBStitchPos(
    viewer::LensCalibDialog* sender, int64_t preset, double radiusA, double radiusB,
    double stitchPos) {
    (void)sender;
    (void)preset;
    (void)radiusA;
    (void)radiusB;
    (void)stitchPos;
    // The arguments are not used: the record reads radii and stitch position back from the player.
    // It is rebuilt only for kCamera430, the one camera whose lens type also comes from the
    // player.
    if (state_.currentCamName == kCamera430) {
        makeUnfoldData();
    }
}

void WiFiViewerWindow::closeLensCalibDialog() {
    releasePanelLater(lensCalibDlg_);
}

void WiFiViewerWindow::onBtnBack() {
    // Enlargement is undone first, so that MSG_PlayerFull with false goes out before the message
    // that leaves the page.
    if (bEnlarge) {
        onBtnEnlarge();
    }
    tools_[kBack]->setBgState(0);
    closeMenu();
    closeControlDialog();
    updateOSD();
    postSelf(kit::MSG_MyBackFromSingle);
    view_viewer->viewClear();
    view_viewer->update();
}

void WiFiViewerWindow::onBtnEnlarge() {
    // Loads the picture for the state being entered, since bEnlarge is flipped on the next line.
    // The notification below then carries the new value.
    btn_enlarge->loadImage(layout->getImageNeme(bEnlarge ? kRowEnlarge : kRowNormal));
    bEnlarge = !bEnlarge;
    btn_enlarge->setBgState(0);
    closeMenu();
    updateOSD();
    platform::Dictionary info;
    info.set(kit::kKeyModePlayerFull, platform::Value(bEnlarge));
    platform::NotificationCenter::defaultCenter().post(kit::MSG_PlayerFull, this, info);
}

void WiFiViewerWindow::onBtnDelete() {
    closeMenu();
    updateOSD();
    platform::Dictionary info;
    // A guarded pointer turns null when the widget is destroyed, so a receiver that keeps it can
    // tell whether the page is still there.
    info.set(kit::kKeyView,
             platform::Value::fromObject(std::make_shared<QPointer<QWidget>>(view_bg)));
    platform::NotificationCenter::defaultCenter().post(kit::MSG_MyViewerDeleteCurrent, this, info);
}

void WiFiViewerWindow::onBtnPrev() {
    closeMenu();
    postSelf(kit::MSG_MyViewerSelectPrev);
}

void WiFiViewerWindow::onBtnNext() {
    closeMenu();
    postSelf(kit::MSG_MyViewerSelectNext);
}

void WiFiViewerWindow::postSelf(std::string_view name) {
    platform::NotificationCenter::defaultCenter().post(name, this);
}

// Decides where the file is saved. A name that cannot be split is refused with a warning. With a
// valid working folder the target is found there without asking; otherwise the user picks it in a
// file chooser, and the folder picked is stored for the next download. inPanel is true only for a
// path picked by the user, and an empty result means no download.
std::optional<std::filesystem::path> WiFiViewerWindow::downloadTarget(bool& inPanel) {
    inPanel = false;
    const std::string name = fileName_.toStdString();
    if (!WiFiDownloadName::split(name)) {
        kit::WarningDialog::displayWaringWideMessageFile(QRectF(window()->frameGeometry()), true,
                                                         localized("STR_Save_Failed"), fileName_,
                                                         window());
        return std::nullopt;
    }
    if (const std::optional<std::filesystem::path> folder = currentDir()) {
        return WiFiDownloadName::getDownloadURL(*folder, name);
    }
    const std::vector<std::string> types = WiFiDownloadName::allowedFileTypes(name);
    if (types.empty()) {
        return std::nullopt;
    }
    // Any first type other than MP4 gets the picture filter.
    const QString filter = types[0] == "MP4" ? QStringLiteral("Movies (*.MP4 *.mp4)")
                                             : QStringLiteral("Pictures (*.JPG *.jpg)");
    const std::filesystem::path start =
        std::filesystem::path(
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString()) /
        kWorkFolderName / name;
    const std::optional<QString> chosen = kit::FileChooser::chooseSave(
        this, QString(), QString::fromStdString(start.string()), filter);
    if (!chosen) {
        return std::nullopt;
    }
    const std::filesystem::path path(chosen->toStdString());
    // A failure here is only logged: the download goes on to the chosen path, and the user is
    // asked again next time.
    if (!platform::UserDefaults::standard()
             .set(kCurrentDirKey, QFURL::fileURL(path.parent_path().string()).toString())
             .ok()) {
        platform::Log::line("WiFiViewerWindow: the working folder could not be stored");
    }
    inPanel = true;
    return path;
}

void WiFiViewerWindow::onBtnDownload() {
    closeMenu();
    updateOSD();
    bool inPanel = false;
    const std::optional<std::filesystem::path> target = downloadTarget(inPanel);
    if (!target) {
        return;
    }
    platform::Dictionary record;
    record.set(kKeyFilePathInfo, platform::Value(filePathInfo_));
    record.set(kKeySaveURL, platform::Value(QFURL::fileURL(target->string()).toString()));
    if (!inPanel) {
        record.set(kKeyKeepExisting, true);  // a free name: never over a file that appears there
    }
    platform::Dictionary info;
    // The request is a list of records, here with a single one that holds the file's details and
    // the target as a file URL.
    info.set(kKeyDownloadData, platform::Value(platform::Value::Array{platform::Value(record)}));
    platform::NotificationCenter::defaultCenter().post(MSG_MyWiFiDownload, this, info);
}

// Changes tool and twin together, so that switching the layout never shows a different enabled
// state.
void WiFiViewerWindow::setToolEnabled(Tool t, bool on) {
    tools_[t]->setEnabled(on);
    twins_[t]->setEnabled(on);
}

}  // namespace camerapages
