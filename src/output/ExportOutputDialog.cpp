/*
 * Adds a two-way choice, Normal or VR360, to the simple output dialog and ties the permitted
 * picture size to it. The constructor creates the buttons and then runs awakeFromNib; addChoice
 * gives them their look and starting state. A radio, its text and its picture share one handler,
 * which updates the radios and _bVR360 and has the size reset when the choice really changes.
 * checkAspect reads that flag, and the fixed projection tag _unfold decides whether Normal can be
 * chosen at all.
 */
#include "output/ExportOutputDialog.h"

#include "kit/KitImages.h"
#include "kit/KitStrings.h"
#include "output/LayoutRows.h"

namespace output {

namespace {

constexpr std::array<kit::MyLayoutItem, 1> kExportBackground = {{
    {"BG_EXPORT_Export.png", 0, 0, 416, 382, 0, 0, 0, 0},
}};
// The Normal / VR360 choice (radios, texts, pictures), then OK and close.
constexpr std::array<kit::MyLayoutItem, 8> kExportChoice = {{
    {"sts_onoff.png", 40, 210, 16, 16, 0, 0, 0, 0},
    {"sts_onoff.png", 230, 210, 16, 16, 0, 0, 0, 0},
    {"", 62, 203, 80, 28, 0, 0, 0, 0},
    {"", 252, 203, 80, 28, 0, 0, 0, 0},
    {"", 40, 230, 144, 81, 0, 0, 0, 0},
    {"", 230, 230, 146, 81, 0, 0, 0, 0},
    {"BT_CMN_101x29.png", 297, 340, 101, 29, 0, 0, 0, 0},
    {"btn_close.png", 362, 5, 46, 18, 0, 0, 0, 0},
}};

}  // namespace

// Made before main from the shared rows of another file, and read only once dialogs are made.
const std::array<kit::MyLayoutItem, ExportOutputDialog::kTableRows> tableDataExportOutput =
    joinRows(kExportBackground, tableDataOutputFileRows, kExportChoice);

namespace {

// Indices into the joined table. The background takes row 0 and the shared file rows take 1 to 6,
// so the choice starts at 7; its last two entries are 13 and 14, the numbers returned by rows().
// Adding a shared row shifts all of these.
enum Item {
    kItemRadioNormal = 7,
    kItemRadioVR360 = 8,
    kItemTextNormal = 9,
    kItemTextVR360 = 10,
    kItemImageNormal = 11,
    kItemImageVR360 = 12,
};

// Links a projection tag to the text key and picture of the Normal side. The entry with tag 12
// equals kEquirectangular, where the side is shown but disabled.
struct NormalSide {
    int tag;
    const char* key;
    const char* picture;
};
const NormalSide kNormalSides[] = {
    {12, "STR_Eq", "Normal_Eq_Mask.png"},
    {13, "STR_Magic_flat", "Normal_Magic_Flat.png"},
    {14, "STR_Fish_Eye", "Normal_Fish_Eye.png"},
    {15, "STR_Little_Planet", "Normal_Little_Planet.png"},
};

void setPicture(QPushButton* button, const QString& image, const QRectF& frame) {
    button->setFlat(true);
    button->setGeometry(kit::MyLayout::toWidgetRect(frame));
    // The icon gets the size of the whole frame, since a button would otherwise draw it at the
    // style's small default size. An empty name gives an empty icon and no load is tried.
    button->setIconSize(frame.size().toSize());
    button->setIcon(image.isEmpty() ? QIcon() : QIcon(kit::KitImages::load(image)));
    button->setEnabled(true);
}

}  // namespace

ExportOutputDialog::ExportOutputDialog(media::MyAVPlayer* player, const QRectF& rect, int type,
                                       int unfold, QWidget* owner)
    : SimpleOutputDialog(player, rect, type, owner, tableDataExportOutput.data(), kTableRows,
                         "ExportOutputDialog"),
      _unfold(unfold) {
    QWidget* view = shell_->view_bg;
    btn_RadioNormal = new kit::MyCheckBtn(view);
    btn_RadioVR360 = new kit::MyCheckBtn(view);
    btn_TextNormal = new kit::MyCtrlBtnU(view);
    btn_TextVR360 = new kit::MyCtrlBtnU(view);
    btn_ImageNormal = new QPushButton(view);
    btn_ImageVR360 = new QPushButton(view);
    btn_RadioNormal->awakeFromNib();
    btn_RadioVR360->awakeFromNib();
    btn_TextNormal->awakeFromNib();
    btn_TextVR360->awakeFromNib();
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(btn_RadioNormal),
                               static_cast<QAbstractButton*>(btn_TextNormal),
                               static_cast<QAbstractButton*>(btn_ImageNormal)}) {
        connect(b, &QAbstractButton::clicked, this, [this] { onBtnNormal(); });
    }
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(btn_RadioVR360),
                               static_cast<QAbstractButton*>(btn_TextVR360),
                               static_cast<QAbstractButton*>(btn_ImageVR360)}) {
        connect(b, &QAbstractButton::clicked, this, [this] { onBtnVR360(); });
    }
    // Has to stay last. The buttons and _unfold must exist before the set-up uses them, and
    // virtual calls made from this constructor reach the overrides of this class, which they would
    // not do from the base constructor.
    awakeFromNib();
}

