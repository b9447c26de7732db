/*
 * Builds the page on the first view(), then reacts to clicks, notifications and the browser's
 * callbacks. A change of source refills the type list, passes the filters to the browser, starts
 * the load and records the new source; the browser's callbacks later report the file count and
 * switch the filters back on. _targetView, _camName and _loadingFileList are what these paths
 * share, and they decide which buttons show and whether a reload may start. Work from
 * notifications that may come from other threads hops to the main queue and checks there that the
 * page still exists.
 */
#include "browser/MultiWindow.h"

#include <QScrollBar>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "browser/MultiWindowNotifications.h"
#include "browser/MyImageGridNotifications.h"
#include "camera/files/MyFileInfo.h"
#include "camera/files/QFURL.h"
#include "kit/FileChooser.h"
#include "kit/KitNotifications.h"
#include "kit/KitStrings.h"
#include "kit/MaskController.h"
#include "kit/MyFont.h"
#include "kit/ShellNotifications.h"
#include "kit/ViewerNotifications.h"
#include "kit/WorkingFolder.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

// Read by index through the Row enumerators, so the order here must match that enum. For share,
// delete, separator and download changeLayout() takes y and size from the row and works out x from
// the window's width.
const kit::MyLayoutItem tableDataMulti[17] = {
    {"", 0, 0, 800, 540, 0, 0, 0, 0},
    {"BT_CNCT_KT430Connected.png", 34, 13, 26, 40, 0, 0, 0, 0},
    {"PT_CNCT_Product.png", 22, 56, 50, 14, 0, 0, 0, 0},
    {"BT_CNCT_Disk.png", 103, 21, 25, 32, 0, 0, 0, 0},
    {"PT_CNCT_Product.png", 90, 56, 50, 14, 0, 0, 0, 0},
    {"", 154, 30, 126, 26, 0, 0, 0, 0},
    {"", 283, 30, 126, 26, 0, 0, 0, 0},
    {"BT_CMN_66x24.png", 414, 29, 66, 24, 0, 0, 0, 0},
    {"", 436, 29, 80, 28, 0, 0, 0, 0},
    {"PT_THMSZ_Minimize.png", 421, 36, 14, 14, 0, 0, 0, 0},
    {"PT_THMSZ_Enlarge.png", 517, 36, 14, 14, 0, 0, 0, 0},
    {"BT_CMN_Delete.png", 658, 22, 38, 38, 0, 0, 0, 0},
    {"BT_CMN_84x26.png", 698, 28, 84, 26, 0, 0, 0, 0},
    {"BT_CMN_Download.png", 713, 22, 38, 38, 0, 0, 0, 0},
    {"", 5, 76, 790, 456, 0, 0, 0, 0},
    {"", 275, 248, 250, 40, 0, 0, 0, 0},
    {"PT_CMN_Separator.png", 630, 26, 3, 30, 0, 0, 0, 0},
};

namespace {

constexpr const char* kCurrentDirKey = "CURRENT_DIR";
constexpr double kButtonFontSize = 12;
constexpr double kBrowserTop = 76;
constexpr double kBrowserInset = 5;
const QColor kBackground = QColor::fromRgbF(73 / 255.0f, 73 / 255.0f, 73 / 255.0f, 1.0f);
const QColor kBand = QColor::fromRgbF(110 / 255.0f, 130 / 255.0f, 173 / 255.0f, 0.2f);

// Null means a camera without a picture here; the connect observer then leaves the camera button
// as it was.
const char* cameraImage(int64_t camName) {
    switch (camName) {
        case 410:
            return "BT_CNCT_KT410Connected.png";
        case 420:
            return "BT_CNCT_KT420Connected.png";
        case 430:
            return "BT_CNCT_KT430Connected.png";
        default:
            return nullptr;
    }
}

// The folder a file URL or path names, resolved, for comparing folders.
std::optional<std::filesystem::path> canonicalFolder(const std::string& urlOrPath) {
    std::string path = urlOrPath;
    // The input may be a URL or a plain path. A URL that is not a file URL names no local folder
    // and gives none.
    if (const std::optional<QFURL> url = QFURL::parse(urlOrPath)) {
        if (!url->isFile()) {
            return std::nullopt;
        }
        path = url->path();
    }
    if (path.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) {
        return std::nullopt;
    }
    // "/a/b/" has an empty last part, so its parent "/a/b" is taken; without this it would differ
    // from the same folder written without the slash.
    if (!resolved.has_filename()) {
        resolved = resolved.parent_path();  // a trailing "/" names the same folder
    }
    return resolved;
}

std::atomic<int64_t> multiupID{0};

}  // namespace

