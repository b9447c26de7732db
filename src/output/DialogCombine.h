#pragma once
// The merge dialog: Join Videos joins camera MP4 clips end to end without re-encoding, with their
// motion samples merged; Create Video encodes camera stills into a time-lapse movie. The user
// orders the input files in the list (each row is checked against the first usable file), picks
// the output, and OK turns the dialog into a progress panel; Stop ends the job, Finish closes the
// dialog with its code: 1 written, 0 stopped or cancelled, -1 failed.
// Every job writes a hidden file in the output's folder and runs its metadata edits there; only
// a job that went through completely replaces the output, so a failure or a Stop leaves the
// inputs and any earlier file untouched. Main thread only; the join runs on a worker queue and
// the time-lapse on its own, and both report back on the main thread.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTableView>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/FloatingPanel.h"
#include "kit/MyButton.h"
#include "kit/MyCustomPanel.h"
#include "kit/MyCustomView.h"
#include "kit/MyCustomViewP.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"
#include "media/CameraMovieCopy.h"
#include "media/DvFileInfo.h"
#include "output/CombineListCheck.h"
#include "output/CombinePoseMerge.h"
#include "output/QEVTableViewController.h"
#include "output/TimeLapseJob.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"

namespace output {

extern const kit::MyLayoutItem tableDataCombine[22];

class DialogCombine : public QObject {
    Q_OBJECT

public:
    static constexpr int kTableRows = 22;
    static constexpr const char* kVersion = "1.8.0.0";
    enum State { kList = 0, kWorking = 1, kFinished = 2 };

    // `rectMain` is the owner window's frame in Qt global coordinates; the dialog centres on it.
    DialogCombine(const QRect& rectMain, QWidget* owner);
    ~DialogCombine() override;

    int runModal();
    kit::MyCustomPanel* panel() const { return panel_; }
    // The output movie's file URL; none after a Stop.
    std::optional<std::string> getOutputURL() const;
    int getResult() const { return result; }
    int getState() const { return state; }
    int getMode() const { return mode; }
    bool bDrag() const { return drag_ && drag_->isArmed(); }
    // True while a join still runs on its worker (also after a Stop, until it has wound down).
    bool isJoinRunning() const { return joinsRunning_ > 0; }

    // Actions.
    void onTabJoinVideo();
    void onTabTimeLapse();
    void onBtnAdd();
    void onBtnRemove();
    void onBtnClear();
    void onBtnUp();
    void onBtnDown();
    void onBtnPath();
    void dialogOk();
    void dialogCancel();
    void updateList();

    // The progress shown, from any thread: capped below completion.
    void setProgress(double fraction);

    std::unique_ptr<kit::MyLayout> layout;
    QPointer<kit::MyCustomView> view_bg;
    QPointer<kit::MyTextView> txt_title;
    QPointer<kit::MyButton> btn_close;
    QPointer<kit::MyTextView> txt_title_input;
    QPointer<QTableView> tbl_filelist;
    QPointer<QEVTableViewController> tbl_data;
    QPointer<kit::MyButton> btn_up;
    QPointer<kit::MyButton> btn_down;
    QPointer<kit::MyButton> btn_add;
    QPointer<kit::MyButton> btn_remove;
    QPointer<kit::MyButton> btn_clear;
    QPointer<kit::MyTextView> txt_title_output;
    QPointer<kit::MyTextView> txt_outputfile;
    QPointer<kit::MyButton> btn_path;
    QPointer<kit::MyButton> btn_OK;
    QPointer<kit::MyCustomViewP> prog_export;
    QPointer<kit::MyTextView> txt_export;
    QPointer<kit::MyButton> btn_tab_jv;
    QPointer<kit::MyButton> btn_tab_tl;

private:
    void awakeFromNib();
    void setCombineMode(int newMode);
    void createOutputURL();
    void showOutputName();
    void errorCheck();
    void displayProgress();
    void startCombine();
    void cancelCombine();
    void finishCombine(int code);
    // A job's own end; ignored (and its file removed) once the job was stopped.
    void jobFinished(int code);
    void combineFilesOutput(const std::vector<std::string>& files);
    void gatherMotion(const std::vector<std::string>& files);
    void setComplete();
    // The camera boxes, version, motion and spherical boxes written into the finished job's
    // hidden file; false when an edit failed.
    bool writeMetadata();
    void killTimer();
    std::vector<std::string> validFiles() const;
    void centreOn(const QSize& size);
    void setupButton(kit::MyButton* button, int item, const QString& titleKey);
    void place(QWidget* control, int item) const;

    QRect rectMain_;
    QPointer<kit::MyCustomPanel> panel_;
    QPointer<kit::TitleStripDrag> drag_;
    int mode = 0;
    int state = kList;
    int result = 0;
    std::optional<std::string> outputURL;
    std::string partialPath_;  // the job's hidden file beside the output
    CombineListCheck::Result check_;
    CombinePoseMerge motion_;
    QPointer<QTimer> timer;
    std::shared_ptr<media::CameraMovieCopy> exportSession;
    int joinsRunning_ = 0;  // joins started whose completion has not come back
    TimeLapseJob timeLapse_;
    platform::DispatchQueue joinQueue_{"nebiq.combine.queue"};
    platform::NotificationCenter::Token updateToken_;  // last: unregisters first
};

}  // namespace output
