/*
 * Drives a progress panel whose `_type` selects the layout, the texts and the notification a
 * button press posts. setupDlgFrame prepares a run; setProgress then moves the bar until a report
 * reaches the creep threshold, after which a timer advances it alone; setComplete fills the bar
 * and relabels the main button. For most types `bCancel` decides whether that button means stop or
 * finish. Work from other threads reaches the views through the main queue, while the state those
 * threads read directly is atomic or, for the output file, under a mutex.
 */
#include "kit/MaskController.h"

#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include "kit/KitNotifications.h"
#include "kit/KitStrings.h"
#include "kit/MainThreadHop.h"
#include "kit/MyFont.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"

namespace kit {

// Rows follow the order of the header's Row enum, which is how the layout is indexed; moving a row
// without its enumerator would give views the wrong frame. Image names are read only for the
// spinner, the box and the two buttons, so the other rows leave them empty.
const MyLayoutItem tableDataMask[8] = {
    {"PT_CMN_Processing.png", 20, 229, 61, 61, 0, 0, 0, 0},
    {"BG_UPLD_PopUp1.png", 20, 20, 416, 224, 0, 0, 0, 0},
    {"", 0, 0, 412, 29, 0, 0, 0, 0},
    {"", 27, 47, 363, 25, 0, 0, 0, 0},
    {"", 23, 107, 368, 10, 0, 0, 0, 0},
    {"BT_CMN_101x29.png", 283, 177, 101, 29, 0, 0, 0, 0},
    {"", 347, 110, 47, 47, 0, 0, 0, 0},
    {"BT_CMN_101x29.png", 177, 177, 101, 29, 0, 0, 0, 0},
};

namespace {

// Passes the controller as sender, so observers can tell one panel's button presses from
// another's.
void post(std::string_view name, const MaskController* sender,
          const platform::Dictionary& info = platform::Dictionary()) {
    platform::NotificationCenter::defaultCenter().post(name, sender, info);
}

}  // namespace

MaskController::MaskController(QWidget* owner)
    : layout(MyLayout::createCount(tableDataMask, kTableRows)) {
    _panel = new MyCustomPanel(owner);
    _panel->setObjectName("Maskdlg");
    view_bg = new MyCustomView(_panel);
    view_load = new MyProcessView(view_bg);
    view_progress = new MyCustomView(view_bg);
    text_title = new MyTextView(view_progress);
    text_filename = new MyTextView(view_progress);
    bar_progress = new MyCustomViewP(view_progress);
    btn_cancel = new MyButton(view_progress);
    text_progress = new MyTextView(view_progress);
    btn_share = new MyButton(view_progress);
    view_bg->setObjectName("view_bg");
    view_load->setObjectName("view_load");
    view_progress->setObjectName("view_progress");
    btn_cancel->setObjectName("btn_cancel");
    btn_share->setObjectName("btn_share");
    for (MyCustomView* view :
         std::initializer_list<MyCustomView*>{view_bg, view_load, view_progress, bar_progress}) {
        view->awakeFromNib();
    }
    btn_cancel->awakeFromNib();
    btn_share->awakeFromNib();
    connect(btn_cancel, &QAbstractButton::clicked, this, [this] { onBtnCancel(); });
    connect(btn_share, &QAbstractButton::clicked, this, [this] { onBtnShare(); });
    // Comes last because it styles the views made above and registers the player observers, whose
    // callbacks work on those views.
    awakeFromNib();
}

MaskController::~MaskController() {
    // The observer tokens are given up first, so the timer and panel are not taken down while the
    // player can still report.
    progressToken_.reset();
    stopToken_.reset();
    stopCreepTimer();
    if (_panel) {
        _panel->hide();
        // Deferred because an observer may delete this controller during a click on one of the
        // panel's own buttons; the button must outlive its signal. Hiding first takes the panel
        // off the screen at once.
        _panel->deleteLater();
    }
}

void MaskController::awakeFromNib() {
    _type = 0;
    bCancel = false;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Registered without a sender, because setReportSender may change the wanted one later; the
    // callback filters each report itself.
    progressToken_ = center.addObserver(
        MSG_MyAVPlayerRecProgress, nullptr, [this](const platform::Notification& note) {
            if (acceptsPlayerReport(note.object)) {
                setProgress(note.userInfo.get(kKeyPercent).toDouble());
            }
        });
    stopToken_ = center.addObserver(MSG_MyAVPlayerRecStop, nullptr,
                                    [this](const platform::Notification& note) {
                                        if (acceptsPlayerReport(note.object)) {
                                            setComplete();
                                        }
                                    });

    const MyFont& fonts = MyFont::sharedMyFont();
    view_bg->setBGColor(QColor::fromRgbF(0, 0, 0, 0.5f));
    view_bg->hide();

    view_load->loadImage(layout->getImageNeme(kRowSpinner));
    view_load->setFrame(layout->getFrameRect(kRowSpinner));
    view_load->hide();
    view_progress->loadImage(layout->getImageNeme(kRowProgressBox));
    view_progress->setFrame(layout->getFrameRect(kRowProgressBox));
    view_progress->hide();

    text_title->setMyTextViewFontFontsizeColor("Output", fonts.getFontBold(), 14, Qt::white);
    text_title->setFrame(layout->getFrameRect(kRowTitle));
    text_title->setAlim(1);

    text_filename->setMyTextViewFontFontsizeColor(
        KitStrings::localized("STR_Output"), "NotoSansCJKtc-Regular", 14, QColor(200, 200, 200));
    text_filename->setFrame(layout->getFrameRect(kRowFileLine));
    text_filename->setAlim(0);

    bar_progress->setImage(QPixmap());
    bar_progress->setProgress(0);
    bar_progress->setFrame(layout->getFrameRect(kRowBar));

    btn_cancel->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(kRowMainButton),
                                                    KitStrings::localized("STR_Stop"),
                                                    fonts.getFontRegular(), 14, Qt::white);
    btn_cancel->setColorMouseOver(QColor(Qt::white));
    btn_cancel->setFrame(layout->getFrameRect(kRowMainButton));
    btn_cancel->setEnabled(true);
    btn_cancel->hide();