int64_t MultiWindow::getMultiUpID() {
    // fetch_add returns the value before the increment, so the first load gets 0 and the next 1,
    // and no two calls share a number even across threads.
    return multiupID.fetch_add(1);
}

MultiWindow* MultiWindow::create(const QRect& frame, QWidget* parent) {
    auto* page = new MultiWindow(parent);
    page->setGeometry(frame);
    return page;
}

MultiWindow::MultiWindow(QWidget* parent)
    : kit::MyViewController(parent),
      layout(kit::MyLayout::createCount(tableDataMulti, kTableRows)) {
    setMinSize(QSizeF(800, 540));
}

MultiWindow::~MultiWindow() = default;

QWidget* MultiWindow::view() {
    if (!loaded_) {
        // Set before the controls are built: changeLayout(), called from awakeFromNib(), returns
        // at once while this is false, and a nested view() must not build a second set.
        loaded_ = true;
        buildControls();
        awakeFromNib();
        kit::AppDelegateSeam::reportSubviewDidLoad(kit::kSubviewLoadedBrowser);
        viewDidLoad();
        // This second run puts the controls back into their start state after viewDidLoad(), so
        // awakeFromNib() must stay repeatable: it may set properties but must not add items,
        // widgets or connections that would then exist twice.
        awakeFromNib();
        // Comes after buildControls() because some observers are bound to the grid inside
        // view_multi.
        setNotificationFuncion();
    }
    return this;
}

