#pragma once
// The progress panel that covers a window while a long task runs: a half-transparent cover with
// a busy spinner (type 0) or a progress box with title, file line, bar, percentage, a main button
// (Stop, OK, Finish or Close) and a Share button (types 1 to 7). Owners feed it progress and the
// end of the task from any thread and learn of button presses through notifications.
// setProgress and setComplete may be called from any thread (as may the player-notification
// observers); every view and timer change happens on the main thread through MainQueue. All
// other operations are main-thread only. The application binds MainQueue to Qt
// (MainQueueQtExecutor::bind) before the first panel is made.
//
// Only export and save panels (types 1, 2 and 6) follow the player's progress and stop
// notifications, and once an owner names the sender it reports from, only that sender's.

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "kit/MyButton.h"
#include "kit/MyCustomPanel.h"
#include "kit/MyCustomView.h"
#include "kit/MyCustomViewP.h"
#include "kit/MyLayout.h"
#include "kit/MyProcessView.h"
#include "kit/MyTextView.h"
#include "platform/NotificationCenter.h"

namespace kit {

extern const MyLayoutItem tableDataMask[8];

class MaskController : public QObject {
    Q_OBJECT

public:
    static constexpr int kTableRows = 8;
    enum Row {
        kRowSpinner,
        kRowProgressBox,
        kRowTitle,
        kRowFileLine,
        kRowBar,
        kRowMainButton,
        kRowPercentage,
        kRowShareButton,
    };
    // The single-precision constants of the display rules, as doubles.
    static constexpr double kShownScale = static_cast<double>(0.95f);
    static constexpr double kCreepThreshold = static_cast<double>(0.99f);
    static constexpr double kCreepStep = static_cast<double>(0.005f);
    static constexpr double kCreepLimit = static_cast<double>(0.995f);
    static constexpr int kCreepIntervalMs = 500;

    explicit MaskController(QWidget* owner);
    ~MaskController() override;

    void showWindow();
    void setupDlgFrame(int type, const QRectF& frame);
    void changeType(int type);
    // An empty URL means none.
    void setOutputFile(const QUrl& url);
    void setButtonCancel(bool cancellable);
    void setProgress(double progress);
    void setComplete();
    void moveWindow(const QRectF& frame);
    void windowActive();
    void close();
    void onBtnCancel();
    void onBtnShare();

    // Progress and stop notifications of the player are taken only from this sender (null: from
    // any sender), and only while the panel is an export or save panel.
    void setReportSender(const void* sender) { reportSender_ = sender; }

    // One step of the creep timer (run on the main thread).
    void creepStep();

    int type() const { return _type; }
    bool isCancellable() const { return bCancel; }
    bool isCreeping() const { return bTimerMode; }
    bool isCreepTimerRunning() const { return _timer != nullptr; }
    const QUrl& outputFileURL() const { return outputFile; }
    MyCustomPanel* panel() const { return _panel; }

    std::unique_ptr<MyLayout> layout;
    QPointer<MyCustomView> view_bg;
    QPointer<MyProcessView> view_load;
    QPointer<MyCustomView> view_progress;
    QPointer<MyTextView> text_title;
    QPointer<MyTextView> text_filename;
    QPointer<MyCustomViewP> bar_progress;
    QPointer<MyButton> btn_cancel;
    QPointer<MyTextView> text_progress;
    QPointer<MyButton> btn_share;

private:
    void awakeFromNib();
    void layoutSpinner();
    void layoutProgress();
    void showProgress(double progress);
    void startCreepTimer();
    void stopCreepTimer();
    void setMainButton(const char* key);
    platform::Dictionary outputInfo(bool withShare, bool share) const;
    bool acceptsPlayerReport(const void* sender) const;
    static QString percentText(double value);

    std::atomic<int> _type{0};
    std::atomic<bool> bCancel{false};
    std::atomic<bool> bTimerMode{false};
    // How often the finished state was shown: a display step queued before it is stale after it.
    std::atomic<uint64_t> finishedCount_{0};
    std::atomic<const void*> reportSender_{nullptr};
    mutable std::mutex outputMutex_;  // guards outputFile (read by setComplete on any thread)
    QUrl outputFile;
    QTimer* _timer = nullptr;  // main thread only
    QPointer<MyCustomPanel> _panel;

    platform::NotificationCenter::Token progressToken_;
    platform::NotificationCenter::Token stopToken_;
};

}  // namespace kit
