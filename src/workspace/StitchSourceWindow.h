#pragma once
// The Stitch page's source pane: its title, a round thumbnail and the file name of each of the
// two source files, and the Audio Sync button (offered only when both files carry sound). It
// follows the shared player through its notifications.
// Thread rule: the widgets are main-thread only. The player's notifications arrive on its
// delivery thread, its queue or its alignment worker; each handler reads the player there and
// carries the view work to the main thread. Frames are coalesced: per slot at most one update
// waits on the main queue, and it shows the newest frame (FrameMailbox).

#include <QImage>
#include <QPointer>
#include <QSizeF>

#include <array>
#include <memory>
#include <mutex>

#include "kit/MyButton.h"
#include "kit/MyCustomView.h"
#include "kit/MyTextView.h"
#include "kit/MyViewController.h"
#include "kit/WeakDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/PixelBuffer.h"
#include "workspace/FrameMailbox.h"
#include "workspace/StitchSourceWindowDelegate.h"

namespace media {
class MyAVPlayer;
}

namespace workspace {

class StitchSourceWindow : public kit::MyViewController {
    Q_OBJECT

public:
    // The size of the pane's background as designed; below it only the background follows.
    // The height leaves thumbnails of 100 points and fits the pane of the program's first
    // window (800 x 600) above the sync pane.
    static constexpr double kMinWidth = 180.0;
    static constexpr double kMinHeight = 332.0;
    static constexpr int kThumbnailScale = 4;

    static StitchSourceWindow* create(QWidget* parent);
    explicit StitchSourceWindow(QWidget* parent);
    ~StitchSourceWindow() override;

    void setPlayer(std::shared_ptr<media::MyAVPlayer> player);
    void setDelegate(StitchSourceWindowDelegate* delegate) { delegate_.set(delegate); }

    // Lays the pane out for its size on a later pass of the main queue.
    void changeLayout();
    // The same at once (what the queued pass runs).
    void layoutNow();
    double getMaxSplit() const;
    int getViewID(const QWidget* view) const override;
    static QImage resizeImageSize(const QImage& image, const QSize& size);
    void onBtnAudio();

    kit::MyCustomView* thumbnail(int slot) const { return slot == 0 ? view_src1 : view_src2; }
    kit::MyTextView* fileName(int slot) const { return slot == 0 ? text_src1 : text_src2; }
    kit::MyTextView* title() const { return text_title; }
    kit::MyButton* audioButton() const { return btn_Audio; }
    kit::MyCustomView* background() const { return view_bg; }
    // Thumbnail updates carried out so far (for tests of the coalescing).
    int thumbnailUpdates() const { return thumbnailUpdates_; }

private:
    void awakeFromNib();
    void updateOpen();
    void updateInfo(int slot);
    void updateImage(int slot, platform::PixelBufferRef image);
    void showThumbnail(int slot);
    QString fileNameOf(int slot) const;

    std::shared_ptr<media::MyAVPlayer> playerNow() const;

    kit::MyCustomView* view_bg = nullptr;
    kit::MyTextView* text_title = nullptr;
    kit::MyCustomView* view_src1 = nullptr;
    kit::MyCustomView* view_src2 = nullptr;
    kit::MyTextView* text_src1 = nullptr;
    kit::MyTextView* text_src2 = nullptr;
    kit::MyButton* btn_Audio = nullptr;
    kit::WeakDelegate<StitchSourceWindowDelegate> delegate_;
    int thumbnailUpdates_ = 0;

    // Shared with the notification threads.
    mutable std::mutex mutex_;  // guards player
    std::shared_ptr<media::MyAVPlayer> player;
    FrameMailbox mailbox_;

    std::array<platform::NotificationCenter::Token, 3> tokens_;
};

}  // namespace workspace