// Does the work that may happen only once: widgets, connections and the aspect entries. Every
// control is a child of view_bg, so Qt deletes them with it, and the QPointer members then read
// null.
void MultiWindow::buildControls() {
    view_bg = new kit::MyCustomView(this);
    btn_dv = new kit::MyButton(view_bg);
    btn_product_dv = new kit::MyButton(view_bg);
    btn_disk = new kit::MyButton(view_bg);
    btn_product_disk = new kit::MyButton(view_bg);
    pop_filetype = new QComboBox(view_bg);
    pop_aspect = new QComboBox(view_bg);
    btn_effect = new kit::MyButton(view_bg);
    sld_mag = new kit::MySlider(view_bg);
    img_mini = new kit::MyCustomView(view_bg);
    img_large = new kit::MyCustomView(view_bg);
    btn_delete = new kit::MyButton(view_bg);
    btn_share = new kit::MyButton(view_bg);
    btn_download = new kit::MyButton(view_bg);
    img_separator = new kit::MyCustomView(view_bg);
    view_multi = new MyImageBrowser(view_bg);
    text_noimage = new kit::MyTextView(view_bg);
    viewSelectArea = new kit::MyCustomView(view_bg);
    // The band is drawn under the moving pointer; without this attribute it would take the mouse
    // events that the grid needs for the drag.
    viewSelectArea->setAttribute(Qt::WA_TransparentForMouseEvents);
    const std::pair<QWidget*, const char*> names[] = {
        {view_bg, "view_bg"},
        {btn_dv, "btn_dv"},
        {btn_product_dv, "btn_product_dv"},
        {btn_disk, "btn_disk"},
        {btn_product_disk, "btn_product_disk"},
        {pop_filetype, "pop_filetype"},
        {pop_aspect, "pop_aspect"},
        {btn_effect, "btn_effect"},
        {sld_mag, "sld_mag"},
        {img_mini, "img_mini"},
        {img_large, "img_large"},
        {btn_delete, "btn_delete"},
        {btn_share, "btn_share"},
        {btn_download, "btn_download"},
        {img_separator, "img_separator"},
        {view_multi, "view_multi"},
        {text_noimage, "text_noimage"},
        {viewSelectArea, "viewSelectArea"},
    };
    for (const auto& [widget, name] : names) {
        widget->setObjectName(name);
    }
    for (kit::MyCustomView* v : {view_bg.data(), img_mini.data(), img_large.data(),
                                 img_separator.data(), viewSelectArea.data()}) {
        v->awakeFromNib();
    }
    for (kit::MyButton* b :
         {btn_dv.data(), btn_product_dv.data(), btn_disk.data(), btn_product_disk.data(),
          btn_effect.data(), btn_delete.data(), btn_share.data(), btn_download.data()}) {
        b->awakeFromNib();
    }
    sld_mag->awakeFromNib();
    text_noimage->awakeFromNib();
    connect(btn_dv, &QAbstractButton::clicked, this, [this] { onBtnDV(); });
    connect(btn_disk, &QAbstractButton::clicked, this, [this] { onBtnDisk(); });
    btn_disk->setDoubleClickActionTarget([](kit::MyButton*) {}, this);
    connect(btn_delete, &QAbstractButton::clicked, this, [this] { onBtnDelete(); });
    connect(btn_download, &QAbstractButton::clicked, this, [this] { onBtnDownload(); });
    connect(btn_share, &QAbstractButton::clicked, this, [this] { onBtnShare(); });
    // activated is sent for a choice by the user, not for changes made in code, so refilling the
    // type list in initPopupFileTypeCamName() does not start setExtraction().
    connect(pop_filetype, &QComboBox::activated, this, [this] { setExtraction(pop_filetype); });
    connect(pop_aspect, &QComboBox::activated, this, [this] { setExtraction(pop_aspect); });
    for (const char* key : {"STR_All", "STR_21", "STR_11", "STR_16943"}) {
        pop_aspect->addItem(kit::KitStrings::localized(key));
    }
    upload_ = std::make_unique<UploadQueue>(view_bg);
    // Delete is enabled only while no deletion runs and there are files.
    // thumbnailViewNotifyFileCount() applies the same two conditions from the other side, so a
    // change to one needs the same change in the other. The button is tested first since it may
    // already be gone when the handler runs.
    view_multi->view_grid()->setDeleteStateHandler([this](bool busy) {
        if (btn_delete) {
            btn_delete->setEnabled(!busy && view_multi->numberOfFiles() > 0);
        }
    });
}

