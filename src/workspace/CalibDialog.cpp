/*
 * Shows the dialog for aligning two lenses by roll, pan, tilt and distance, with a picture of each
 * lens. Sliders and step buttons all end in mySliderDidChangeValue, which copies the sliders into
 * param and posts start and changed notifications; a single-shot timer, restarted by each change,
 * posts the end. Roll has a slider for each lens, while the other three sliders work on the lens
 * picked by a press on its picture. OK writes param to the player and Cancel reads the player's
 * values back. Player events reach the widgets through a hop to the main thread.
 */
#include "workspace/CalibDialog.h"

#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MyFont.h"
#include "kit/ScreenGeometry.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/MainQueue.h"
#include "workspace/ThumbnailImage.h"
#include "workspace/WorkspaceNotifications.h"

namespace workspace {

// clang-format off
const kit::MyLayoutItem tableDataCalib[36] = {
    {"Calibration_bg.png", 0, 0, 416, 417, 0, 0, 0, 0},
    {"", 0, 0, 416, 30, 0, 0, 0, 0},
    {"", 45, 55, 140, 15, 0, 0, 0, 0},
    {"", 45, 71, 140, 140, 0, 0, 0, 0},
    {"", 45, 214, 105, 16, 0, 0, 0, 0},
    {"", 97, 233, 25, 28, 0, 0, 0, 0},
    {"btn_roll_clockwise.png", 124, 233, 28, 28, 0, 0, 0, 0},
    {"btn_roll_counterCW.png", 157, 233, 28, 28, 0, 0, 0, 0},
    {"", 145, 211, 40, 20, 0, 0, 0, 0},
    {"btn_sync_lock.png", 194, 127, 28, 28, 0, 0, 0, 0},
    {"btn_sync_unlock.png", 194, 127, 28, 28, 0, 0, 0, 0},
    {"", 231, 55, 140, 15, 0, 0, 0, 0},
    {"", 231, 71, 140, 140, 0, 0, 0, 0},
    {"", 231, 214, 105, 16, 0, 0, 0, 0},
    {"", 283, 233, 25, 28, 0, 0, 0, 0},
    {"btn_roll_clockwise.png", 310, 233, 28, 28, 0, 0, 0, 0},
    {"btn_roll_counterCW.png", 343, 233, 28, 28, 0, 0, 0, 0},
    {"", 331, 211, 40, 20, 0, 0, 0, 0},
    {"", 18, 275, 68, 28, 0, 0, 0, 0},
    {"btn_pan_left.png", 86, 275, 28, 28, 0, 0, 0, 0},
    {"btn_pan_right.png", 119, 275, 28, 28, 0, 0, 0, 0},
    {"", 157, 281, 172, 16, 0, 0, 0, 0},
    {"", 336, 278, 50, 20, 0, 0, 0, 0},
    {"", 18, 306, 68, 28, 0, 0, 0, 0},
    {"btn_tilt_up.png", 86, 306, 28, 28, 0, 0, 0, 0},
    {"btn_tilt_down.png", 119, 306, 28, 28, 0, 0, 0, 0},
    {"", 157, 312, 172, 16, 0, 0, 0, 0},
    {"", 336, 309, 50, 20, 0, 0, 0, 0},
    {"", 18, 337, 68, 28, 0, 0, 0, 0},
    {"btn_distance_near.png", 86, 337, 28, 28, 0, 0, 0, 0},
    {"btn_distance_far.png", 119, 337, 28, 28, 0, 0, 0, 0},
    {"", 157, 343, 172, 16, 0, 0, 0, 0},
    {"", 336, 340, 50, 20, 0, 0, 0, 0},
    {"btn_white_100x28.png", 22, 374, 100, 28, 0, 0, 0, 0},
    {"btn_white_100x28.png", 293, 374, 100, 28, 0, 0, 0, 0},
    {"btn_close.png", 365, 5, 46, 18, 0, 0, 0, 0},
};
// clang-format on

const double limitCalData[4][4] = {
    {static_cast<double>(-0.1f), static_cast<double>(0.1f), static_cast<double>(0.001f), 0},
    {static_cast<double>(-0.1f), static_cast<double>(0.1f), static_cast<double>(0.001f), 0},
    {-180, 180, static_cast<double>(0.1f), 0},
    {0.5, 1.5, static_cast<double>(0.001f), 1},
};

namespace {

// The numbers index both tableDataCalib and buttons_, so a row inserted in the table has to be
// inserted here at the same place. kRowLocked and kRowLock share one rectangle: they are two
// pictures of a single button.
enum Row {
    kRowBackground = 0,
    kRowTitle = 1,
    kRowFileName1 = 2,
    kRowSrc1 = 3,
    kRowRoll1 = 4,
    kRowRollLabel1 = 5,
    kRowRollCw1 = 6,
    kRowRollCcw1 = 7,
    kRowRollValue1 = 8,
    kRowLocked = 9,
    kRowLock = 10,
    kRowFileName2 = 11,
    kRowSrc2 = 12,
    kRowRoll2 = 13,
    kRowRollLabel2 = 14,
    kRowRollCw2 = 15,
    kRowRollCcw2 = 16,
    kRowRollValue2 = 17,
    kRowPanLabel = 18,
    kRowPanLeft = 19,
    kRowPanRight = 20,
    kRowPan = 21,
    kRowPanValue = 22,
    kRowTiltLabel = 23,
    kRowTiltUp = 24,
    kRowTiltDown = 25,
    kRowTilt = 26,
    kRowTiltValue = 27,
    kRowDistLabel = 28,
    kRowDistNear = 29,
    kRowDistFar = 30,
    kRowDist = 31,
    kRowDistValue = 32,
    kRowDefault = 33,
    kRowOK = 34,
    kRowCancel = 35,
};

constexpr const char* kImageKnob = "Bar.png";
constexpr const char* kImageTrimStart = "btn_tm_start.png";
constexpr const char* kImageTrimEnd = "btn_tm_end.png";
constexpr const char* kImageWhiteButton = "btn_white_100x28.png";
constexpr const char* kFontFileNames = "NotoSansCJKtc-Regular";

QString formatted(const char* format, double value) {
    return QString::asprintf(format, value);
}

// Folds the notification's number to 0 or 1, so the result can index the two-lens arrays; 0 stays
// 0 and any other number means the second lens.
int slotOf(const platform::Notification& n) {
    return n.userInfo.get(media::key::kNo).toInt(0) == 0 ? 0 : 1;
}

double limit(CalibDialog::Limit row, CalibDialog::LimitColumn column) {
    return limitCalData[row][column];
}

}  // namespace

CalibDialog::CalibDialog(std::shared_ptr<media::MyAVPlayer> p, const QRect& frame, QWidget* owner)
    : player(std::move(p)),
      layout(kit::MyLayout::createCount(tableDataCalib, kTableRows)),
      rectMain(frame) {
    // Starting a running timer begins the wait anew, so endCalib comes kPauseMs after the last
    // change, not after the first.
    timer.setSingleShot(true);
    timer.setInterval(kPauseMs);
    connect(&timer, &QTimer::timeout, this, &CalibDialog::endCalib);
    // Defaults first, because getParameter returns without touching param when there is no player.
    // Both must precede awakeFromNib, whose sliders take their start values from param.
    initParameter();
    getParameter();

    panel_ = new kit::MyCustomPanelWithTitle(owner, Qt::Tool | Qt::FramelessWindowHint);
    panel_->setObjectName("CalibDialog");
    view_bg = new kit::MyCustomView(panel_);
    text_Calib = new kit::MyTextView(view_bg);
    text_FileName1 = new kit::MyTextView(view_bg);
    text_FileName2 = new kit::MyTextView(view_bg);
    view_src1 = new kit::MyCustomView(view_bg);
    view_src2 = new kit::MyCustomView(view_bg);
    view_mask = new kit::MyCustomView(view_bg);
    awakeFromNib();
}

CalibDialog::~CalibDialog() {
    if (timer.isActive()) {
        endCalib();  // the preview must not stay in its calibration display
    }
}

// Null for a row outside the table and for a row whose button has not been created; initParameter
// counts on that when the constructor calls it.
kit::MyButton* CalibDialog::button(int row) const {
    return row >= 0 && row < kTableRows ? buttons_[static_cast<size_t>(row)] : nullptr;
}

void CalibDialog::post(std::string_view name, const platform::Dictionary& info) const {
    platform::NotificationCenter::defaultCenter().post(name, this, info);
}

// Called once the constructor has made the plain views: registers four player observers, builds
// the remaining widgets from the layout table, places the panel and loads the first pictures.
void CalibDialog::awakeFromNib() {
    auto& center = platform::NotificationCenter::defaultCenter();
    tokens_[0] = center.addObserver(
        media::MSG_MyAVPlayerOpen, nullptr, [this](const platform::Notification& n) {
            const int lens = slotOf(n);
            kit::runOnMainThread(this, [lens](CalibDialog* self) { self->setSourceImageNo(lens); });
        });
    tokens_[1] = center.addObserver(
        media::MSG_MyAVPlayerImage, nullptr, [this](const platform::Notification& n) {
            auto image = n.userInfo.get(media::key::kImage).object<platform::PixelBuffer>();
            const int lens = slotOf(n);
            // Only the lens number travels with the task; the frame waits in mailbox_ until
            // showLensFrame takes it. A notification without an image, or an offer answered with
            // false, queues nothing.
            if (!image || !mailbox_.offer(lens, std::move(image))) {
                return;
            }
            // The dialog may be deleted before the task runs; QPointer then reads null and the
            // task does nothing.
            platform::MainQueue::async([guard = QPointer<CalibDialog>(this), lens] {
                if (guard) {
                    guard->showLensFrame(lens);
                }
            });
        });
    tokens_[2] = center.addObserver(media::MSG_MyAVPlayerRelease, nullptr,
                                    [this](const platform::Notification&) {
                                        kit::runOnMainThread(this, [](CalibDialog* self) {
                                            if (!self->player) {
                                                return;
                                            }
                                            for (int lens = 0; lens < 2; ++lens) {
                                                self->fileName(lens)->setMyTextViewText("");
                                                self->lensView(lens)->setImage(QPixmap());
                                                self->lensView(lens)->update();
                                            }
                                        });
                                    });
    tokens_[3] = center.addObserver(media::MSG_MyAVPlayerReadProject, nullptr,
                                    [this](const platform::Notification&) {
                                        kit::runOnMainThread(this, [](CalibDialog* self) {
                                            // Values come from the project just read; resetSlider
                                            // then moves the sliders and also reports the change
                                            // as if the user had moved them.
                                            self->getParameter();
                                            self->resetSlider();
                                        });
                                    });

    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    const QString bold = fonts.getFontBold();
    auto frame = [this](int row) { return layout->getFrameRect(row); };
    view_bg->setFrame(frame(kRowBackground));
    view_bg->loadImage(layout->getImageNeme(kRowBackground));
    text_Calib->setMyTextViewFontFontsizeColor(kit::KitStrings::localized("STR_Calibration"), bold,
                                               14, Qt::white);
    text_Calib->setAlim(1);
    text_Calib->setFrame(frame(kRowTitle));
    // Lens 0 begins with the yellow focus frame and the mask below begins over lens 1; selectLens
    // later swaps them. The views need their frames here because the pictures loaded at the end
    // are scaled to the view size.
    for (int lens = 0; lens < 2; ++lens) {
        kit::MyTextView* name = fileName(lens);
        const std::string url = player ? player->getFileURL(lens) : std::string();
        name->setMyTextViewFontFontsizeColor(QFileInfo(QString::fromStdString(url)).fileName(),
                                             kFontFileNames, 9, Qt::lightGray);
        name->setAlim(0);
        name->setFrame(frame(lens == 0 ? kRowFileName1 : kRowFileName2));
        kit::MyCustomView* view = lensView(lens);
        view->setFrame(frame(lens == 0 ? kRowSrc1 : kRowSrc2));
        view->setFlip(true);
        view->setFit(true);
        view->setBGColor(QColor::fromRgbF(0, 0, 0, 0.5));
        view->setFocusFrameColorWidth(lens == 0, QColor(Qt::yellow), 2);
        view->setClipType(true, 1);
    }
    view_mask->setBGColor(QColor::fromRgbF(0, 0, 0, 0.5));
    view_mask->setFrame(frame(kRowSrc2));
    // Lets a press on the dimmed picture pass through the mask, so that eventFilter can select
    // that lens.
    view_mask->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto makeSlider = [&](int row, Limit l, bool stepped, double value) {
        auto* s = new kit::MySlider(view_bg);
        s->setFrame(frame(row));
        s->setMySliderKnob(kImageKnob);
        s->setMySliderTrimEnd(kImageTrimStart, kImageTrimEnd);
        s->setMinValue(limit(l, kMin));
        s->setMaxValue(limit(l, kMax));
        // Only the two roll sliders get a step. Pan, tilt and distance pass 0.0 here, and their
        // buttons take the step from the table in stepValue.
        s->setScale(stepped ? limit(l, kStep) : 0.0);
        s->setDoubleValue(value);
        s->setBGColorLeft(Qt::white);
        s->setDelegate(this);
        s->setEnabled(true);
        s->setNeedsDisplay();
        return s;
    };
    const CalibParameter& selected = param[static_cast<size_t>(selectNo_)];
    sld_roll1 = makeSlider(kRowRoll1, kLimitRoll, true, param[0].roll);
    sld_roll2 = makeSlider(kRowRoll2, kLimitRoll, true, param[1].roll);
    sld_pan = makeSlider(kRowPan, kLimitPan, false, selected.pan);
    sld_tilt = makeSlider(kRowTilt, kLimitTilt, false, selected.tilt);
    sld_dist = makeSlider(kRowDist, kLimitDistance, false, selected.distance);

    auto makeLabel = [&](int row, const QString& text, double size, int align) {
        auto* t = new kit::MyTextView(view_bg);
        t->setMyTextViewFontFontsizeColor(text, bold, size, Qt::white);
        t->setAlim(align);
        t->setFrame(frame(row));
        return t;
    };
    const QString rollLabel = kit::KitStrings::localized("IDS_STR_CAL_ROLL");
    makeLabel(kRowRollLabel1, rollLabel, 10, 1);
    makeLabel(kRowRollLabel2, rollLabel, 10, 1);
    makeLabel(kRowPanLabel, kit::KitStrings::localized("IDS_STR_CAL_PAN"), 12, 1);
    makeLabel(kRowTiltLabel, kit::KitStrings::localized("IDS_STR_CAL_TILT"), 12, 1);
    makeLabel(kRowDistLabel, kit::KitStrings::localized("IDS_STR_CAL_DISTANCE"), 12, 1);
    // Made after the sliders, since each label shows the value read back from its slider.
    text_roll_val1 = makeLabel(kRowRollValue1, formatted("%3.1f", sld_roll1->doubleValue()), 12, 2);
    text_roll_val2 = makeLabel(kRowRollValue2, formatted("%3.1f", sld_roll2->doubleValue()), 12, 2);
    text_pan_val = makeLabel(kRowPanValue, formatted("%3.3f", sld_pan->doubleValue()), 12, 2);
    text_tilt_val = makeLabel(kRowTiltValue, formatted("%3.3f", sld_tilt->doubleValue()), 12, 2);
    text_dist_val = makeLabel(kRowDistValue, formatted("%3.3f", sld_dist->doubleValue()), 12, 2);

    // Buttons of a pair or group share a handler, which tells them apart by comparing the sender
    // with button(row); addButton therefore has to store each one in buttons_.
    const struct {
        int row;
        void (CalibDialog::*action)(kit::MyButton*);
    } kImageButtons[] = {
        {kRowRollCw1, &CalibDialog::onBtnRoll},  {kRowRollCcw1, &CalibDialog::onBtnRoll},
        {kRowRollCw2, &CalibDialog::onBtnRoll},  {kRowRollCcw2, &CalibDialog::onBtnRoll},
        {kRowPanLeft, &CalibDialog::onBtnPan},   {kRowPanRight, &CalibDialog::onBtnPan},
        {kRowTiltUp, &CalibDialog::onBtnTilt},   {kRowTiltDown, &CalibDialog::onBtnTilt},
        {kRowDistNear, &CalibDialog::onBtnDist}, {kRowDistFar, &CalibDialog::onBtnDist},
    };
    auto addButton = [&](int row) {
        auto* b = new kit::MyButton(view_bg);
        b->setFrame(frame(row));
        buttons_[static_cast<size_t>(row)] = b;
        return b;
    };
    for (const auto& entry : kImageButtons) {
        kit::MyButton* b = addButton(entry.row);
        b->loadImage(layout->getImageNeme(entry.row));
        b->setEnabled(true);
        // Copied out of the local table, which is gone by the time a click runs the lambda.
        const auto action = entry.action;
        connect(b, &QAbstractButton::clicked, this, [this, b, action] { (this->*action)(b); });
    }
    kit::MyButton* lock = addButton(kRowLock);
    lock->loadImage(layout->getImageNeme(kRowLock));
    lock->setEnabled(true);
    connect(lock, &QAbstractButton::clicked, this, &CalibDialog::onBtnLock);
    const struct {
        int row;
        const char* key;
        void (CalibDialog::*action)();
    } kTextButtons[] = {{kRowDefault, "STR_Reset", &CalibDialog::dialogDefault},
                        {kRowOK, "STR_OK", &CalibDialog::dialogOk}};
    for (const auto& entry : kTextButtons) {
        kit::MyButton* b = addButton(entry.row);
        b->setMyCtrlButtonStrFontFontsizeColor(kImageWhiteButton,
                                               kit::KitStrings::localized(entry.key),
                                               fonts.getFontRegular(), 14, Qt::black);
        b->setColorMouseOver(QColor(Qt::white));
        b->setEnabled(true);
        connect(b, &QAbstractButton::clicked, this, entry.action);
    }
    kit::MyButton* cancel = addButton(kRowCancel);
    cancel->loadImage(layout->getImageNeme(kRowCancel));
    cancel->setEnabled(true);
    connect(cancel, &QAbstractButton::clicked, this, &CalibDialog::dialogCancel);
    view_mask->raise();

    const QScreen* screen = QGuiApplication::screenAt(rectMain.center());
    const QRect screenRect = screen != nullptr ? screen->geometry() : kit::primaryScreenQt();
    const QSize size = frame(kRowBackground).size().toSize();
    panel_->setGeometry(QRect(kit::floatingPanelPosition(rectMain, size, screenRect), size));
    drag_ = new kit::TitleStripDrag(panel_, kit::MyLayout::toWidgetRect(frame(kRowTitle)));
    // Presses are watched on the panel itself, so a child that accepts its own press never reaches
    // the lens selection.
    panel_->installEventFilter(this);
    for (int lens = 0; lens < 2; ++lens) {
        setSourceImageNo(lens);
    }
}

void CalibDialog::showWindow() {
    panel_->show();
    panel_->raise();
}

QImage CalibDialog::scaledLensImage(const QImage& image, const QSize& target) {
    return drawRegion(image, leftCropRect(target, image.size()), target);
}

void CalibDialog::setSourceImageNo(int lens) {
    if (!player) {
        return;
    }
    const QImage frame = imageOfBuffer(player->getImageTime(lens, 0.0));
    if (frame.isNull()) {
        return;  // an empty slot or an unreadable frame keeps the previous picture
    }
    kit::MyCustomView* view = lensView(lens);
    view->setImage(QPixmap::fromImage(scaledLensImage(frame, view->size())));
    view->update();
}

void CalibDialog::showLensFrame(int lens) {
    const QImage frame = imageOfBuffer(mailbox_.take(lens));
    if (frame.isNull() || !player) {
        return;
    }
    kit::MyCustomView* view = lensView(lens);
    view->setImage(QPixmap::fromImage(scaledLensImage(frame, view->size())));
    view->update();
}

// Resets both lenses, not only the selected one, and releases the lock. The button test is needed
// because the constructor calls this before any button exists.
void CalibDialog::initParameter() {
    for (CalibParameter& p : param) {
        p.roll = limit(kLimitRoll, kDefault);
        p.pan = limit(kLimitPan, kDefault);
        p.tilt = limit(kLimitTilt, kDefault);
        p.distance = limit(kLimitDistance, kDefault);
    }
    isLock_ = false;
    if (kit::MyButton* lock = button(kRowLock)) {
        lock->loadImage(layout->getImageNeme(kRowLock));
    }
}

void CalibDialog::getParameter() {
    if (!player) {
        return;
    }
    for (int lens = 0; lens < 2; ++lens) {
        CalibParameter& p = param[static_cast<size_t>(lens)];
        p.roll = player->getRoll(lens);
        p.pan = player->getPan(lens);
        p.tilt = player->getTilt(lens);
        const media::ProjectRational_t distance = player->getDistance(lens);
        // A zero denominator has no ratio to compute, so the distance falls back to the table's
        // default.
        p.distance = distance.deno == 0 ? limit(kLimitDistance, kDefault) : distance.seconds();
    }
}

// The one place here that writes to the player; until OK calls it, changes live in param and in
// the posted notifications.
void CalibDialog::updateParameter() {
    if (!player) {
        return;
    }
    for (int lens = 0; lens < 2; ++lens) {
        const CalibParameter& p = param[static_cast<size_t>(lens)];
        player->setPanVal(lens, p.pan);
        player->setTiltVal(lens, p.tilt);
        player->setRollVal(lens, p.roll);
        player->setDistanceVal(lens, p.distance);
    }
}

void CalibDialog::setRollTexts() {
    text_roll_val1->setMyTextViewText(formatted("%4.1f", sld_roll1->doubleValue()));
    text_roll_val2->setMyTextViewText(formatted("%4.1f", sld_roll2->doubleValue()));
}

void CalibDialog::mySliderDidChangeValue(kit::MySlider* s, int trimMoved) {
    // A nonzero trimMoved skips the labels and the lock, yet the sliders are still copied and
    // reported below.
    if (trimMoved == 0) {
        const double d = s->doubleValue();
        if (s == sld_pan) {
            text_pan_val->setMyTextViewText(formatted("%4.3f", d));
        } else if (s == sld_tilt) {
            text_tilt_val->setMyTextViewText(formatted("%4.3f", d));
        } else if (s == sld_dist) {
            text_dist_val->setMyTextViewText(formatted("%4.3f", d));
        } else if (s == sld_roll1 || s == sld_roll2) {
            if (isLock_) {
                const int lens = s == sld_roll1 ? 0 : 1;
                kit::MySlider* other = lens == 0 ? sld_roll2 : sld_roll1;
                // param still holds the roll from before the move, so the bracket is how far this
                // slider went, and the partner goes equally far the other way. From 10 to 15, a
                // partner at 20 becomes 15.
                const double moved =
                    other->doubleValue() - (d - param[static_cast<size_t>(lens)].roll);
                const double lo = limit(kLimitRoll, kMin);
                const double hi = limit(kLimitRoll, kMax);
                // With rolls 10 and -178 and a drag to 15, moved is -183 and kept is -180. The
                // dragged slider goes back by 3 to 12, and the sum is -168 as before.
                const double kept = std::clamp(moved, lo, hi);
                other->setDoubleValue(kept);
                // What the partner could not take goes back to the moved lens: the sum stays.
                s->setDoubleValue(d + (moved - kept));
                other->setNeedsDisplay();
            }
            setRollTexts();
        }
    }
    // Has to follow the lock arithmetic, which needs the old rolls that this overwrites.
    updateData();
    changeValue();
    s->setNeedsDisplay();
}

// Copies all five sliders, whichever moved. Pan, tilt and distance go to the selected lens, so
// selectNo_ and these sliders must belong together whenever this runs.
void CalibDialog::updateData() {
    param[0].roll = sld_roll1->doubleValue();
    param[1].roll = sld_roll2->doubleValue();
    CalibParameter& p = param[static_cast<size_t>(selectNo_)];
    p.pan = sld_pan->doubleValue();
    p.tilt = sld_tilt->doubleValue();
    p.distance = sld_dist->doubleValue();
}

// Posted for each change, so observers can get many starts before the one end that the timer or a
// button brings.
void CalibDialog::startCalib() {
    timer.start();
    post(MSG_MyCalibStart);
}

// Both lenses are reported at each change, since a locked roll alters the two at once.
void CalibDialog::changeValue() {
    startCalib();
    for (int lens = 0; lens < 2; ++lens) {
        const CalibParameter& p = param[static_cast<size_t>(lens)];
        // Rounds to single precision and back: 0.1 is posted as about 0.1000000015.
        auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
        post(MSG_MyCalibChanged, platform::Dictionary{{std::string(kKeyNo), lens},
                                                      {std::string(kKeyPan), single(p.pan)},
                                                      {std::string(kKeyTilt), single(p.tilt)},
                                                      {std::string(kKeyRoll), single(p.roll)},
                                                      {std::string(kKeyDist), single(p.distance)}});
    }
}

// Stopping first keeps the timer from posting a second end after a button has already ended the
// calibration.
void CalibDialog::endCalib() {
    timer.stop();
    post(MSG_MyCalibEnd);
}

void CalibDialog::resetSlider() {
    sld_roll1->setDoubleValue(param[0].roll);
    sld_roll2->setDoubleValue(param[1].roll);
    const CalibParameter& p = param[static_cast<size_t>(selectNo_)];
    sld_pan->setDoubleValue(p.pan);
    sld_tilt->setDoubleValue(p.tilt);
    sld_dist->setDoubleValue(p.distance);
    // All five sliders are set before the first report, because updateData reads them all; a
    // report in between would store values of the previous lens under the new one. The loop posts
    // five starts and ten changed notifications.
    for (kit::MySlider* s : {sld_roll1, sld_roll2, sld_pan, sld_tilt, sld_dist}) {
        mySliderDidChangeValue(s, 0);
    }
}

// selectNo_ changes first and resetSlider loads that lens's values straight after, so no slider
// report falls between the two. The mask moves over the lens that is not selected.
void CalibDialog::selectLens(int lens) {
    selectNo_ = lens == 0 ? 0 : 1;
    view_src1->setFocusFrame(selectNo_ == 0);
    view_src2->setFocusFrame(selectNo_ == 1);
    view_src1->update();
    view_src2->update();
    view_mask->setFrame(layout->getFrameRect(selectNo_ == 0 ? kRowSrc2 : kRowSrc1));
    resetSlider();
}

// Lens and direction both follow from which of the four buttons was pressed. Going through
// mySliderDidChangeValue makes a locked partner follow a click just as it follows a drag;
// clockwise from 10.0 gives 10.1, and a partner at 20.0 goes to 19.9.
void CalibDialog::onBtnRoll(kit::MyButton* sender) {
    const bool first = sender == button(kRowRollCw1) || sender == button(kRowRollCcw1);
    const bool clockwise = sender == button(kRowRollCw1) || sender == button(kRowRollCw2);
    kit::MySlider* s = first ? sld_roll1 : sld_roll2;
    const double step = limit(kLimitRoll, kStep);
    s->setDoubleValue(s->doubleValue() + (clockwise ? step : -step));
    mySliderDidChangeValue(s, 0);
}

// With limits of -0.1 and 0.1 and a step of 0.001, 0.0995 stepped up stops at 0.1 instead of
// reaching 0.1005.
void CalibDialog::stepValue(kit::MySlider* s, Limit l, bool up) {
    const double step = limit(l, kStep);
    const double v =
        std::clamp(s->doubleValue() + (up ? step : -step), limit(l, kMin), limit(l, kMax));
    s->setDoubleValue(v);
    mySliderDidChangeValue(s, 0);
}

void CalibDialog::onBtnPan(kit::MyButton* sender) {
    stepValue(sld_pan, kLimitPan, sender != button(kRowPanLeft));
}

// Tilt up lowers the value and tilt down raises it.
void CalibDialog::onBtnTilt(kit::MyButton* sender) {
    stepValue(sld_tilt, kLimitTilt, sender != button(kRowTiltUp));
}

// Near lowers the distance value; any other sender raises it.
void CalibDialog::onBtnDist(kit::MyButton* sender) {
    stepValue(sld_dist, kLimitDistance, sender != button(kRowDistNear));
}

// Locking moves nothing by itself; from then on the sum of the rolls at that moment is kept.
void CalibDialog::onBtnLock() {
    isLock_ = !isLock_;
    button(kRowLock)->loadImage(layout->getImageNeme(isLock_ ? kRowLocked : kRowLock));
}

void CalibDialog::closeWindow() {
    panel_->hide();
}

// The player gets the values before the end is posted, so an observer that reads it at that point
// finds the new ones.
void CalibDialog::dialogOk() {
    updateParameter();
    endCalib();
    closeWindow();
}

void CalibDialog::dialogCancel() {
    getParameter();
    // Reports the restored values so that the preview drops the rejected ones. This starts the
    // timer again, which is why endCalib has to come after it.
    resetSlider();
    endCalib();
    closeWindow();
}

// Puts both lenses back to the defaults and shows them, but the player keeps its own values until
// OK; the dialog stays open.
void CalibDialog::dialogDefault() {
    initParameter();
    resetSlider();
    endCalib();
}

bool CalibDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_ && event->type() == QEvent::MouseButtonPress) {
        const QPointF at = static_cast<QMouseEvent*>(event)->position();
        if (layout->getFrameRect(kRowSrc1).contains(at)) {
            selectLens(0);
        } else if (layout->getFrameRect(kRowSrc2).contains(at)) {
            selectLens(1);
        }
    }
    // The base class answers false, so the press also goes on to the panel's normal handling after
    // a lens was selected.
    return QObject::eventFilter(watched, event);
}

}  // namespace workspace
