/*
 * Shows the two clips one above the other, each with its name, start time, start frame, a slider
 * and a frame strip, and lets the user pick where each clip starts. The player's open and update
 * notifications hop to the main thread and refill the widgets, while a frame picked in a strip
 * goes to the player and is then announced to observers. A slider and its strip move each other
 * and leave the player alone. bLock starts on and keeps picks from the player until the button
 * releases it. Positions come from tableDataSync by row number.
 */
#include "workspace/StitchSyncWindow.h"

#include <QFileInfo>

#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MyFont.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "workspace/SyncTimeText.h"

namespace workspace {

// Rows are used by literal number: 0 is the background, 1 and 2 the lock button's two images, 3 to
// 7 clip one's name, time, frame text, slider and strip, and 8 to 12 the same for clip two. Each
// group must keep that order, since changeLayout counts from its first row.
const kit::MyLayoutItem tableDataSync[13] = {
    {"", 0, 0, 800, 134, 0, 0, 0, 0},
    {"btn_sync_lock.png", 194, 54, 28, 28, 0, 0, 0, 0},
    {"btn_sync_unlock.png", 194, 54, 28, 28, 0, 0, 0, 0},
    {"", 12, 8, 174, 15, 0, 0, 0, 0},
    {"", 12, 23, 174, 17, 0, 0, 0, 0},
    {"", 12, 42, 174, 17, 0, 0, 0, 0},
    {"", 238, 14, 540, 15, 0, 0, 0, 0},
    {"", 238, 29, 540, 30, 0, 0, 0, 0},
    {"", 12, 69, 174, 15, 0, 0, 0, 0},
    {"", 12, 84, 174, 17, 0, 0, 0, 0},
    {"", 12, 103, 174, 17, 0, 0, 0, 0},
    {"", 238, 77, 540, 15, 0, 0, 0, 0},
    {"", 238, 92, 540, 30, 0, 0, 0, 0},
};

namespace {

constexpr double kFontSize = 10.0;

void place(QWidget* w, const QRectF& frame) {
    w->setGeometry(kit::MyLayout::toWidgetRect(frame));
}

}  // namespace

StitchSyncWindow* StitchSyncWindow::create(QWidget* parent) {
    return new StitchSyncWindow(parent);
}

// layout is built in the initialiser list because the two strips take their first frames from it;
// awakeFromNib comes last, once every widget exists and the pane is 800 x 134.
StitchSyncWindow::StitchSyncWindow(QWidget* parent)
    : kit::MyViewController(parent), layout(kit::MyLayout::createCount(tableDataSync, kTableRows)) {
    setObjectName("StitchSyncWindow");
    view_bg = new kit::MyCustomView(this);
    text_src1 = new kit::MyTextView(this);
    text_time1 = new kit::MyTextView(this);
    text_frame1 = new kit::MyTextView(this);
    sld_frame1 = new QSlider(Qt::Horizontal, this);
    view_frame1 = new MyFrameView(layout->getFrameRect(7).toRect(), this);
    text_src2 = new kit::MyTextView(this);
    text_time2 = new kit::MyTextView(this);
    text_frame2 = new kit::MyTextView(this);
    sld_frame2 = new QSlider(Qt::Horizontal, this);
    view_frame2 = new MyFrameView(layout->getFrameRect(12).toRect(), this);
    btn_lock = new kit::MyButton(this);
    const QRectF bg = layout->getFrameRect(0);
    resize(static_cast<int>(bg.width()), static_cast<int>(bg.height()));
    awakeFromNib();
}

StitchSyncWindow::~StitchSyncWindow() = default;

void StitchSyncWindow::awakeFromNib() {
    bLock = true;
    auto& center = platform::NotificationCenter::defaultCenter();
    tokens_[0] = center.addObserver(
        media::MSG_MyAVPlayerOpen, nullptr, [this](const platform::Notification& n) {
            // The slot is read on the posting thread, since the notification is a reference that
            // need not outlive this call; player is left to updateOpen after the hop.
            const int slot = static_cast<int>(n.userInfo.get(media::key::kNo).toInt(0));
            kit::runOnMainThread(this, [slot](StitchSyncWindow* self) { self->updateOpen(slot); });
        });
    tokens_[1] = center.addObserver(
        media::MSG_MyAVPlayerUpdate, nullptr, [this](const platform::Notification&) {
            kit::runOnMainThread(this, [](StitchSyncWindow* self) { self->updateInfo(); });
        });
    view_bg->setBGColor(QColor::fromRgbF(24 / 255.0, 24 / 255.0, 24 / 255.0, 1));
    showLockImage();
    btn_lock->setEnabled(true);
    connect(btn_lock, &QAbstractButton::clicked, this, &StitchSyncWindow::onBtnLock);
    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    const QString frameText = QStringLiteral("0 frames");
    for (auto* t : {text_src1.data(), text_src2.data()}) {
        t->setMyTextViewFontFontsizeColor("", fonts.getFontMedium(), kFontSize, Qt::white);
        t->setHasBGCol(true, QColor::fromRgbF(0.2, 0.2, 0.2, 1));
        t->setAlim(0);
    }
    for (auto* t : {text_time1.data(), text_time2.data()}) {
        t->setMyTextViewFontFontsizeColor(QStringLiteral("00:00:00.000"), fonts.getFontMedium(),
                                          kFontSize, Qt::black);
        t->setHasBGCol(true, Qt::gray);
    }
    for (auto* t : {text_frame1.data(), text_frame2.data()}) {
        t->setMyTextViewFontFontsizeColor(frameText, fonts.getFontMedium(), kFontSize, Qt::black);
        t->setHasBGCol(true, Qt::gray);
    }
    for (QSlider* s : {sld_frame1.data(), sld_frame2.data()}) {
        s->setRange(0, 100);
        s->setValue(0);
        // sliderMoved reports the user's drag; a setValue while the handle is up does not raise
        // it, so a scrolling strip can move its slider without being sent back a seek.
        connect(s, &QSlider::sliderMoved, this, [this, s] { changeSlider(s); });
    }
    for (MyFrameView* v : {view_frame1.data(), view_frame2.data()}) {
        v->setDelegate(this);
        v->setGridViewDisplay(true);
        v->show();
        v->setLock(bLock);
    }
    // changeLayout must run first: it sizes view_bg, and that size, 800 x 134, becomes the
    // minimum.
    changeLayout();
    setMinSize(QSizeF(view_bg->size()));
}

void StitchSyncWindow::showLockImage() {
    btn_lock->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(bLock ? 1 : 2), "",
                                                  kit::MyFont::sharedMyFont().getFontMedium(),
                                                  kFontSize, Qt::white);
    btn_lock->update();
}