    btn_share->setMyCtrlButtonStrFontFontsizeColor(layout->getImageNeme(kRowShareButton),
                                                   KitStrings::localized("STR_share_caps"),
                                                   fonts.getFontRegular(), 14, Qt::white);
    btn_share->setColorMouseOver(QColor(Qt::white));
    btn_share->setFrame(layout->getFrameRect(kRowShareButton));
    btn_share->setEnabled(true);
    btn_share->hide();

    text_progress->setMyTextViewFontFontsizeColor("  0%", fonts.getFontBlack(), 12, Qt::white);
    text_progress->setFrame(layout->getFrameRect(kRowPercentage));
    text_progress->setAlim(1);
}

bool MaskController::acceptsPlayerReport(const void* sender) const {
    // One copy of the atomic serves all three comparisons, so a type change on the main thread
    // cannot split the test.
    const int t = _type;
    if (t != 1 && t != 2 && t != 6) {
        return false;
    }
    const void* wanted = reportSender_;
    return wanted == nullptr || wanted == sender;
}

void MaskController::showWindow() {
    _panel->show();
}

void MaskController::setupDlgFrame(int type, const QRectF& frame) {
    for (QWidget* part : std::initializer_list<QWidget*>{view_bg, view_load, view_progress,
                                                         text_title, text_filename, bar_progress,
                                                         btn_cancel, text_progress, btn_share}) {
        part->hide();
    }
    view_load->setProcess(false);
    // The cover is a child of the panel, so it takes the frame's size but starts at the origin. It
    // must be sized before the layout calls, which centre their content on it.
    view_bg->setFrame(QRectF(QPointF(0, 0), frame.size()));
    // Stored here because changeType keeps only types 2 to 7; without this line a panel set up as
    // 0 or 1 would keep its former type.
    _type = type;
    if (type == 0) {
        layoutSpinner();
    } else if (type >= 1 && type <= 7) {
        layoutProgress();
    }
    // Follows the layout step, so the title and button label chosen for the type are the last ones
    // set.
    changeType(_type);
    _panel->setFrame(frame);
    _panel->repaint();
}

