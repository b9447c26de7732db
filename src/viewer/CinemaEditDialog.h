#pragma once
// The cinematic-edit dialog: a floating panel in which the user builds the cinematic path of
// the open movie (key points that keep the current view at the current time, and tracking spans
// recorded by object tracking), sees it as a table, deletes entries or clears it, and starts,
// pauses, resumes and stops tracking. The path lives on after the dialog closes and is cleared
// when another file (or the same file again) is opened.
// Thread rule: main thread only, except setViewAngleWithCinemaEdit (the export thread) and the
// open and finish reports, which hop to the main thread.

#include <QPointer>
#include <QRect>
#include <QTableView>

#include <chrono>
#include <cstdint>
#include <memory>

#include "kit/MyButton.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"
#include "kit/WeakDelegate.h"
#include "platform/NotificationCenter.h"
#include "viewer/CinemaEditControllerDelegate.h"
#include "viewer/CinemaEditDialogDelegate.h"
#include "viewer/CinemaEditTableController.h"
#include "viewer/CinemaEditTableControllerDelegate.h"
#include "viewer/ViewerToolPanel.h"

namespace media {
class MyAVPlayer;
}

namespace viewer {

class CinemaEditController;
class StitchView;

extern const kit::MyLayoutItem tableDataCinemaEdit[12];

class CinemaEditDialog : public ViewerToolPanel,
                         public CinemaEditControllerDelegate,
                         public CinemaEditTableControllerDelegate {
    Q_OBJECT

public:
    static constexpr int kTableRows = 12;
    enum Code { kCodeClosed = 0, kCodeTracking = 1, kCodeHeld = 2 };
    enum class State { Editing, Tracking, Held };
    static constexpr int kTrackingPreset = 1;
    static constexpr float kWideZoom = 10.0f;  // the zoom tracking starts with in tag 15
    static constexpr std::chrono::milliseconds kCloseWait{500};

    // The one dialog over the shared hook, made on the first call; every call takes the player,
    // the view and the owner window's frame (Qt global coordinates).
    static CinemaEditDialog& sharedCinemaEditDialogViewRect(
        const std::shared_ptr<media::MyAVPlayer>& player, StitchView* view, const QRect& rectMain);

    explicit CinemaEditDialog(CinemaEditController& hook, QWidget* owner = nullptr);
    ~CinemaEditDialog() override;

    // What each shared call does: keeps the player, the view and the frame, and clears the path
    // when slot 0 holds another opening than the one the path belongs to.
    void setPlayerViewRect(const std::shared_ptr<media::MyAVPlayer>& player, StitchView* view,
                           const QRect& rectMain);
    void setDelegate(CinemaEditDialogDelegate* delegate) { delegate_.set(delegate); }

    // Both run as steps of the view's window's sequence: at once when nothing settles, else after
    // it. Closing a dialog that is not open does nothing and waits for nothing.
    void showWindow();
    void close();
    bool isOpen() const { return open_; }
    void dialogClose();
    void setUnfoldMode(int tag);
    // Any thread: the export's frames take the path's view.
    void setViewAngleWithCinemaEdit(double seconds);
    void fileOpen();

    void onBtnAmAdd();
    void onBtnDelete();
    void onBtnClear();
    void onBtnTtAdd();
    void onBtnTtPause();
    void onBtnTtStop();
    void onBtnTtResume();

    State state() const;
    int unfoldMode() const { return unfoldMode_; }
    const std::shared_ptr<CinemaEditTableController>& table() const { return tbl_data; }
    // The clear button's title size: 12 points, 10 for a text longer than 12 characters.
    static double clearTitleSize(const QString& title);

    // Hook and table reports.
    void CinemaEditControllerLostPoint(CinemaEditController* sender, bool lost) override;
    void CinemaEditControllerFinish(CinemaEditController* sender, bool finished) override;
    void CinemaEditControllerStartEnd(CinemaEditController* sender, double startSeconds,
                                      double endSeconds) override;
    void CinemaEditTableControllerSelectItem(CinemaEditTableController* sender,
                                             double time) override;

    QPointer<kit::MyTextView> text_title;
    QPointer<kit::MyTextView> text_tracking;
    QPointer<kit::MyButton> btn_am_add;
    QPointer<kit::MyButton> btn_delete;
    QPointer<kit::MyButton> btn_clear;
    QPointer<kit::MyButton> btn_tt_add;
    QPointer<kit::MyButton> btn_tt_pause;
    QPointer<kit::MyButton> btn_tt_stop;
    QPointer<kit::MyButton> btn_tt_resume;
    QPointer<kit::MyButton> btn_close;
    QPointer<QTableView> tbl_filelist;

private:
    void awakeFromNib();
    void showNow();
    void closeNow();
    void showEditingControls();
    void applyTargetRule();
    void tellCode(int code);
    void tellTracking(bool on);
    std::shared_ptr<media::MyAVPlayer> lockedPlayer() const { return player.lock(); }
    // Clears the path when slot 0's opening is not the one it belongs to.
    void followOpening();

    CinemaEditController& ctrCinemaEdit;
    std::weak_ptr<media::MyAVPlayer> player;
    QPointer<StitchView> view;
    QRect rectMain;
    uint64_t openSerial_ = 0;  // slot 0's opening the path belongs to
    bool hasOpening_ = false;
    int unfoldMode_ = 0;
    bool loaded_ = false;
    bool open_ = false;  // shown and not closed since
    std::shared_ptr<CinemaEditTableController> tbl_data;
    kit::WeakDelegate<CinemaEditDialogDelegate> delegate_;
    platform::NotificationCenter::Token openToken_;
};

}  // namespace viewer