void MultiWindow::awakeFromNib() {
    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    const QString regular = fonts.getFontRegular();
    view_bg->setBGColor(kBackground);
    view_bg->show();
    const struct {
        kit::MyButton* button;
        int row;
        const char* title;
        QColor colour;
    } kButtons[] = {
        {btn_dv, kRowDV, nullptr, Qt::white},
        {btn_product_dv, kRowProductDV, "STR_--", Qt::white},
        {btn_disk, kRowDisk, nullptr, Qt::white},
        {btn_product_disk, kRowProductDisk, "STR_Disk", Qt::white},
        {btn_effect, kRowEffect, "STR_Effect", Qt::white},
        {btn_delete, kRowDelete, nullptr, Qt::black},
        {btn_share, kRowShare, "STR_share_caps", Qt::white},
        {btn_download, kRowDownload, nullptr, Qt::white},
    };
    for (const auto& b : kButtons) {
        b.button->setMyCtrlButtonStrFontFontsizeColor(
            layout->getImageNeme(b.row),
            b.title != nullptr ? kit::KitStrings::localized(b.title) : QString(), regular,
            kButtonFontSize, b.colour);
    }
    // The camera button stays off until a connect notification names a known camera.
    btn_dv->setEnabled(false);
    btn_product_dv->setEnabled(false);
    btn_disk->setEnabled(true);
    btn_product_disk->setEnabled(true);
    pop_filetype->setToolTip(kit::KitStrings::localized("STR_File_Format"));
    pop_aspect->setToolTip(kit::KitStrings::localized("STR_Aspect_Ratio"));
    initPopupFileTypeCamName(false, _camName);
    btn_effect->setToolTip(kit::KitStrings::localized("STR_Effect"));
    btn_effect->hide();
    sld_mag->setMySliderKnob("PT_THMSZ_Knob.png");
    sld_mag->setMySliderTrimEnd("btn_tm_start.png", "btn_tm_end.png");
    sld_mag->setBGColorLeft(Qt::white);
    sld_mag->setToolTip(kit::KitStrings::localized("STR_Zoom"));
    sld_mag->setDelegate(this);
    sld_mag->setHasTrim(false);
    // The range is 0 to 4 and the start value 2 its middle. mySliderDidChangeValue() passes the
    // slider's value on to the browser unchanged.
    sld_mag->setMinValue(0.0);
    sld_mag->setMaxValue(4.0);
    sld_mag->setScale(1.0);
    sld_mag->setDoubleValue(2.0);
    sld_mag->setEnabled(true);
    img_mini->loadImage(layout->getImageNeme(kRowMini));
    img_large->loadImage(layout->getImageNeme(kRowLarge));
    img_separator->loadImage(layout->getImageNeme(kRowSeparator));
    btn_delete->setToolTip(kit::KitStrings::localized("STR_delete_caps"));
    btn_delete->setEnabled(true);
    btn_share->setToolTip(kit::KitStrings::localized("STR_share_caps"));
    btn_share->setColorDisable(QColor(Qt::gray));
    btn_share->setEnabled(true);
    btn_download->setToolTip(kit::KitStrings::localized("STR_Download"));
    btn_download->setEnabled(true);
    btn_download->hide();
    // Set before viewDidLoad() starts the first load, so that load's callbacks find the page.
    view_multi->setDelegate(this);
    viewSelectArea->setBGColor(kBand);
    viewSelectArea->hide();
    text_noimage->setMyTextViewFontFontsizeColor(kit::KitStrings::localized("STR_noimages"),
                                                 fonts.getFontMedium(), 18, Qt::lightGray);
    text_noimage->setAlim(1);
    text_noimage->hide();
    changeLayout();
    // May run before _targetView is set, because switching off does not depend on the source; only
    // switching on does.
    setEnabledBtnAtLoading(false);
    _targetView = kTargetDisk;
    _loadingFileList = false;
}

// Shows the folder kept in the user defaults. An empty entry becomes no URL, which msgExported()
// also reads as "no folder shown".
void MultiWindow::viewDidLoad() {
    kit::AppDelegateSeam::reportSubviewDidLoad(kit::kSubviewLoadedBrowser);
    const std::string folder = platform::UserDefaults::standard().get(kCurrentDirKey).toString();
    _currentURL = folder.empty() ? std::nullopt : std::optional<std::string>(folder);
    // Without a working folder nothing is loaded: no folder chooser at start-up.
    if (_currentURL) {
        view_multi->createItemSerial(_currentURL, getMultiUpID());
    }
    setEnabledBtnAtLoading(false);
}