ExportOutputDialog::~ExportOutputDialog() = default;

void ExportOutputDialog::addChoice() {
    // The dialog opens with VR360 chosen for every projection, so the flag and the two radio
    // states below must agree.
    _bVR360 = true;
    btn_RadioNormal->loadImage(layout->getImageNeme(kItemRadioNormal));
    btn_RadioVR360->loadImage(layout->getImageNeme(kItemRadioVR360));
    btn_RadioNormal->setEnabled(true);
    btn_RadioVR360->setEnabled(true);
    btn_RadioNormal->setFrame(layout->getFrameRect(kItemRadioNormal));
    btn_RadioVR360->setFrame(layout->getFrameRect(kItemRadioVR360));
    btn_RadioNormal->setBgState(0);
    btn_RadioVR360->setBgState(1);
    QString normalKey;
    QString normalPicture;
    // A tag that is not in the list leaves both strings empty: the Normal side then has no text
    // and no picture but can still be clicked.
    for (const NormalSide& side : kNormalSides) {
        if (side.tag == _unfold) {
            normalKey = kit::KitStrings::localized(side.key);
            normalPicture = side.picture;
        }
    }
    btn_TextNormal->setMyCtrlButtonStrFontFontsizeColor("", normalKey, "NotoSansCJKtc-Regular", 12,
                                                        QColor(Qt::white));
    btn_TextVR360->setMyCtrlButtonStrFontFontsizeColor("", "VR360", "NotoSansCJKtc-Regular", 12,
                                                       QColor(Qt::white));
    for (kit::MyCtrlBtnU* link : {btn_TextNormal.data(), btn_TextVR360.data()}) {
        link->setTitleAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        link->setEnabled(true);
    }
    btn_TextNormal->setFrame(layout->getFrameRect(kItemTextNormal));
    btn_TextVR360->setFrame(layout->getFrameRect(kItemTextVR360));
    setPicture(btn_ImageNormal, normalPicture, layout->getFrameRect(kItemImageNormal));
    setPicture(btn_ImageVR360, "VR360.png", layout->getFrameRect(kItemImageVR360));
    // Must follow the calls above, because they enable the same three buttons. VR360 stays the
    // only choice here, as the projection is already the panorama.
    if (_unfold == kEquirectangular) {
        btn_RadioNormal->setEnabled(false);
        btn_TextNormal->setEnabled(false);
        btn_ImageNormal->setEnabled(false);
    }
}

bool ExportOutputDialog::checkAspect(int width, int height) const {
    // VR360 demands exactly 2:1, so 3840 x 1920 passes and 3840 x 2160 fails. This also holds for
    // the equirectangular projection, where _bVR360 stays true although getOverrideVR360 returns
    // false.
    return _bVR360 ? width == 2 * height : SimpleOutputDialog::checkAspect(width, height);
}

void ExportOutputDialog::onBtnNormal() {
    if (_unfold == kEquirectangular) {
        return;
    }
    // Set even when Normal was already chosen, because a click flips a check button by itself and
    // would leave the chosen radio off.
    btn_RadioNormal->setBgState(1);
    if (_bVR360) {
        btn_RadioVR360->setBgState(0);
        // The flag changes before the size is reset, so that a checkAspect call from here on
        // judges by the new choice. Clicking the side already chosen skips the block and keeps the
        // size entered.
        _bVR360 = false;
        resetOutputSize();
        showSizeState();
    }
}

void ExportOutputDialog::onBtnVR360() {
    // In the equirectangular case this line is all that happens: the radio is put back on after
    // the click, and neither the flag nor the size changes.
    btn_RadioVR360->setBgState(1);
    if (_unfold != kEquirectangular && !_bVR360) {
        btn_RadioNormal->setBgState(0);
        _bVR360 = true;
        resetOutputSize();
        showSizeState();
    }
}

}  // namespace output