void MaskController::layoutSpinner() {
    const QSizeF cover = view_bg->size();
    const QSizeF spinner = view_load->size();
    view_load->setFrame(QRectF(
        QPointF((cover.width() - spinner.width()) / 2, (cover.height() - spinner.height()) / 2),
        spinner));
    view_load->setProcess(true);
    btn_share->hide();
    view_bg->show();
    view_bg->update();
}

void MaskController::layoutProgress() {
    const QSizeF cover = view_bg->size();
    const QSizeF box = view_progress->size();
    // With an 800 by 600 cover and the table's 416 by 224 box, the box lands at (192, 188).
    view_progress->setFrame(QRectF(
        QPointF((cover.width() - box.width()) / 2, (cover.height() - box.height()) / 2), box));
    view_progress->show();
    text_title->show();
    text_filename->show();
    bar_progress->setProgress(0);
    bar_progress->show();
    btn_cancel->show();
    text_progress->show();
    btn_share->hide();
    view_bg->show();
    view_bg->update();
    // From here a press of the main button counts as a stop, until completion or
    // setButtonCancel(false) clears the flag.
    bCancel = true;
}

void MaskController::setMainButton(const char* key) {
    btn_cancel->setMyCtrlText(KitStrings::localized(key));
    btn_cancel->setEnabled(true);
}

// Types 1 to 3 get only a title here; 4 and 5 also get a Close button, 6 and 7 a stop button.
void MaskController::changeType(int type) {
    switch (type) {
        case 1:
            text_title->setMyTextViewText(KitStrings::localized("STR_Export"));
            break;
        case 2:
            text_title->setMyTextViewText(KitStrings::localized("STR_Save_as"));
            break;
        case 3:
            text_title->setMyTextViewText(KitStrings::localized("STR_Download"));
            break;
        case 4:
            text_title->setMyTextViewText(KitStrings::localized("STR_Upload_to_Facebook"));
            setMainButton("STR_Close");
            break;
        case 5:
            text_title->setMyTextViewText(KitStrings::localized("STR_Upload_to_YouTube"));
            setMainButton("STR_Close");
            break;
        case 6:
            text_title->setMyTextViewText(KitStrings::localized("STR_Save_as"));
            setButtonCancel(true);
            break;
        case 7:
            text_title->setMyTextViewText(KitStrings::localized("STR_delete_caps"));
            setButtonCancel(true);
            break;
        default:
            break;
    }
    if (type >= 2 && type <= 7) {
        _type = type;
    }
}

void MaskController::setOutputFile(const QUrl& url) {
    {
        std::lock_guard<std::mutex> lock(outputMutex_);
        outputFile = url;
    }
    const char* key = "STR_Output";
    if (_type == 7) {
        key = "STR_delete_caps_2";
    } else if (_type == 2) {
        key = "STR_Save_as_2";
    }
    QString line = KitStrings::localized(key);
    if (!url.isEmpty()) {
        line += url.fileName();
    }
    text_filename->setMyTextViewText(line);
}

void MaskController::setButtonCancel(bool cancellable) {
    if (cancellable) {
        btn_cancel->setMyCtrlText(KitStrings::localized("STR_Stop_2"));
        btn_cancel->setBgState(0);
        bCancel = true;
    } else {
        // Share appears for types 2 and 6 only, the two that onBtnShare handles.
        if (_type == 2) {
            setMainButton("STR_Finish");
            btn_share->show();
        } else {
            setMainButton("STR_OK");
            if (_type == 6) {
                btn_share->show();
            }
        }
        stopCreepTimer();
        bCancel = false;
    }
    btn_cancel->update();
}