void MultiWindow::setNotificationFuncion() {
    auto& center = platform::NotificationCenter::defaultCenter();
    const QPointer<MultiWindow> guard(this);
    // Wraps a page action for the main queue. The guard is tested inside the queued block, not
    // when the notification arrives, because the page may be deleted between the two.
    const auto onMain = [guard](std::function<void(MultiWindow&)> f) {
        return [guard, f = std::move(f)](const platform::Notification& n) {
            platform::Dictionary info = n.userInfo;
            platform::MainQueue::async([guard, f, info = std::move(info)] {
                (void)info;
                if (guard) {
                    f(*guard);
                }
            });
        };
    };
    const auto exported = [guard](const platform::Notification& n) {
        // The text is copied out before the hop, since n is only a reference to the sender's
        // notification and the block runs later.
        const std::string url = n.userInfo.get(kit::kKeyOutputURL).toString();
        platform::MainQueue::async([guard, url] {
            if (guard) {
                guard->msgExported(url);
            }
        });
    };
    MyImageGrid* grid = view_multi->view_grid();
    tokens_.push_back(center.addObserver(kit::MSG_MyAVPlayerRecFinished, nullptr, exported));
    tokens_.push_back(center.addObserver(MSG_MyMultiAddThumbnail, nullptr, exported));
    tokens_.push_back(center.addObserver(
        kit::MSG_MyWiFiConnected, nullptr, [guard](const platform::Notification& n) {
            const int64_t code = n.userInfo.get(kit::kKeyCameraName).toInt();
            platform::MainQueue::async([guard, code] {
                if (!guard) {
                    return;
                }
                // The code is stored even for an unknown camera, but only a known one gets its
                // picture, its caption and an enabled button.
                guard->_camName = code;
                if (const char* image = cameraImage(code)) {
                    guard->btn_dv->loadImage(image);
                    guard->btn_product_dv->setMyCtrlText(kit::KitStrings::localized("STR_DV"));
                    guard->btn_dv->setEnabled(true);
                }
            });
        }));
    tokens_.push_back(center.addObserver(
        kit::MSG_MyWiFiDisConnected, nullptr, onMain([](MultiWindow& page) {
            // Cleared first, so that showDisk() already works without a camera. The page goes back
            // to the disk only if the camera's list was showing; a disk list stays untouched, with
            // its selection.
            page._camName = 0;
            page.btn_product_dv->setMyCtrlText(kit::KitStrings::localized("STR_--"));
            page.btn_dv->setEnabled(false);
            page.btn_product_dv->setEnabled(false);
            if (page._targetView == kTargetCamera) {
                page.showDisk();
            }
        })));
    // These three observers take the grid as sender, so only its own mouse notifications move or
    // hide the band. They run directly in the sender's call, without a hop to the main queue.
    tokens_.push_back(center.addObserver(MSG_MyMultiMouseDown, grid, [this](const auto&) {
        view_multi->updateScrollViewRect();
        viewSelectArea->hide();
    }));
    tokens_.push_back(center.addObserver(MSG_MyMultiMouseUp, grid,
                                         [this](const auto&) { viewSelectArea->hide(); }));
    tokens_.push_back(center.addObserver(
        MSG_MyMultiMouseDragged, grid,
        [this](const platform::Notification& n) { msgMouseDragged(n.userInfo); }));
    // The upload queue observes its own panel's "MyMultiUploaded".
    tokens_.push_back(center.addObserver(
        kit::MSG_MyMultiDeleteCanceled, nullptr, [guard, grid](const platform::Notification& n) {
            // The null test matters: if the grid has no panel, a notification without a sender
            // would otherwise compare equal to it and cancel the deletion.
            if (guard && n.object != nullptr && n.object == grid->maskdlg()) {
                grid->cancelDelete();  // only the grid's own delete panel
            }
        }));
}