void StitchSyncWindow::changeLayout() {
    const double w = width();
    place(view_bg, QRectF(0, 0, w, layout->getFrameRect(0).height()));
    if (w < getMinSize().width()) {
        return;
    }
    place(btn_lock, layout->getFrameRect(1));
    // The part of the width that stays fixed, 800 - 540 = 260; sliders and strips grow with the
    // remainder.
    const double rest = layout->getFrameRect(0).width() - layout->getFrameRect(7).width();
    struct Clip {
        kit::MyTextView *src, *time, *frame;
        QSlider* slider;
        MyFrameView* strip;
        int row;
    };
    for (const Clip& c : {Clip{text_src1, text_time1, text_frame1, sld_frame1, view_frame1, 3},
                          Clip{text_src2, text_time2, text_frame2, sld_frame2, view_frame2, 8}}) {
        place(c.src, layout->getFrameRect(c.row));
        place(c.time, layout->getFrameRect(c.row + 1));
        place(c.frame, layout->getFrameRect(c.row + 2));
        QRectF sr = layout->getFrameRect(c.row + 3);
        sr.setWidth(w - rest);
        place(c.slider, sr);
        QRectF fr = layout->getFrameRect(c.row + 4);
        // Cells are as wide as the strip is high and only whole ones are kept: at a width of 1000,
        // 740 / 30 gives 24 columns and a strip of 720 under a slider of 740.
        const auto columns = static_cast<int64_t>((w - rest) / fr.height());
        c.strip->setDisplayColumns(columns);
        fr.setWidth(static_cast<double>(columns) * fr.height());
        place(c.strip, fr);
        c.strip->setDisplayRows(1);
        c.slider->setRange(static_cast<int>(c.strip->getMinFrame()),
                           static_cast<int>(c.strip->getMaxFrame()));
    }
    update();
}