void MaskController::setProgress(double progress) {
    if (_type == 0) {
        return;
    }
    // A report of exactly zero marks a new run: it ends creep mode and then goes on to be
    // displayed as 0%.
    if (progress == 0.0) {
        bTimerMode = false;
        runOnMainThread(this, [](MaskController* self) { self->stopCreepTimer(); });
    }
    // The threshold is the single-precision 0.99 widened to double, slightly above 0.99, so a
    // report of exactly 0.99 does not start the creep. The flag is set on the calling thread, so
    // that thread's next report sees it without waiting for the main thread.
    if (progress >= kCreepThreshold) {
        bTimerMode = true;
        runOnMainThread(this, [](MaskController* self) { self->startCreepTimer(); });
    }
    // While creeping, lower reports are dropped: after 0.5 and 1.0, a report of 0.6 changes
    // nothing. Only a zero report clears the flag; completion stops the timer but leaves the flag
    // set, so each new run must begin with zero.
    if (bTimerMode) {
        return;
    }
    // A report queued before the finished state must not take the full bar back.
    platform::MainQueue::async(
        [guard = QPointer<MaskController>(this), progress, finished = finishedCount_.load()] {
            // The count was captured when the report arrived: one queued at count 3 is dropped if
            // completion has raised it to 4 before it runs.
            if (guard && guard->finishedCount_.load() == finished) {
                guard->showProgress(progress);
            }
        });
}

QString MaskController::percentText(double value) {
    // Truncates and pads to three places: 0.475 gives " 47%". The creep limit of 0.995 therefore
    // reads 99%, and 100% is left to completion.
    return QString::asprintf("%3d%%", static_cast<int>(value * 100));
}

void MaskController::showProgress(double progress) {
    // Scaling leaves room for the creep: a report of 0.5 shows as 47%, and one just under the
    // threshold as 94%.
    double shown = progress * kShownScale;
    shown = std::clamp(shown, 0.0, kCreepThreshold);
    bar_progress->setProgress(shown);
    text_progress->setMyTextViewText(percentText(shown));
    view_bg->update();
}

void MaskController::startCreepTimer() {
    // A further report above the threshold arrives here again, so the old timer is removed first
    // and only one ever runs.
    stopCreepTimer();
    _timer = new QTimer(this);
    _timer->setInterval(kCreepIntervalMs);
    connect(_timer, &QTimer::timeout, this, [this] {
        // A tick still queued when its timer stopped is dropped.
        platform::MainQueue::async(
            [guard = QPointer<MaskController>(this), timer = QPointer<QTimer>(_timer)] {
                if (guard && timer && guard->_timer == timer.data()) {
                    guard->creepStep();
                }
            });
    });
    _timer->start();
}

void MaskController::stopCreepTimer() {
    if (_timer != nullptr) {
        _timer->stop();
        _timer->deleteLater();
        // Null makes a second stop do nothing, and it fails the comparison in any tick still
        // waiting in the queue.
        _timer = nullptr;
    }
}

void MaskController::creepStep() {
    double value = std::max(0.0, bar_progress->getProgress() + kCreepStep);
    // From about 0.94, steps of 0.005 every 500 ms reach the limit in roughly eleven ticks. The
    // bar then rests there until completion.
    if (value >= kCreepLimit) {
        stopCreepTimer();
        value = kCreepLimit;
    }
    bar_progress->setProgress(value);
    text_progress->setMyTextViewText(percentText(value));
    view_bg->update();
}

void MaskController::setComplete() {
    bool picture = false;
    {
        std::lock_guard<std::mutex> lock(outputMutex_);
        const QString suffix = QFileInfo(outputFile.fileName()).suffix();
        // Worked out on the calling thread under the lock and carried over by value, so the
        // main-thread step needs no lock. Only the spellings jpg and JPG count as a picture, for
        // which Share stays hidden.
        picture = suffix == "jpg" || suffix == "JPG";
    }
    runOnMainThread(this, [picture](MaskController* self) {
        const int t = self->_type;
        if (t == 2 || t == 6) {
            self->setMainButton("STR_Finish");
            self->btn_share->setVisible(!picture);
        } else {
            self->setMainButton("STR_OK");
        }
        ++self->finishedCount_;
        // The flag is already false when the user stopped the run, and the bar then stays where it
        // was. It must be tested before it is cleared below.
        if (self->bCancel) {
            self->bar_progress->setProgress(1.0);
            self->text_progress->setMyTextViewText("100%");
        }
        self->bCancel = false;
        self->stopCreepTimer();
        self->view_bg->update();
    });
}

