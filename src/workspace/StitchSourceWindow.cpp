/*
 * Builds the source pane's widgets and keeps them in step with the shared player. Notifications
 * may arrive on other threads, so the observers registered in awakeFromNib pass on at most a slot
 * number and a frame, and the widgets are touched after a hop to the main thread. Frames take a
 * longer path: updateImage leaves them in mailbox_, and showThumbnail later draws what is there.
 * The player pointer is shared under mutex_, and a click on the button goes out through the
 * delegate.
 */
#include "workspace/StitchSourceWindow.h"

#include <QFileInfo>

#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MyFont.h"
#include "kit/MyLayout.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/MainQueue.h"
#include "workspace/StitchSourceLayout.h"
#include "workspace/ThumbnailImage.h"

namespace workspace {

namespace {

constexpr double kFontSize = 12.0;
constexpr const char* kImageAudioButton = "BT_CMN_162x36.png";

// The number is passed on unchecked; thumbnail() and fileName() take 0 as the first clip and any
// other value as the second.
int slotOf(const platform::Notification& n) {
    return static_cast<int>(n.userInfo.get(media::key::kNo).toInt(0));
}

void place(QWidget* w, const QRectF& frame) {
    w->setGeometry(kit::MyLayout::toWidgetRect(frame));
}

}  // namespace

StitchSourceWindow* StitchSourceWindow::create(QWidget* parent) {
    return new StitchSourceWindow(parent);
}

// view_bg is created first so that its later siblings stack above it, and awakeFromNib comes last
// because it uses every widget and the size set just before it.
StitchSourceWindow::StitchSourceWindow(QWidget* parent) : kit::MyViewController(parent) {
    setObjectName("StitchSourceWindow");
    view_bg = new kit::MyCustomView(this);
    text_title = new kit::MyTextView(this);
    view_src1 = new kit::MyCustomView(this);
    text_src1 = new kit::MyTextView(this);
    view_src2 = new kit::MyCustomView(this);
    text_src2 = new kit::MyTextView(this);
    btn_Audio = new kit::MyButton(this);
    resize(static_cast<int>(kMinWidth), static_cast<int>(kMinHeight));
    awakeFromNib();
}

StitchSourceWindow::~StitchSourceWindow() = default;

// Hands out a counted copy, so a caller can go on using its player without the lock even if
// setPlayer replaces it meanwhile.
std::shared_ptr<media::MyAVPlayer> StitchSourceWindow::playerNow() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return player;
}

void StitchSourceWindow::setPlayer(std::shared_ptr<media::MyAVPlayer> p) {
    std::lock_guard<std::mutex> lock(mutex_);
    player = std::move(p);
}

void StitchSourceWindow::awakeFromNib() {
    auto& center = platform::NotificationCenter::defaultCenter();
    // The handlers capture a bare this, so they must not run once the pane is gone; tokens_ is the
    // last member and is therefore destroyed first, ahead of mailbox_ and mutex_.
    tokens_[0] = center.addObserver(media::MSG_MyAVPlayerOpen, nullptr,
                                    [this](const platform::Notification&) { updateOpen(); });
    tokens_[1] =
        center.addObserver(media::MSG_MyAVPlayerUpdate, nullptr,
                           [this](const platform::Notification& n) { updateInfo(slotOf(n)); });
    tokens_[2] = center.addObserver(
        media::MSG_MyAVPlayerImage, nullptr, [this](const platform::Notification& n) {
            updateImage(slotOf(n),
                        n.userInfo.get(media::key::kImage).object<platform::PixelBuffer>());
        });

    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    view_bg->setBGColor(QColor::fromRgbF(0, 0, 0, 1));
    text_title->setMyTextViewFontFontsizeColor(kit::KitStrings::localized("STR_Source_Window"),
                                               fonts.getFontBold(), kFontSize, Qt::white);
    text_title->setAlim(1);
    for (kit::MyCustomView* v : {view_src1, view_src2}) {
        v->awakeFromNib();  // takes dropped files, posting MSG_MyDropFile
        v->setBGColor(QColor::fromRgbF(0.25, 0.25, 0.25, 1));
        v->setFlip(true);
        v->setDropEnable(true);
        v->setFit(true);
        v->setClipType(true, 1);
    }
    for (kit::MyTextView* t : {text_src1, text_src2}) {
        t->setMyTextViewFontFontsizeColor("", fonts.getFontRegular(), kFontSize,
                                          QColor(150, 150, 150));
        t->setAlim(1);
    }
    btn_Audio->setMyCtrlButtonStrFontFontsizeColor(kImageAudioButton,
                                                   kit::KitStrings::localized("STR_Audio_Sync"),
                                                   fonts.getFontRegular(), kFontSize, Qt::white);
    btn_Audio->setColorMouseOver(QColor(Qt::white));
    btn_Audio->setEnabled(false);
    connect(btn_Audio, &QAbstractButton::clicked, this, &StitchSourceWindow::onBtnAudio);
    layoutNow();
    setMinSize(QSizeF(kMinWidth, kMinHeight));
}

