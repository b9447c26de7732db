/*
 * Builds a floating panel's controls and forwards its button clicks to a delegate as numeric
 * codes. The constructor creates the controls and connects their signals, while fonts, pictures,
 * texts and frames wait for the first showWindow, which looks them up in the layout table by row
 * number. From then on the owner drives the guide line and the time range through setStatus.
 * Starting, stopping and closing are left to whoever receives the codes.
 */
#include "viewer/TargetTrackDialog.h"

#include "kit/MainThreadHop.h"
#include "kit/MyFont.h"
#include "kit/TimeText.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"

namespace viewer {

// awakeFromNib addresses these rows by index, so inserting or moving one means changing the row
// numbers there, and a new count means changing kTableRows too. Row 13, for example, is the Delete
// button: 84 by 24 at (200, 125).
const kit::MyLayoutItem tableDataTARGETTRACK[18] = {
    {"BG_CBOX_ControlDlg.png", 0, 0, 318, 162, 0, 0, 0, 0},
    {"", 0, 2, 318, 22, 0, 0, 0, 0},
    {"sts_onoff.png", 40, 30, 16, 16, 0, 0, 0, 0},
    {"", 60, 25, 100, 24, 0, 0, 0, 0},
    {"sts_onoff.png", 180, 30, 16, 16, 0, 0, 0, 0},
    {"", 200, 25, 100, 24, 0, 0, 0, 0},
    {"", 10, 25, 300, 24, 0, 0, 0, 0},
    {"BT_CBOX_66x24.png", 40, 55, 66, 24, 0, 0, 0, 0},
    {"BT_CBOX_66x24.png", 130, 55, 66, 24, 0, 0, 0, 0},
    {"BT_CBOX_66x24.png", 220, 55, 66, 24, 0, 0, 0, 0},
    {"", 145, 87, 40, 24, 0, 0, 0, 0},
    {"", 190, 85, 50, 34, 0, 0, 0, 0},
    {"", 250, 87, 60, 24, 0, 0, 0, 0},
    {"BT_CBOX_84x24.png", 200, 125, 84, 24, 0, 0, 0, 0},
    {"", 30, 105, 100, 24, 0, 0, 0, 0},
    {"", 50, 125, 200, 24, 0, 0, 0, 0},
    {"BT_CMN_Close.png", 298, 10, 8, 8, 0, 0, 0, 0},
    {"PT_CTRL_CheckBox.png", 33, 85, 20, 20, 0, 0, 0, 0},
};

namespace {

const char* const kAim = "Please aim the Target";

}  // namespace

TargetTrackDialog::TargetTrackDialog(std::shared_ptr<media::MyAVPlayer> p, const QRect& frame,
                                     QWidget* owner)
    : ViewerToolPanel(tableDataTARGETTRACK, kTableRows, "TargetTrackDialog", owner),
      player(std::move(p)),
      rectMain(frame) {
    // view_bg comes from the base class, which is constructed before this body runs. As Qt parent
    // it deletes the controls, and the QPointer members then turn null instead of dangling.
    QWidget* bg = view_bg;
    for (QPointer<kit::MyTextView>* text : {&text_title, &text_tracking, &text_moving, &text_guide,
                                            &text_speed, &text_quality, &text_scroll, &text_time}) {
        *text = new kit::MyTextView(bg);
    }
    for (QPointer<kit::MyCheckBtn>* check : {&btn_tracking, &btn_moving, &btn_smooth}) {
        *check = new kit::MyCheckBtn(bg);
    }
    for (QPointer<kit::MyButton>* button :
         {&btn_sq_start, &btn_pause, &btn_stop, &btn_delete, &btn_close}) {
        *button = new kit::MyButton(bg);
    }
    sld_traking = new QSlider(Qt::Horizontal, bg);
    connect(btn_sq_start, &QAbstractButton::clicked, this, [this] { onBtnSqStart(); });
    connect(btn_pause, &QAbstractButton::clicked, this, [this] { onBtnSqPause(); });
    connect(btn_stop, &QAbstractButton::clicked, this, [this] { onBtnSqStop(); });
    connect(btn_delete, &QAbstractButton::clicked, this, [this] { onBtnDelete(); });
    connect(btn_close, &QAbstractButton::clicked, this, [this] { dialogClose(); });
    connect(btn_smooth, &QAbstractButton::clicked, this, [this] { onBtnSmooth(); });
}

TargetTrackDialog::~TargetTrackDialog() = default;

void TargetTrackDialog::showWindow() {
    // The flag is set before the build, so a nested call cannot lay out the panel and register the
    // observer twice. Later calls only show the panel and keep the texts setStatus wrote last.
    if (!loaded_) {
        loaded_ = true;
        awakeFromNib();
    }
    panel_->show();
}

void TargetTrackDialog::awakeFromNib() {
    // Observers run on the posting thread, so the handler hops to the main thread before it
    // touches the dialog.
    openToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        media::MSG_MyAVPlayerOpen, nullptr, [this](const platform::Notification&) {
            kit::runOnMainThread(this, [](TargetTrackDialog* self) { self->fileOpen(); });
        });
    placeBesideOwner(rectMain);

    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    struct Text {
        kit::MyTextView* view;
        int row;
        const char* text;
        bool white;
        int alignment;
        bool shown;
    };
    // These texts replace whatever setStatus wrote before the first showWindow, so a state meant
    // to be seen has to be set after it. The two hidden captions go with the check buttons of rows
    // 2 and 4, which are hidden below as well.
    const Text texts[] = {
        {text_title, 1, "Target Tracking", true, 1, true},
        {text_tracking, 3, "Object Tracking", false, 0, false},
        {text_moving, 5, "Auto Moving", false, 0, false},
        {text_guide, 6, kAim, false, 1, true},
        {text_speed, 10, "Speed", false, 0, true},
        {text_quality, 12, "Quality", false, 0, true},
        {text_scroll, 14, "Tracking Data", false, 0, true},
        {text_time, 15, "00:00:00:00 - 00:00:00:00", false, 0, true},
    };
    for (const Text& t : texts) {
        t.view->setMyTextViewFontFontsizeColor(t.text, fonts.getFontRegular(), 12,
                                               t.white ? QColor(Qt::white) : QColor(Qt::black));
        t.view->setAlim(t.alignment);
        t.view->setFrame(layout->getFrameRect(t.row));
        t.view->setVisible(t.shown);
    }
    const struct {
        kit::MyCheckBtn* check;
        int row;
    } checks[] = {{btn_tracking, 2}, {btn_moving, 4}, {btn_smooth, 17}};
    for (const auto& c : checks) {
        c.check->loadImage(layout->getImageNeme(c.row));
        c.check->setFrame(layout->getFrameRect(c.row));
        c.check->setEnabled(true);
        c.check->setBgState(0);
        c.check->hide();
    }
    const struct {
        kit::MyButton* button;
        int row;
        const char* title;
    } buttons[] = {
        {btn_sq_start, 7, "Start"}, {btn_pause, 8, "Pause"}, {btn_stop, 9, "Stop"},
        {btn_delete, 13, "Delete"}, {btn_close, 16, ""},
    };
    for (const auto& b : buttons) {
        // The close button is a bare picture, so it gets no title, font or mouse-over colour.
        if (b.row == 16) {
            b.button->loadImage(layout->getImageNeme(b.row));
        } else {
            b.button->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(b.row), b.title,
                                                          fonts.getFontRegular(), 12,
                                                          QColor(Qt::white));
            b.button->setColorMouseOver(QColor(Qt::white));
        }
        b.button->setFrame(layout->getFrameRect(b.row));
        b.button->setEnabled(true);
    }
    // A plain QSlider has no setFrame like the kit controls, so its layout frame is converted to
    // widget coordinates here.
    sld_traking->setGeometry(kit::MyLayout::toWidgetRect(layout->getFrameRect(11)));
    sld_traking->setEnabled(true);
    armTitleStripAndKeys();
}

void TargetTrackDialog::setStatus(int status, double startTime, double endTime) {
    const char* guide = kAim;
    // An ended run counts as playable only if it covers some time: (1, 2.0, 5.0) gives "Playable
    // with tracking", while (1, 0.0, 0.0) falls back to the aiming hint. The time line is
    // rewritten in either case.
    if (status == kStatusEnded && startTime != endTime) {
        guide = "Playable with tracking";
    } else if (status == kStatusTracking) {
        guide = "Making tracking data...";
    }
    text_guide->setMyTextViewText(guide);
    text_time->setMyTextViewText(kit::TimeText::hoursMinutesSecondsHundredths(startTime) + " - " +
                                 kit::TimeText::hoursMinutesSecondsHundredths(endTime));
}

void TargetTrackDialog::send(int code, int param) {
    // Without a delegate the click is dropped.
    if (TargetTrackDialogDelegate* d = delegate_.get()) {
        d->TargetTrackDialogOnBtn(this, code, param);
    }
}

}  // namespace viewer