void MaskController::moveWindow(const QRectF& frame) {
    _panel->setFrame(frame);
    _panel->repaint();
}

void MaskController::windowActive() {
    _panel->show();
    _panel->makeKeyAndOrderFront();
}

// Hides and stops the panel but deletes nothing and keeps the type and observers, so setupDlgFrame
// and showWindow can bring it back.
void MaskController::close() {
    view_load->setProcess(false);
    for (QWidget* part : std::initializer_list<QWidget*>{view_bg, view_load, view_progress,
                                                         text_title, text_filename, bar_progress,
                                                         btn_cancel, text_progress, btn_share}) {
        part->hide();
    }
    stopCreepTimer();
    _panel->hide();
}

// An empty output URL gives an empty dictionary, without even the share flag. A local file is
// passed as a plain path (/tmp/a.mp4), anything else as the full URL. The mutex is not recursive,
// so callers must not hold it.
platform::Dictionary MaskController::outputInfo(bool withShare, bool share) const {
    platform::Dictionary info;
    std::lock_guard<std::mutex> lock(outputMutex_);
    if (outputFile.isEmpty()) {
        return info;
    }
    info.set(kKeyOutputURL, outputFile.isLocalFile() ? outputFile.toLocalFile().toStdString()
                                                     : outputFile.toString().toStdString());
    if (withShare) {
        info.set(kKeyShare, share);
    }
    return info;
}

void MaskController::onBtnCancel() {
    // An observer may delete this controller while a post is delivered, so every state change
    // comes before the post and nothing touches the controller after it unless it still lives.
    const QPointer<MaskController> alive(this);
    const int t = _type;
    // Copied before the switch, because the branches clear the flag before they post.
    const bool cancellable = bCancel;
    switch (t) {
        case 1:
        case 2:
            // The first press stops the run and turns the button into a finishing one; the next
            // press finds the flag false and posts the finished notification with the output file.
            if (cancellable) {
                bCancel = false;
                setButtonCancel(false);
                post(MSG_MyAVPlayerRecCancel, this);
            } else {
                post(MSG_MyAVPlayerRecFinished, this, outputInfo(true, false));
            }
            break;
        case 3:
            if (cancellable) {
                QUrl file;
                {
                    std::lock_guard<std::mutex> lock(outputMutex_);
                    // Copied out so that the file is removed without holding the lock. The
                    // error_code form of remove keeps a missing file from throwing.
                    file = outputFile;
                }
                if (file.isLocalFile()) {
                    std::error_code error;
                    std::filesystem::remove(file.toLocalFile().toStdString(), error);
                }
                bCancel = false;
                post(MSG_MyWiFiDownloadCancel, this);
            } else {
                close();
            }
            break;
        case 4:
        case 5:
            // Upload panels ignore the flag: any press posts and then closes, provided the
            // observer left the controller alive.
            post(MSG_MyMultiUploaded, this);
            if (alive) {
                close();
            }
            break;
        case 6:
            // Neither branch closes the panel; that is left to whoever receives the notification.
            if (cancellable) {
                bCancel = false;
                post(MSG_MyViewerExportCanceled, this);
            } else {
                post(MSG_MyViewerExported, this);
            }
            break;
        case 7:
            if (cancellable) {
                bCancel = false;
                post(MSG_MyMultiDeleteCanceled, this);
            } else {
                close();
            }
            break;
        default:
            break;
    }
}

void MaskController::onBtnShare() {
    const int t = _type;
    if (t == 2) {
        // Built once before the first post, so the second post reuses it without reading the
        // controller's state again.
        const platform::Dictionary info = outputInfo(true, true);
        const QPointer<MaskController> alive(this);
        post(MSG_MyAVPlayerRecFinished, this, info);
        if (alive) {
            post(MSG_MyViewerShare, this, info);
        }
    } else if (t == 6) {
        // Here the dictionary carries only the output file and no share flag.
        post(MSG_MyViewerShare, this, outputInfo(false, false));
    }
}

}  // namespace kit
