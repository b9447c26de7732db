/*
 * Builds the about box in its constructor, then lets the caller place it and run it modally. The
 * constructor makes the panel with its controls and ends in awakeFromNib, which fills in texts,
 * pictures and frames; moveDlg relies on the size set there and keeps the owner's frame for the
 * licence window. While runModal waits, a button's click handler does its work and stops the modal
 * run, and runModal then hides the panel. Both links go through openUrl, whose replaceable opener
 * is shared by all boxes.
 */
#include "kit/DialogAbout.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "kit/DialogPlacement.h"
#include "kit/KitImageNames.h"
#include "kit/KitStrings.h"
#include "kit/LicenseTextWindow.h"
#include "kit/MyFont.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

namespace kit {

// Row 0 gives the box its picture and size, row 1 the close button's picture and its frame inside
// the box: 369 + 46 = 415, so the button ends 5 short of the right edge at 420.
const MyLayoutItem tableDataAbout[2] = {
    {"BG_CMN_AboutMac.png", 0, 0, 420, 232, 0, 0, 0, 0},
    {"btn_close.png", 369, 7, 46, 18, 0, 0, 0, 0},
};

namespace {

DialogAbout::UrlOpener& opener() {
    static DialogAbout::UrlOpener open;
    return open;
}

const QColor kLinkColour = QColor::fromRgbF(0.0f, 166 / 255.0f, 1.0f, 1.0f);

// The frames of the texts and the product picture inside the 420 by 232 box.
constexpr QRectF kTitleFrame(0, 8, 420, 24);
// Centred by hand: (420 - 200) / 2 = 110, so another box width needs another x here.
constexpr QRectF kAppNameFrame(110, 44, 200, 50);
constexpr QRectF kVersionFrame(0, 98, 420, 20);
constexpr QRectF kCompanyFrame(0, 120, 420, 18);
constexpr QRectF kRightsFrame(0, 138, 420, 18);
constexpr QRectF kInformationFrame(0, 160, 420, 30);
// The link spans x 188 to 333 and the licence x 48 to 113 on the same row, so their click areas do
// not overlap.
constexpr QRectF kLinkFrame(188, 197, 145, 25);
constexpr QRectF kLicenseFrame(48, 197, 65, 25);

}  // namespace

DialogAbout::DialogAbout(QWidget* owner)
    : layout(MyLayout::createCount(tableDataAbout, kTableRows)) {
    // The controls are children of view_bg, and view_bg of the panel, so Qt deletes them together
    // with the panel; the QPointer members then read null.
    panel_ = new MyCustomPanel(owner);
    panel_->setObjectName("DialogAbout");
    view_bg = new MyCustomView(panel_);
    text_title = new MyTextView(view_bg);
    text_version = new MyTextView(view_bg);
    text_coryright1 = new MyTextView(view_bg);
    text_coryright2 = new MyTextView(view_bg);
    text_information = new MyTextView(view_bg);
    view_appname = new MyCustomView(view_bg);
    btn_link = new MyCtrlBtnU(view_bg);
    btn_license = new MyCtrlBtnU(view_bg);
    btnClose = new MyButton(view_bg);
    view_bg->setObjectName("view_bg");
    btn_link->setObjectName("btn_link");
    btn_license->setObjectName("btn_license");
    btnClose->setObjectName("btnClose");
    view_bg->awakeFromNib();
    view_appname->awakeFromNib();
    btn_link->awakeFromNib();
    btn_license->awakeFromNib();
    btnClose->awakeFromNib();
    connect(btn_link, &QAbstractButton::clicked, this, [this] { onBtnLink(); });
    connect(btn_license, &QAbstractButton::clicked, this, [this] { onBtnLicense(); });
    connect(btnClose, &QAbstractButton::clicked, this, [this] { onBtnClose(); });
    // Has to come after the controls are made, because it dereferences them.
    awakeFromNib();
}

DialogAbout::~DialogAbout() {
    // The panel may already have been deleted with its owner, which leaves this pointer null.
    // deleteLater waits for the event loop, so a panel handler still on the stack can return
    // first.
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
    }
}