// Places the controls for the current size; the left part of the toolbar keeps its table frames
// and the right part follows the window's right edge. Does nothing until the controls exist.
void MultiWindow::changeLayout() {
    if (!loaded_) {
        return;
    }
    const double W = width();
    const double H = height();
    view_bg->setFrame(QRectF(0, 0, W, H));
    const std::pair<QWidget*, int> fixed[] = {
        {btn_dv, kRowDV},
        {btn_product_dv, kRowProductDV},
        {btn_disk, kRowDisk},
        {btn_product_disk, kRowProductDisk},
        {pop_filetype, kRowFileType},
        {pop_aspect, kRowAspect},
        {btn_effect, kRowEffect},
        {img_mini, kRowMini},
        {img_large, kRowLarge},
    };
    for (const auto& [widget, row] : fixed) {
        widget->setGeometry(kit::MyLayout::toWidgetRect(layout->getFrameRect(row)));
    }
    sld_mag->setFrame(layout->getFrameRect(kRowMag));
    const QRectF share = layout->getFrameRect(kRowShare);
    const QRectF del = layout->getFrameRect(kRowDelete);
    const QRectF separator = layout->getFrameRect(kRowSeparator);
    const QRectF download = layout->getFrameRect(kRowDownload);
    // Worked out from right to left. At a width of 800, share starts at 800 - 84 - 10 = 706,
    // delete at 706 - 38 - 12 = 656 and the separator at 656 - 3 - 20 = 633.
    const double shareX = W - share.width() - 10;
    const double deleteX = shareX - del.width() - 12;
    btn_share->setFrame(QRectF(shareX, share.y(), share.width(), share.height()));
    btn_delete->setFrame(QRectF(deleteX, del.y(), del.width(), del.height()));
    img_separator->setFrame(QRectF(deleteX - separator.width() - 20, separator.y(),
                                   separator.width(), separator.height()));
    // Download is centred on share's place, because the two take turns there: at a width of 800
    // its x is 706 + (84 - 38) * 0.5 = 729.
    btn_download->setFrame(QRectF(shareX + (share.width() - download.width()) * 0.5, download.y(),
                                  download.width(), download.height()));
    const QRectF noImage = layout->getFrameRect(kRowNoImage);
    text_noimage->setFrame(QRectF((W - noImage.width()) * 0.5, (H - noImage.height()) * 0.5,
                                  noImage.width(), noImage.height()));
    // The browser takes what the toolbar leaves: at 800 x 540 it is 790 wide and 540 - 76 - 5 =
    // 459 high.
    view_multi->setGeometry(kit::MyLayout::toWidgetRect(QRectF(
        kBrowserInset, kBrowserTop, W - 2 * kBrowserInset, H - kBrowserTop - kBrowserInset)));
    // Must follow setGeometry(), so that the thumbnails are arranged for the new size.
    view_multi->updateLayout();
    update();
}

void MultiWindow::createLocal(const std::optional<std::string>& folderURL) {
    view_multi->createItemSerial(folderURL, getMultiUpID());
}

// With the disk already showing, a click asks for another folder, and cancelling the chooser
// changes nothing. Coming from the camera, a click only returns to the stored folder.
void MultiWindow::onBtnDisk() {
    if (_targetView == kTargetDisk) {
        const std::optional<QString> folder =
            kit::FileChooser::chooseFolder(this, QString(), kit::WorkingFolder::path());
        if (!folder) {
            return;
        }
        // Kept as a file URL, the same form that viewDidLoad() and showDisk() read back from the
        // defaults.
        _currentURL = QFURL::fileURL(folder->toStdString()).toString();
        (void)platform::UserDefaults::standard().set(kCurrentDirKey, *_currentURL);
        text_noimage->hide();
        createLocal(_currentURL);
        _targetView = kTargetDisk;
        setEnabledBtnAtLoading(false);
        return;
    }
    showDisk();
}

void MultiWindow::showDisk() {
    // The order counts: typeValue() reads the refilled list, and the filters must be handed over
    // before the load that uses them starts.
    initPopupFileTypeCamName(false, _camName);
    view_multi->setExpect(typeValue(), pop_aspect->currentIndex());
    const std::string folder = platform::UserDefaults::standard().get(kCurrentDirKey).toString();
    _currentURL = folder.empty() ? std::nullopt : std::optional<std::string>(folder);
    if (_currentURL) {
        createLocal(_currentURL);
    }
    _targetView = kTargetDisk;
    _loadingFileList = true;
    // The caption buttons have no click action; their enabled state marks which source is showing.
    btn_product_dv->setEnabled(false);
    btn_product_disk->setEnabled(true);
    btn_download->hide();
    btn_share->show();
    btn_delete->show();
    text_noimage->hide();
    setEnabledBtnAtLoading(false);
}

