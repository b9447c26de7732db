#pragma once
// The layer of controls that the viewer page lays over its 360 view: file line, enlarge button,
// file arrows, the play panel with its seek and trim slider, the still panel, the level check
// box, the target mark and the enlarged-mode toolbar. It hands the shared player's slot 0 and
// timeline (transport) to its ViewerTransportController, record, export, snapshot and share to
// its ViewerRecController, and reports everything else to the page through
// ViewerWindowOSDDelegate. It owns no file and no 360 view; a transparent child widget over the
// view.
// Thread rule: main thread. The player's notifications may arrive on other threads; their
// handlers move to the main queue (the display handler keeps only the newest frame time).

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

#include "kit/MyButton.h"
#include "kit/MyCheckBtn.h"
#include "kit/MyCustomView.h"
#include "kit/MySlider.h"
#include "kit/MyTextView.h"
#include "kit/MyViewController.h"
#include "kit/WeakDelegate.h"
#include "platform/NotificationCenter.h"
#include "viewer/StitchSubView.h"
#include "viewer/ViewerOSDLayout.h"
#include "viewer/ViewerWindowOSDDelegate.h"

namespace media {
class MyAVPlayer;
}

namespace viewer {

class ViewerRecController;
class ViewerTransportController;

class ViewerWindowOSD : public kit::MyViewController, public kit::MySliderDelegate {
    Q_OBJECT

public:
    static constexpr const char* kID = "ViewerWindowOSD";
    // The waits after a seek of to-start, to-end and hiding the play panel: steps of the
    // window's sequence (ViewerSteps), never sleeps.
    static constexpr int kSeekWaitMs = 500;

    // Builds the controls and the observers, lays out for the parent's size and reports the
    // viewer's readiness bit.
    static ViewerWindowOSD* create(QWidget* parent);
    explicit ViewerWindowOSD(QWidget* parent);
    ~ViewerWindowOSD() override;

    QString getID() const { return kID; }
    void setPlayer(std::shared_ptr<media::MyAVPlayer> player);
    const std::shared_ptr<media::MyAVPlayer>& player() const { return player_; }
    void setDelegate(ViewerWindowOSDDelegate* delegate) { delegate_.set(delegate); }
    ViewerWindowOSDDelegate* delegate() const { return delegate_.get(); }
    ViewerRecController& recController() const { return *rec_; }

    // Layout and states.
    void changeLayout();
    void setButtonEnabled(bool enabled);
    void updateButtonHidden();
    QString makeCurrentFileInfo() const;
    bool isEnlarged() const { return bEnlarge; }
    bool isPlaying() const { return isPlay; }

    // Page interface.
    void setUnfoldImage(const QString& name);
    void setViewImageEnable(const QString& name, bool enable);
    void setWBImage(const QString& name);
    void setUnfoldBtnEnabled(bool on);
    void setWBBtnEnabled(bool on);
    void setExportBtnEnabled(bool on);
    void setUnfoldBtnHidden(bool hidden);
    void setViewBtnHidden(bool hidden);
    void setControlBtnHidden(bool hidden);
    void setWBBtnHidden(bool hidden);
    void setEffectBtnHidden(bool hidden);
    void setResetBtnHidden(bool hidden);
    void setLensBtnHidden(bool hidden);
    void setLevelCorrectionHiddenHireso(bool on, bool hidden, bool hireso);
    void setTargetHidden(bool hidden);
    void setTargetColor(bool red);
    void initExpander() {}
    void startExportSample(int unfold, bool sample);

    // Transport and timeline.
    void onBtnPlay();
    void onBtnBack();
    void onBtnTop();
    void onBtnEnd();
    void onBtnFwd();
    void updateSlider();
    // updateSlider once the seek has settled.
    void updateSliderAfterSeek();
    void updateButtonEnable(bool enabled);
    void onBtnSlider();
    void notifyTrimKnobMoved();
    void notifyOpenFile();
    void setPlayerHidden(bool hidden);
    void setSliderTrackingStartEnd(bool redraw, double start, double end);
    kit::MyCustomView* addSliderAutoMovePoint(double time);
    kit::MyCustomView* addSliderTrackAreaEnd(double start, double end);
    void mySliderDidChangeValue(kit::MySlider* slider, int part) override;
    // The timeline from the player, now (the notification handler queues this).
    void refreshInfo();
    // The tab bar's report: leaving the Playback tab pauses.
    void msgChangedTAB(int tab);
    // "%02d:%02d:%02d.%02d"
    static QString timeText(double seconds);