void DialogAbout::awakeFromNib() {
    const MyFont& fonts = MyFont::sharedMyFont();
    const QColor white(Qt::white);
    panel_->setAttribute(Qt::WA_TranslucentBackground);

    text_title->setMyTextViewFontFontsizeColor(KitStrings::localized("STR_About"),
                                               fonts.getFontBold(), 14, white);
    text_version->setMyTextViewFontFontsizeColor(
        QString("%1 %2").arg(KitStrings::localized("STR_About_PC_Software_for_Mac"), kVersion),
        fonts.getFontRegular(), 12, white);
    text_coryright1->setMyTextViewFontFontsizeColor(KitStrings::localized("STR_About_Company_Info"),
                                                    fonts.getFontRegular(), 12, white);
    text_coryright1->setAlim(1);
    text_coryright2->setMyTextViewFontFontsizeColor(KitStrings::localized("STR_About_Rights"),
                                                    fonts.getFontRegular(), 12, white);
    text_coryright2->setAlim(1);
    text_information->setMyTextViewFontFontsizeColor(
        KitStrings::localized("STR_About_For_More_Information"), fonts.getFontBold(), 18, white);
    view_appname->loadImage(kImageProductName);
    view_bg->loadImage(layout->getImageNeme(0));

    btn_link->setMyCtrlButtonStrFontFontsizeColor("", webSiteAddress(), "NotoSansCJKtc-Regular", 12,
                                                  kLinkColour);
    btn_link->setFrame(kLinkFrame);
    btn_link->setTitleAlignment(Qt::AlignHCenter);
    btn_link->setEnabled(true);
    btn_license->setMyCtrlButtonStrFontFontsizeColor("", "License", "NotoSansCJKtc-Regular", 12,
                                                     kLinkColour);
    btn_license->setFrame(kLicenseFrame);
    btn_license->setTitleAlignment(Qt::AlignHCenter);
    btn_license->setEnabled(true);

    btnClose->loadImage(layout->getImageNeme(1));
    btnClose->setFrame(layout->getFrameRect(1));
    btnClose->setEnabled(true);
    btnClose->setBgState(0);

    // Only the size of row 0 is used; the background starts at the panel's own corner.
    view_bg->setFrame(QRectF(QPointF(0, 0), layout->getFrameRect(0).size()));
    text_title->setFrame(kTitleFrame);
    view_appname->setFrame(kAppNameFrame);
    text_version->setFrame(kVersionFrame);
    text_coryright1->setFrame(kCompanyFrame);
    text_coryright2->setFrame(kRightsFrame);
    text_information->setFrame(kInformationFrame);
    for (QWidget* w :
         std::initializer_list<QWidget*>{text_title, text_version, text_coryright1, text_coryright2,
                                         text_information, view_appname}) {
        w->show();
    }
}

void DialogAbout::moveDlg(const QRectF& rect) {
    ownerFrame_ = rect;
    const QSizeF size = view_bg->size();
    // For an owner frame at (100, 100) of 1000 by 800, the 420 by 232 box lands at x = 100 + 580 /
    // 2 = 390 and y = 100 + 568 / 2 = 384.
    panel_->setFrame(centredOver(rect, size));
}

int DialogAbout::runModal() {
    const int code = panel_->runModal();
    // The button handlers only stop the modal run and leave the panel showing, so it is hidden
    // here.
    panel_->hide();
    return code;
}

// Read afresh at each call: the link's title is fixed when the box is built, while a click opens
// whatever the setting holds at that moment.
QString DialogAbout::webSiteAddress() {
    return QString::fromStdString(
        platform::UserDefaults::standard().stringForKey(kWebSiteKey, kDefaultWebSite));
}

void DialogAbout::setUrlOpenerForTesting(UrlOpener open) {
    opener() = std::move(open);
}

bool DialogAbout::openUrl(const QUrl& url) {
    // An empty std::function tests false, so without a test opener the address goes to the
    // desktop's handler.
    if (opener()) {
        return opener()(url);
    }
    return QDesktopServices::openUrl(url);
}

void DialogAbout::onBtnLink() {
    btn_link->setMouseOn();
    // Puts the setting in place of the marker, which leaves one slash appended to the address.
    const QString address = QString("XXXXX/").replace("XXXXX", webSiteAddress());
    // Strict parsing makes a malformed address invalid instead of repairing it, so it fails the
    // check below. QUrl lowercases the scheme, so a setting written with capitals still matches.
    const QUrl url(address, QUrl::StrictMode);
    // Only web addresses are handed on: the setting must not start other programs.
    if (url.isValid() && (url.scheme() == "https" || url.scheme() == "http")) {
        openUrl(url);
    } else {
        platform::Log::format("DialogAbout: the web-site setting \"%s\" is not a web address",
                              address.toUtf8().constData());
    }
    // Reached for a refused address as well, so the box closes either way.
    panel_->stopModalWithCode(1);
}

void DialogAbout::onBtnLicense() {
    btn_license->setMouseOn();
    const auto path = platform::Paths::resourcePath("LICENSE", "txt");
    const QString file = QString::fromStdString(path.string());
    // The order matters: a missing file is not handed to the desktop and shows no window, the box
    // just closes. The fallback runs only when the file exists and opening it failed.
    if (QFileInfo::exists(file) && !openUrl(QUrl::fromLocalFile(file))) {
        // No desktop program for text files: the notices are shown here instead.
        notices_ = LicenseTextWindow::showFile(file, ownerFrame_, panel_->parentWidget());
    }
    panel_->stopModalWithCode(1);
}

void DialogAbout::onBtnClose() {
    panel_->stopModalWithCode(1);
}

}  // namespace kit