void MultiWindow::onBtnDV() {
    // A second click on the camera does not load its list again; reroadFileListFromWifi() has to
    // get past this test.
    if (_targetView == kTargetCamera) {
        return;
    }
    initPopupFileTypeCamName(true, _camName);
    // The type list was just refilled with its first entry chosen, so the filter starts there:
    // "all" for most cameras, but movies (value 1) for camera 420, whose list has no "all".
    view_multi->setExpect(typeValue(), pop_aspect->currentIndex());
    view_multi->createWifiItemDevice(_wifi, _camName);
    _targetView = kTargetCamera;
    _loadingFileList = true;
    btn_product_dv->setEnabled(true);
    btn_product_disk->setEnabled(false);
    btn_download->show();
    btn_share->hide();
    text_noimage->hide();
    setEnabledBtnAtLoading(false);
}

void MultiWindow::reroadFileListFromWifi() {
    // A reload is dropped, not postponed, while a list is still loading, while the disk is showing
    // or when no camera is connected.
    if (_loadingFileList || _targetView == kTargetDisk || _camName == 0) {
        return;
    }
    // With the camera still set as the source, onBtnDV() would return without loading.
    _targetView = kTargetDisk;  // the camera button's path from the disk
    onBtnDV();
}

void MultiWindow::initPopupFileTypeCamName(bool camera, int64_t camName) {
    pop_filetype->clear();
    // Only camera 420 as the source lacks the combined entry. The disk list keeps it even while
    // that camera is connected, which is why the source is passed in as well as the camera.
    typeListHasAll_ = !(camera && camName == 420);
    if (typeListHasAll_) {
        pop_filetype->addItem(kit::KitStrings::localized("STR_MoviePhoto"));
    }
    pop_filetype->addItem(kit::KitStrings::localized("STR_Movie"));
    pop_filetype->addItem(kit::KitStrings::localized("STR_Photo"));
    pop_filetype->setCurrentIndex(0);
}

int64_t MultiWindow::typeValue() const {
    // Read from the list itself: a source change asks before it sets the new source.
    return pop_filetype->currentIndex() + (typeListHasAll_ ? 0 : 1);
}

void MultiWindow::setExtraction(QComboBox* sender) {
    text_noimage->hide();
    view_multi->setExpect(typeValue(), pop_aspect->currentIndex());
    // Elsewhere a new filter is enough, and a change of aspect never asks the camera for a new
    // list.
    if (sender == pop_filetype && _targetView == kTargetCamera && _camName == 420) {
        // That camera lists photos and movies apart.
        view_multi->createWifiItemDevice(_wifi, _camName);
    }
}

void MultiWindow::setEnabledBtnAtLoading(bool on) {
    if (!platform::MainQueue::isMainThread()) {
        // Only the flag travels with the block; source and camera are read when it runs, so the
        // aspect filter follows the state at that moment.
        platform::MainQueue::async([guard = QPointer<MultiWindow>(this), on] {
            if (guard) {
                guard->setEnabledBtnAtLoading(on);
            }
        });
        return;
    }
    pop_filetype->setEnabled(on);
    // When on, the aspect filter is available for the disk, and for a camera only if it is 430.
    pop_aspect->setEnabled(on && (_targetView == kTargetDisk || _camName == 430));
}

void MultiWindow::thumbnailViewCompleteThumbnail(MyImageBrowser*, bool) {
    setEnabledBtnAtLoading(true);
}

// Ends the loading state, also for an empty list, so that reroadFileListFromWifi() works again.
// The filters stay off until thumbnailViewCompleteThumbnail() arrives.
void MultiWindow::thumbnailViewNotifyFileCount(MyImageBrowser*, uint64_t count) {
    const bool any = count > 0;
    text_noimage->setVisible(!any);
    btn_share->setEnabled(any);
    btn_download->setEnabled(any);
    btn_delete->setEnabled(any && !view_multi->view_grid()->isDeleteBusy());
    // With no file left there is nothing for a single view to show, so it is told to go back.
    if (!any) {
        platform::NotificationCenter::defaultCenter().post(kit::MSG_MyBackFromSingle, this);
    }
    text_noimage->update();
    _loadingFileList = false;
}