void StitchSyncWindow::updateOpen(int slot) {
    if (!player) {
        return;
    }
    MyFrameView* strip = slot == 0 ? view_frame1 : view_frame2;
    QSlider* slider = slot == 0 ? sld_frame1 : sld_frame2;
    strip->setFileBaseFrame(player->getFileURL(slot), 0);
    kit::runOnMainThread(this, [strip = QPointer<MyFrameView>(strip),
                                slider = QPointer<QSlider>(slider)](StitchSyncWindow*) {
        if (!strip || !slider) {
            return;
        }
        strip->viewport()->update();
        strip->setSelectedFrameIndex(0);
        // Range before value, because QSlider clamps: with the initial 0 to 100, a centre frame of
        // 250 would stop at 100.
        slider->setRange(static_cast<int>(strip->getMinFrame()),
                         static_cast<int>(strip->getMaxFrame()));
        slider->setValue(static_cast<int>(strip->getCenterFrame()));
    });
}

void StitchSyncWindow::updateInfo() {
    if (!player) {
        return;
    }
    struct Clip {
        kit::MyTextView *src, *time, *frame;
        MyFrameView* strip;
    };
    const QString frameWord = kit::KitStrings::localized(QStringLiteral("STR_Frame"));
    int slot = 0;
    for (const Clip& c : {Clip{text_src1, text_time1, text_frame1, view_frame1},
                          Clip{text_src2, text_time2, text_frame2, view_frame2}}) {
        const QString name = QFileInfo(QString::fromStdString(player->getFileURL(slot))).fileName();
        // An empty name leaves the old text standing.
        if (!name.isEmpty()) {
            c.src->setMyTextViewText(name);
        }
        const int64_t startFrame = player->getStartFrame(slot);
        // Start frame 0 shows as 1, while the strip below still gets the index from 0. The
        // localised word follows directly, so any space must be part of it.
        c.frame->setMyTextViewText(QString::number(startFrame + 1) + frameWord);
        c.time->setMyTextViewText(syncTimeText(player->getStart(slot)));
        c.strip->setSelectedFrameIndex(startFrame);
        ++slot;
    }
}

// Under lock the pick is dropped before anything changes. Otherwise the strip's selection and the
// player's start frame are set before the post, so that observers read the new start.
void StitchSyncWindow::frameViewDidSelectedFrame(MyFrameView* view, int64_t frame) {
    if (bLock) {
        return;
    }
    view->setSelectedFrameIndex(frame);
    if (player) {
        player->setStartFrame(slotOf(view), frame);
        player->seekSearch();
    }
    // This pane observes the message too; its handler ignores the slot number and refreshes both
    // clips.
    platform::NotificationCenter::defaultCenter().post(
        media::MSG_MyAVPlayerUpdate, this, platform::Dictionary{{std::string(media::key::kNo), 0}});
    updateInfo();
}

// The strip's centre frame becomes the slider's value, narrowed to int because QSlider holds no
// more.
void StitchSyncWindow::frameViewDidScrollFrame(MyFrameView* view, int64_t centre) {
    QSlider* slider = slotOf(view) == 0 ? sld_frame1 : sld_frame2;
    kit::runOnMainThread(this, [slider = QPointer<QSlider>(slider), centre](StitchSyncWindow*) {
        if (slider) {
            slider->setValue(static_cast<int>(centre));
            slider->update();
        }
    });
}

// The slider's range is the strip's lowest to highest frame, so its value is a frame number and
// can be handed on as the seek position.
void StitchSyncWindow::changeSlider(QSlider* slider) {
    MyFrameView* strip = slider == sld_frame1 ? view_frame1 : view_frame2;
    strip->setSeek(slider->value());
}

// The image and both strips must change together with bLock: the strips are told separately, while
// frameViewDidSelectedFrame checks the flag here.
void StitchSyncWindow::onBtnLock() {
    bLock = !bLock;
    showLockImage();
    view_frame1->setLock(bLock);
    view_frame2->setLock(bLock);
}

}  // namespace workspace