    // Actions of the controls.
    void onBtnEnlarge();
    void onBtnPrevFile();
    void onBtnNextFile();
    void onBtnBackToMulti();
    void onBtnCode(int code);
    void onBtnLevelCorrection();
    void onBtnRec();
    void onBtnSnap();
    void onBtnTrim();

    // Images of the record and play buttons by layout item (the controller's finish steps).
    void showButtonImage(kit::MyButton* button, int item);
    void setFileArrowsHidden(bool hidden);
    void reportButton(int code);

    // Outlets.
    QPointer<kit::MyCustomView> view_bg;
    QPointer<kit::MyTextView> text_filename;
    QPointer<kit::MyButton> btn_enlarge;
    QPointer<StitchSubView> stitchSubView;
    QPointer<kit::MyButton> btn_prev;
    QPointer<kit::MyButton> btn_next;
    QPointer<kit::MyTextView> text_currentTime;
    QPointer<kit::MySlider> slider_player;
    QPointer<kit::MyTextView> text_durationTime;
    QPointer<kit::MyCustomView> panel_player;
    QPointer<kit::MyButton> btn_play;
    QPointer<kit::MyButton> btn_back;
    QPointer<kit::MyButton> btn_top;
    QPointer<kit::MyButton> btn_end;
    QPointer<kit::MyButton> btn_forward;
    QPointer<kit::MyButton> btn_trim;
    QPointer<kit::MyButton> btn_snap;
    QPointer<kit::MyButton> btn_rec;
    QPointer<kit::MyButton> btn_backToMulti;
    QPointer<kit::MyButton> btn_unfold;
    QPointer<kit::MyButton> btn_view;
    QPointer<kit::MyButton> btn_control;
    QPointer<kit::MyButton> btn_wb;
    QPointer<kit::MyButton> btn_effect;
    QPointer<kit::MyButton> btn_reset;
    QPointer<kit::MyButton> btn_lens;
    QPointer<kit::MyButton> btn_del;
    QPointer<kit::MyButton> btn_export;
    QPointer<kit::MyCustomView> img_separator;
    QPointer<kit::MyCustomView> view_toast;
    QPointer<kit::MyTextView> text_toast;
    QPointer<kit::MyTextView> text_toast_file;
    QPointer<kit::MyTextView> text_level;
    QPointer<kit::MyCheckBtn> btn_level;
    QPointer<kit::MyCustomView> panel_smallplayer;
    QPointer<kit::MyButton> btn_stillsnap;
    QPointer<kit::MyCustomView> img_target;

    // The page's wishes to hide toolbar buttons, kept for enlarged mode.
    bool bHiddenUnfold = false;
    bool bHiddenView = false;
    bool bHiddenControl = false;
    bool bHiddenWB = false;
    bool bHiddenEffect = false;
    bool bHiddenReset = false;
    bool bHiddenLens = false;
    bool bEnlarge = false;
    bool isPlay = false;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();
    void setupControls();
    kit::MyButton* makeButton(QWidget* parent, int item, void (ViewerWindowOSD::*action)());
    kit::MyTextView* makeText(QWidget* parent, int item);
    kit::MyCustomView* makeView(QWidget* parent, int item);
    void observe();
    bool holdsMovie() const;
    // Hides a toolbar button and remembers the page's wish for enlarged mode.
    static void hideToolButton(kit::MyButton* button, bool* wish, bool hidden);
    template <class F>
    void toDelegate(F call) {
        if (ViewerWindowOSDDelegate* d = delegate_.get()) {
            call(*d);
        }
    }

    std::shared_ptr<media::MyAVPlayer> player_;
    kit::WeakDelegate<ViewerWindowOSDDelegate> delegate_;
    std::unique_ptr<ViewerTransportController> transport_;
    std::unique_ptr<ViewerRecController> rec_;
    friend class ViewerRecController;
    friend class ViewerTransportController;

    // Last members: the observers call into everything above.
    std::vector<platform::NotificationCenter::Token> tokens_;
};

}  // namespace viewer