// The guard drops the pass if the pane is deleted before the queue reaches it.
void StitchSourceWindow::changeLayout() {
    platform::MainQueue::async([guard = QPointer<StitchSourceWindow>(this)] {
        if (guard) {
            guard->layoutNow();
        }
    });
}

void StitchSourceWindow::layoutNow() {
    place(view_bg, QRectF(QPointF(0, 0), QSizeF(size())));
    // An empty minimum would let tiny panes through, and a height of 100 would give s = (100 -
    // 132) / 2 = -16, so the designed 180 x 332 stands in.
    const QSizeF minimum = getMinSize().isEmpty() ? QSizeF(kMinWidth, kMinHeight) : getMinSize();
    const auto frames = stitchSourceFrames(QSizeF(size()), minimum);
    // Below the minimum the other widgets keep their last places.
    if (frames) {
        place(text_title, frames->title);
        place(view_src1, frames->src1);
        place(text_src1, frames->text1);
        place(view_src2, frames->src2);
        place(text_src2, frames->text2);
        place(btn_Audio, frames->audio);
    }
    update();
}

double StitchSourceWindow::getMaxSplit() const {
    return stitchSourceMaxSplit(height());
}

// The result is the slot number of the clip the thumbnail stands for; any other widget, view_bg
// included, gives -1.
int StitchSourceWindow::getViewID(const QWidget* view) const {
    if (view == view_src1) {
        return 0;
    }
    if (view == view_src2) {
        return 1;
    }
    return -1;
}

QImage StitchSourceWindow::resizeImageSize(const QImage& image, const QSize& size) {
    return drawRegion(image, centredCropRect(size, image.size()), size);
}

void StitchSourceWindow::onBtnAudio() {
    if (StitchSourceWindowDelegate* d = delegate_.get()) {
        d->StitchSourceWindowOnBtnAudio(this, btn_Audio);
    }
}

QString StitchSourceWindow::fileNameOf(int slot) const {
    const auto p = playerNow();
    if (!p) {
        return QString();
    }
    return QFileInfo(QString::fromStdString(p->getFileURL(slot))).fileName();
}

// The player's slots are the main thread's, and it posts from its queue and its display link's
// thread: the player is read only after the hop.
void StitchSourceWindow::updateOpen() {
    kit::runOnMainThread(this, [](StitchSourceWindow* self) {
        const auto p = self->playerNow();
        // Both slots are asked whichever one opened, so the button appears only when the two clips
        // have sound, and goes again if a later open leaves one silent.
        const bool both = p && p->isAudio(0) && p->isAudio(1);
        self->btn_Audio->setEnabled(both);
        self->btn_Audio->setVisible(both);
    });
}

void StitchSourceWindow::updateInfo(int slot) {
    kit::runOnMainThread(this, [slot](StitchSourceWindow* self) {
        self->fileName(slot)->setMyTextViewText(self->fileNameOf(slot));
    });
}

void StitchSourceWindow::updateImage(int slot, platform::PixelBufferRef image) {
    // Only the slot travels with the queued task; the frame stays in mailbox_, where a newer one
    // can replace it before it is drawn.
    if (!mailbox_.offer(slot, std::move(image))) {
        return;  // an update already waits; it will show this newer frame
    }
    platform::MainQueue::async([guard = QPointer<StitchSourceWindow>(this), slot] {
        if (guard) {
            guard->showThumbnail(slot);
        }
    });
}

void StitchSourceWindow::showThumbnail(int slot) {
    // Taken before the panorama check so that a skipped update does not leave its frame waiting in
    // the mailbox.
    const platform::PixelBufferRef image = mailbox_.take(slot);
    const auto p = playerNow();
    if (p && p->getUnfoldMode(0) == media::MyAVPlayer::kStitchedPanoramaUnfold) {
        return;
    }
    ++thumbnailUpdates_;
    fileName(slot)->setMyTextViewText(fileNameOf(slot));
    kit::MyCustomView* view = thumbnail(slot);
    const QImage frame = imageOfBuffer(image);
    // Without a usable image the previous thumbnail stays, though the name above has been
    // refreshed. Otherwise the picture is made at four times the view's size, 400 x 400 for a 100
    // x 100 view.
    if (!frame.isNull()) {
        const QImage scaled = resizeImageSize(frame, view->size() * kThumbnailScale);
        view->setImage(QPixmap::fromImage(scaled));
        view->update();
    }
}

}  // namespace workspace