void MultiWindow::thumbnailViewNotifyStillSelected(MyImageBrowser*, bool still) {
    // With the camera as the source share is already hidden in favour of download, and
    // setVisible(true) here would lay it over that button.
    if (_targetView == kTargetDisk) {
        btn_share->setVisible(!still);
    }
}

// Adds the two flags, so a file with neighbours on both sides gives their sum and a lone file
// gives 0.
int64_t MultiWindow::exNeighborFile() const {
    return (view_multi->hasPreviousFile() ? kNeighborPrevious : 0) +
           (view_multi->hasNextFile() ? kNeighborNext : 0);
}

// Builds the open request in the form the source needs: path info and name for a camera file, a
// URL for a disk file. A camera file must have its path info, which is dereferenced here. The date
// key is set even when the date is unknown, with an empty value.
void MultiWindow::openFile(const std::shared_ptr<MyFileInfo>& info, bool camera) {
    platform::Dictionary user;
    const platform::Value date =
        info->modifyDate() ? platform::Value(*info->modifyDate()) : platform::Value();
    if (camera) {
        user.set(kKeyFilePathInfo, *info->filePathInfo());
        user.set(kKeyFileName, info->fileName());
    } else {
        user.set(kKeyURL, info->fileURL());
    }
    user.set(kKeyDate, date);
    user.set(kKeyHasNeighborFile, exNeighborFile());
    platform::NotificationCenter::defaultCenter().post(
        camera ? MSG_MyMultiDVDoubleClick : MSG_MyMultiDoubleClick, this, user);
}

void MultiWindow::thumbnailViewDidSelectFile(MyImageBrowser*,
                                             const std::shared_ptr<MyFileInfo>& info) {
    openFile(info, false);
}

void MultiWindow::thumbnailViewDidSelectDVFile(MyImageBrowser*,
                                               const std::shared_ptr<MyFileInfo>& info) {
    openFile(info, true);
}

void MultiWindow::mySliderDidChangeValue(kit::MySlider* slider, int) {
    view_multi->setMag(slider->doubleValue());
    view_multi->updateLayout();
}

void MultiWindow::msgMouseDragged(const platform::Dictionary& info) {
    const platform::Value::Array* r = info.get(MouseDragRectKey).array();
    // The rectangle comes as exactly four numbers: x, y, width and height. Anything else is
    // ignored and the band stays as it was.
    if (r == nullptr || r->size() != 4) {
        return;
    }
    // The band is given in the window's coordinates; the band view lies in the background.
    const QPointF topLeft =
        view_bg->mapFrom(window(), QPointF((*r)[0].toDouble(), (*r)[1].toDouble()));
    viewSelectArea->setFrame(QRectF(topLeft, QSizeF((*r)[2].toDouble(), (*r)[3].toDouble())));
    viewSelectArea->show();
    viewSelectArea->raise();
}

void MultiWindow::msgExported(const std::string& outputURL) {
    if (!_currentURL) {
        return;
    }
    const std::optional<QFURL> url = QFURL::parse(outputURL);
    const std::string path = url ? url->path() : outputURL;
    const std::optional<std::filesystem::path> folder =
        canonicalFolder(std::filesystem::path(path).parent_path().string());
    const std::optional<std::filesystem::path> shown = canonicalFolder(*_currentURL);
    if (folder && shown && *folder == *shown) {
        view_multi->addThumbnail(outputURL);
    }
}

// Leaves the button's state alone; the handler set in buildControls() switches it as the grid
// becomes busy or idle.
void MultiWindow::onBtnDelete() {
    view_multi->deleteSelectedFiles(view_bg, _camName);
}

void MultiWindow::onBtnDownload() {
    view_multi->downloadSelectedFiles();
}

void MultiWindow::onBtnShare() {
    // The selection is read at the click and handed to the upload queue.
    upload_->onBtnShare(view_multi->getSelectedFiles());
}
