/*
 * Builds the merge dialog, runs the chosen job and puts its finished movie in place. While the
 * list is shown, each edit ends in errorCheck, which refreshes the row messages, the OK button and
 * the check result that writeMetadata uses later. OK then drives the state from kList to kWorking
 * to kFinished: startCombine launches a join or a time-lapse into a hidden file, and finishCombine
 * settles that file and the result. A job's own end comes in through jobFinished and a Stop
 * through cancelCombine; the state decides which of the two counts.
 */
#include "output/DialogCombine.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMetaObject>

#include <cmath>
#include <filesystem>
#include <system_error>

#include "kit/DialogPlacement.h"
#include "kit/FileChooser.h"
#include "kit/KitStrings.h"
#include "kit/MyFont.h"
#include "kit/MySystemUtil.h"
#include "media/AtomYoutube.h"
#include "media/OutputFileName.h"
#include "platform/FileURL.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

namespace output {

// Rows are used by index throughout: 0 to 13 lay out the list panel, 14 to 19 the smaller progress
// panel, and 20 and 21 the two tabs of the list panel. Inserting a row in the middle would shift
// every later place and setupButton call, so the tabs stand at the end.
const kit::MyLayoutItem tableDataCombine[22] = {
    {"BG_EDIT_EditDlg.png", 0, 0, 514, 460, 0, 0, 0, 0},
    {"", 0, 0, 514, 30, 0, 0, 0, 0},
    {"btn_close.png", 462, 5, 46, 18, 0, 0, 0, 0},
    {"", 27, 69, 361, 28, 0, 0, 0, 0},
    {"", 12, 104, 490, 203, 0, 0, 0, 0},
    {"btn_up.png", 17, 317, 28, 28, 0, 0, 0, 0},
    {"btn_down.png", 50, 317, 28, 28, 0, 0, 0, 0},
    {"BT_EDIT_101x25.png", 88, 319, 101, 25, 0, 0, 0, 0},
    {"BT_EDIT_101x25.png", 191, 319, 101, 25, 0, 0, 0, 0},
    {"BT_EDIT_101x25.png", 294, 319, 101, 25, 0, 0, 0, 0},
    {"", 27, 378, 361, 28, 0, 0, 0, 0},
    {"", 27, 419, 249, 26, 0, 0, 0, 0},
    {"BT_EDIT_101x25.png", 301, 416, 101, 25, 0, 0, 0, 0},
    {"BT_EDIT_101x25.png", 405, 416, 101, 25, 0, 0, 0, 0},
    {"BG_UPLD_PopUp1.png", 0, 0, 416, 224, 0, 0, 0, 0},
    {"", 0, 0, 416, 28, 0, 0, 0, 0},
    {"", 24, 49, 367, 28, 0, 0, 0, 0},
    {"", 23, 108, 369, 8, 0, 0, 0, 0},
    {"", 345, 124, 48, 22, 0, 0, 0, 0},
    {"BT_EDIT_101x25.png", 294, 180, 101, 25, 0, 0, 0, 0},
    {"BT_EDIT_TabCreateTL.png", 12, 38, 184, 28, 0, 0, 0, 0},
    {"BT_EDIT_TabCreateTL.png", 196, 38, 184, 28, 0, 0, 0, 0},
};

namespace {

// Reported progress stops here, so the label shows at most 99% until setComplete writes 100% after
// the metadata edits and the rename.
constexpr double kProgressCap = 0.995;
constexpr int kTimerMs = 50;
// Room the copy needs beyond the inputs' own bytes.
constexpr double kSpaceMargin = 1.05;

// The floor is needed because the format itself rounds: 0.426 gives 42.6, which would print as
// 43%, and the capped 0.995 could print as 100%. With it they read 42% and 99%, padded to three
// places.
QString percentText(double fraction) {
    // Whole percents, never rounded up to a completion that has not come.
    return QString::asprintf("%3.0f%%", std::floor(fraction * 100.0));
}

// The error_code overload keeps a failed delete from throwing, and a file that does not exist is
// no error, so callers need not test for it first.
void removeQuietly(const std::string& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
}

}  // namespace

// Creates the controls as children of the background view, connects them, and leaves texts,
// pictures and positions to awakeFromNib, which needs all of them to exist.
DialogCombine::DialogCombine(const QRect& rectMain, QWidget* owner)
    : layout(kit::MyLayout::createCount(tableDataCombine, kTableRows)), rectMain_(rectMain) {
    panel_ = new kit::MyCustomPanel(owner);
    panel_->setObjectName("DialogCombine");
    view_bg = new kit::MyCustomView(panel_);
    QWidget* bg = view_bg;
    txt_title = new kit::MyTextView(bg);
    btn_close = new kit::MyButton(bg);
    btn_close->setObjectName("btn_close");
    txt_title_input = new kit::MyTextView(bg);
    tbl_filelist = new QTableView(bg);
    tbl_data = new QEVTableViewController(tbl_filelist, this);
    btn_up = new kit::MyButton(bg);
    btn_down = new kit::MyButton(bg);
    btn_add = new kit::MyButton(bg);
    btn_remove = new kit::MyButton(bg);
    btn_clear = new kit::MyButton(bg);
    txt_title_output = new kit::MyTextView(bg);
    txt_outputfile = new kit::MyTextView(bg);
    btn_path = new kit::MyButton(bg);
    btn_OK = new kit::MyButton(bg);
    prog_export = new kit::MyCustomViewP(bg);
    txt_export = new kit::MyTextView(bg);
    btn_tab_jv = new kit::MyButton(bg);
    btn_tab_tl = new kit::MyButton(bg);

    const auto wire = [this](kit::MyButton* button, void (DialogCombine::*action)()) {
        connect(button, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
    };
    wire(btn_close, &DialogCombine::dialogCancel);
    wire(btn_up, &DialogCombine::onBtnUp);
    wire(btn_down, &DialogCombine::onBtnDown);
    wire(btn_add, &DialogCombine::onBtnAdd);
    wire(btn_remove, &DialogCombine::onBtnRemove);
    wire(btn_clear, &DialogCombine::onBtnClear);
    wire(btn_path, &DialogCombine::onBtnPath);
    wire(btn_OK, &DialogCombine::dialogOk);
    wire(btn_tab_jv, &DialogCombine::onTabJoinVideo);
    wire(btn_tab_tl, &DialogCombine::onTabTimeLapse);
    awakeFromNib();
}

// Both kinds of job are told to stop whichever mode was used. The panel belongs to the owner
// widget and may already be gone, hence the check; deleteLater leaves its deletion to the event
// loop.
DialogCombine::~DialogCombine() {
    killTimer();
    if (exportSession) {
        exportSession->cancel();
    }
    timeLapse_.stop();
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
    }
}

void DialogCombine::place(QWidget* control, int item) const {
    control->setGeometry(kit::MyLayout::toWidgetRect(layout->getFrameRect(item)));
}

// An empty key makes a picture-only button without the text offset. The button always comes out
// enabled, so a caller that wants it disabled must do that afterwards, as awakeFromNib does with
// btn_OK.
void DialogCombine::setupButton(kit::MyButton* button, int item, const QString& titleKey) {
    button->setMyCtrlButtonStrFontFontsizeColor(
        layout->getImageNeme(item),
        titleKey.isEmpty() ? QString() : kit::KitStrings::localized(titleKey),
        kit::MyFont::sharedMyFont().getFontRegular(), 14, QColor(Qt::white));
    if (!titleKey.isEmpty()) {
        button->setOffSetY(2);
    }
    button->setEnabled(true);
    place(button, item);
}

void DialogCombine::awakeFromNib() {
    // With AutoConnection the update runs at once when the notification is posted on the dialog's
    // thread and is queued to that thread otherwise, so the widgets are touched only there.
    updateToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        MSG_QEVTableViewUpdate, nullptr, [this](const platform::Notification&) {
            QMetaObject::invokeMethod(
                this, [this] { updateList(); }, Qt::AutoConnection);
        });
    // Must come before showOutputName below, which displays the path chosen here.
    createOutputURL();

    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    const QColor white(Qt::white);
    view_bg->loadImage(layout->getImageNeme(0));
    view_bg->setGeometry(
        QRect(QPoint(0, 0), kit::MyLayout::toWidgetRect(layout->getFrameRect(0)).size()));
    txt_title->setMyTextViewFontFontsizeColor(kit::KitStrings::localized("STR_Merge"),
                                              fonts.getFontBold(), 14, white);
    place(txt_title, 1);
    txt_title_input->setMyTextViewFontFontsizeColor("", fonts.getFontRegular(), 14, white);
    txt_title_input->setAlim(0);
    place(txt_title_input, 3);
    place(tbl_filelist, 4);
    tbl_data->setHeaderTitle(1, kit::KitStrings::localized("STR_File"));
    tbl_data->setHeaderTitle(2, kit::KitStrings::localized("STR_Error"));
    txt_title_output->setMyTextViewFontFontsizeColor(kit::KitStrings::localized("STR_Output_file"),
                                                     fonts.getFontRegular(), 14, white);
    txt_title_output->setAlim(0);
    place(txt_title_output, 10);
    txt_outputfile->setMyTextViewFontFontsizeColor("", "NotoSansCJKtc-Regular", 14, white);
    txt_outputfile->setAlim(0);
    place(txt_outputfile, 11);
    showOutputName();
    setupButton(btn_close, 2, "");
    setupButton(btn_up, 5, "");
    setupButton(btn_down, 6, "");
    setupButton(btn_add, 7, "STR_Add");
    setupButton(btn_remove, 8, "STR_Remove_selected");
    setupButton(btn_clear, 9, "STR_Clear");
    setupButton(btn_path, 12, "STR_Browse");
    setupButton(btn_OK, 13, "STR_OK");
    setupButton(btn_tab_jv, 20, "STR_Join_Videos");
    setupButton(btn_tab_tl, 21, "STR_Create_Video");
    btn_OK->setEnabled(false);

    setCombineMode(mode);
    prog_export->hide();
    txt_export->hide();
    centreOn(view_bg->size());
    drag_ = new kit::TitleStripDrag(panel_, kit::MyLayout::toWidgetRect(layout->getFrameRect(1)));
}

// Called again when the panel shrinks from 514 x 460 to 416 x 224, so the progress panel is
// centred on the same owner frame instead of keeping the old corner.
void DialogCombine::centreOn(const QSize& size) {
    panel_->setFrame(kit::centredOver(QRectF(rectMain_), QSizeF(size)));
}

// Returns the code that dialogOk or dialogCancel hands to stopModalWithCode.
int DialogCombine::runModal() {
    return panel_->runModal();
}

// Changes only the mode, the tab pictures and the list heading. Clearing the list and proposing a
// new output name are left to the tab handlers.
void DialogCombine::setCombineMode(int newMode) {
    mode = newMode;
    btn_tab_jv->setBgState(mode == 0 ? 1 : 0);
    btn_tab_tl->setBgState(mode == 1 ? 1 : 0);
    txt_title_input->setMyTextViewText(kit::KitStrings::localized(
        mode == 0 ? "STR_List_of_inout_file_Videos" : "STR_List_of_inout_file_images"));
}

// The stored folder is a file URL and is turned into a path first; if that fails an empty folder
// is passed on. The name depends on mode, so the mode has to be set before this call.
void DialogCombine::createOutputURL() {
    const std::string folder = platform::UserDefaults::standard().stringForKey("CURRENT_DIR");
    const auto path =
        media::OutputFileName::uniquePath(platform::FileURL::toPath(folder).value_or(std::string()),
                                          mode == 0 ? "JoinVideo" : "CreateVideo", "mp4");
    outputURL = path.string();
}

std::optional<std::string> DialogCombine::getOutputURL() const {
    if (!outputURL) {
        return std::nullopt;
    }
    return platform::FileURL::fromPath(*outputURL);
}

void DialogCombine::showOutputName() {
    txt_outputfile->setMyTextViewText(
        outputURL ? QFileInfo(QString::fromStdString(*outputURL)).fileName() : QString());
}

// The list is emptied because its files suit the other mode only: clips on one tab, stills on the
// other. An output picked by hand is also replaced by a new default name.
void DialogCombine::onTabJoinVideo() {
    setCombineMode(0);
    tbl_data->allClear();
    errorCheck();
    createOutputURL();
    showOutputName();
}

void DialogCombine::onTabTimeLapse() {
    setCombineMode(1);
    tbl_data->allClear();
    errorCheck();
    createOutputURL();
    showOutputName();
}

void DialogCombine::onBtnAdd() {
    const QString filter =
        mode == 0 ? "Movies (*.mp4 *.MP4 *.mov *.MOV)" : "Pictures (*.jpg *.JPG *.jpeg *.JPEG)";
    const QStringList chosen = kit::FileChooser::chooseOpen(
        panel_, kit::KitStrings::localized("STR_Add"), QString(), filter, true);
    if (chosen.isEmpty()) {
        platform::Log::line("Cancel button was pressed.");
    }
    // New rows start with an empty status; the errorCheck after the loop fills it in. After a
    // cancelled chooser the loop has nothing to do and the list is merely checked again.
    for (const QString& file : chosen) {
        platform::Log::format("[open] %s", file.toUtf8().constData());
        tbl_data->addItemStatus(QUrl::fromLocalFile(file), QString());
    }
    errorCheck();
}

void DialogCombine::onBtnRemove() {
    tbl_data->removeItem(tbl_data->selectedRow());
    errorCheck();
}

void DialogCombine::onBtnClear() {
    tbl_data->allClear();
    errorCheck();
}

void DialogCombine::onBtnUp() {
    tbl_data->selectedUp();
    errorCheck();
}

void DialogCombine::onBtnDown() {
    tbl_data->selectedDown();
    errorCheck();
}

void DialogCombine::onBtnPath() {
    const auto chosen = kit::FileChooser::chooseSave(
        panel_, kit::KitStrings::localized("STR_Browse"),
        outputURL ? QString::fromStdString(*outputURL) : QString(), "Movies (*.mp4 *.MP4)");
    if (chosen) {
        outputURL = chosen->toStdString();
        showOutputName();
    }
    // The new output may be one of the listed files, or the old one may have been, so the rows
    // need a fresh check.
    errorCheck();
}

void DialogCombine::updateList() {
    errorCheck();
}

// Uses the full URL array so that index i of statusKeys is also table row i. The result stays in
// check_ because writeMetadata later needs the first usable file's information and the stitch
// flag.
void DialogCombine::errorCheck() {
    std::vector<std::string> files;
    for (const QUrl& url : tbl_data->getFileURLFullArray().value_or(std::vector<QUrl>{})) {
        files.push_back(url.toLocalFile().toStdString());
    }
    check_ = CombineListCheck::check(
        mode == 0 ? CombineListCheck::Mode::JoinVideos : CombineListCheck::Mode::CreateVideo, files,
        outputURL.value_or(std::string()));
    for (size_t row = 0; row < check_.statusKeys.size(); ++row) {
        const std::string& key = check_.statusKeys[row];
        tbl_data->updateStatusStatus(
            static_cast<qint64>(row),
            key.empty() ? QString() : kit::KitStrings::localized(QString::fromStdString(key)));
    }
    btn_OK->setEnabled(check_.okEnabled);
}

// Supplies the job's inputs. One call in startCombine feeds both gatherMotion and the join, so
// samples and pictures follow the same order.
std::vector<std::string> DialogCombine::validFiles() const {
    std::vector<std::string> out;
    for (const QUrl& url : tbl_data->getFileURLArray().value_or(std::vector<QUrl>{})) {
        out.push_back(url.toLocalFile().toStdString());
    }
    return out;
}

// One button serves three stages: OK starts the job, Stop ends it, Finish closes the dialog with
// the stored result.
void DialogCombine::dialogOk() {
    switch (state) {
        case kList:
            state = kWorking;
            startCombine();
            break;
        case kWorking:
            // Set before the job is cancelled, so that a completion arriving during or after the
            // cancel finds the state changed and jobFinished discards it.
            state = kFinished;
            cancelCombine();
            break;
        default:
            panel_->stopModalWithCode(result);
            break;
    }
}

void DialogCombine::dialogCancel() {
    panel_->stopModalWithCode(0);
}

// Reuses the same window for the progress panel: list controls are hidden, the rest take rows 14
// to 19. The close button goes too, which leaves btn_OK as the panel's only button.
void DialogCombine::displayProgress() {
    for (QWidget* w : std::initializer_list<QWidget*>{
             btn_close, txt_title_input, tbl_filelist, btn_up, btn_down, btn_add, btn_remove,
             btn_clear, txt_title_output, btn_path, btn_tab_jv, btn_tab_tl}) {
        w->hide();
    }
    const kit::MyFont& fonts = kit::MyFont::sharedMyFont();
    const QColor white(Qt::white);
    view_bg->loadImage(layout->getImageNeme(14));
    view_bg->setGeometry(
        QRect(QPoint(0, 0), kit::MyLayout::toWidgetRect(layout->getFrameRect(14)).size()));
    txt_title->setMyTextViewFontFontsizeColor(kit::KitStrings::localized("STR_Merge"),
                                              fonts.getFontRegular(), 14, white);
    place(txt_title, 15);
    txt_outputfile->setMyTextViewFontFontsizeColor(
        QString("%1...... %2")
            .arg(kit::KitStrings::localized("STR_Output_file"),
                 QFileInfo(QString::fromStdString(outputURL.value_or(""))).fileName()),
        fonts.getFontRegular(), 14, white);
    txt_outputfile->setAlim(0);
    place(txt_outputfile, 16);
    place(prog_export, 17);
    prog_export->setProgress(0.0);
    prog_export->show();
    txt_export->setMyTextViewFontFontsizeColor(percentText(0.0), fonts.getFontRegular(), 14, white);
    place(txt_export, 18);
    txt_export->show();
    setupButton(btn_OK, 19, "STR_OK");
    centreOn(view_bg->size());
}

void DialogCombine::startCombine() {
    displayProgress();
    const std::vector<std::string> files = validFiles();
    platform::Log::format("List count %lu", static_cast<unsigned long>(files.size()));
    // displayProgress has just labelled this button OK and enabled it, so the Stop label has to be
    // set after that call.
    btn_OK->setMyCtrlText(kit::KitStrings::localized("STR_Stop_2"));
    // The job writes beside the output and replaces it only at the very end.
    const std::filesystem::path target(outputURL.value_or(""));
    // For /v/Trip.mp4 this gives /v/.Trip.partial.mp4. Sharing the output's folder lets
    // finishCombine move the file into place by a rename instead of a copy.
    partialPath_ =
        (target.parent_path() / ("." + target.stem().string() + ".partial.mp4")).string();
    removeQuietly(partialPath_);
    if (mode == 1) {
        // The job's callbacks hold a QPointer, which turns null when the dialog is destroyed, so a
        // late report is dropped.
        QPointer<DialogCombine> self(this);
        const auto progress = [self](double fraction) {
            if (self) {
                self->setProgress(fraction);
            }
        };
        const auto finished = [self](int code) {
            if (self) {
                self->jobFinished(code);
            }
        };
        timeLapse_.imagesToMovieOutput(files, partialPath_, {progress, finished});
        return;
    }
    gatherMotion(files);
    combineFilesOutput(files);
}

// Builds the merged samples from scratch for this job. A single clip that is unreadable or has no
// samples switches the merge off, since the remaining samples would no longer line up with the
// joined pictures; the loop then stops early.
void DialogCombine::gatherMotion(const std::vector<std::string>& files) {
    motion_ = CombinePoseMerge();
    for (const std::string& file : files) {
        media::dv_file_info info;
        const int read = media::GetDvFileInfoFromFile(file.c_str(), &info);
        if (read == media::kDvFileNotRecognised) {
            motion_.disable();
            break;
        }
        if (info.GyroBufferSize <= 0) {
            motion_.disable();
        } else {
            motion_.addGyroDataLength(info.GyroBuffer, static_cast<size_t>(info.GyroBufferSize));
        }
        // The reader's buffers are released for every recognised clip, also one without samples.
        // This has to follow addGyroDataLength, which copies the bytes it keeps.
        media::DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
        if (!motion_.enableGyro()) {
            break;
        }
    }
}

void DialogCombine::combineFilesOutput(const std::vector<std::string>& files) {
    double bytes = 0;
    for (const std::string& file : files) {
        std::error_code error;
        bytes += static_cast<double>(std::filesystem::file_size(file, error));
    }
    // Inputs of 2 GB and 1 GB ask for 3.15 GB in the output's folder.
    if (kit::MySystemUtil::isDiskFullSize(partialPath_, bytes * kSpaceMargin)) {
        platform::Log::format("DialogCombine: not enough space for %s", partialPath_.c_str());
        // Queued, so the failure is handled after startCombine has returned; finishCombine(-1)
        // closes the dialog.
        QMetaObject::invokeMethod(
            this, [this] { finishCombine(-1); }, Qt::QueuedConnection);
        return;
    }
    exportSession = std::make_shared<media::CameraMovieCopy>();
    ++joinsRunning_;
    // The worker holds its own shared reference to the copy object, so that object lasts until the
    // join returns. Widgets and counters are left to the queued call, which runs on the dialog's
    // thread.
    joinQueue_.async([this, copy = exportSession, files, destination = partialPath_] {
        const platform::Status status = copy->join(files, destination);
        // Cancellation is looked at only when the join did not succeed: 1 for success, 0 for a
        // cancelled join, -1 for any other failure.
        const int code = status.ok() ? 1 : (copy->isCancelled() ? 0 : -1);
        if (!status.ok()) {
            platform::Log::format("DialogCombine: join failed: %s", status.message().c_str());
        }
        QMetaObject::invokeMethod(
            this,
            [this, code] {
                --joinsRunning_;
                killTimer();
                jobFinished(code);
            },
            Qt::QueuedConnection);
    });
    // The join's progress is polled from here, 20 times a second, whereas the time-lapse reports
    // through its callback.
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
        if (exportSession) {
            setProgress(exportSession->progress());
        }
    });
    timer->start(kTimerMs);
}

// After a Stop, finishCombine(0) has already run, so a late code must not replace the result or
// bring the output into place.
void DialogCombine::jobFinished(int code) {
    if (state != kWorking) {
        // Stopped meanwhile: a movie that still got through is not the output.
        removeQuietly(partialPath_);
        return;
    }
    finishCombine(code);
}

// Can run twice for one timer, once on Stop and again when the join winds down. The QPointer turns
// null once the timer is deleted, and a repeated deleteLater has no further effect.
void DialogCombine::killTimer() {
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
}

void DialogCombine::setProgress(double fraction) {
    QPointer<DialogCombine> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, fraction] {
            // The state is tested when the call runs, not when it is posted: an update still
            // queued at the end of the job would otherwise overwrite the final 100%.
            if (!self || self->state != kWorking) {
                return;
            }
            const double capped = std::min(fraction, kProgressCap);
            self->prog_export->setProgress(capped);
            self->txt_export->setMyTextViewText(percentText(capped));
            self->prog_export->update();
            self->txt_export->update();
        },
        Qt::AutoConnection);
}

void DialogCombine::setComplete() {
    prog_export->setProgress(1.0);
    txt_export->setMyTextViewText("100%");
    prog_export->update();
    txt_export->update();
}

// Needs the mode, check_ and motion_ of the finished job. A time-lapse gets the first still's
// camera information; a join gets the merged samples when there are any and just the version and
// operation tags when not.
bool DialogCombine::writeMetadata() {
    if (!check_.fileInfoBase) {
        return false;
    }
    const media::dv_file_info& base = *check_.fileInfoBase;
    media::AtomYoutube atoms;
    platform::Status status;
    if (mode == 1) {
        status = atoms.modifyUdtaTagWithLensParamInfoOpe(partialPath_, base, "TimeLapse");
    } else if (const auto pose = motion_.makeGyroData()) {
        status = atoms.addSverPoseTagTverOpePose(partialPath_, kVersion, "JoinVideo", *pose);
    } else {
        status = atoms.addSverTagTverOpe(partialPath_, kVersion, "JoinVideo");
    }
    // Runs only after the first edit succeeded, for a first usable file exactly twice as wide as
    // high, such as 3840 x 1920, whose VRmode is not 2.
    if (status.ok() && check_.stitchFile && base.VRmode != 2) {
        status = atoms.addUuidTag(partialPath_);
    }
    if (!status.ok()) {
        platform::Log::format("DialogCombine: metadata of %s: %s", partialPath_.c_str(),
                              status.message().c_str());
        return false;
    }
    return true;
}

void DialogCombine::finishCombine(int code) {
    // Must be set before the dialogOk call at the end, which closes the dialog only in this state;
    // in kWorking it would start a cancel instead.
    state = kFinished;
    result = code;
    if (result == 1) {
        std::error_code error;
        // The metadata goes in while the file is still hidden, and a failed edit skips the rename,
        // so an earlier output file stays as it was. The comma expression performs the rename and
        // then tests its error.
        if (!writeMetadata() ||
            (std::filesystem::rename(partialPath_, outputURL.value_or(""), error), error)) {
            result = -1;
        } else {
            setComplete();
        }
    }
    if (result != 1) {
        removeQuietly(partialPath_);
    }
    btn_OK->setMyCtrlText(kit::KitStrings::localized("STR_Finish"));
    // A failure closes the dialog at once with -1. After success or a Stop the panel stays open
    // until Finish is pressed.
    if (result == -1) {
        dialogOk();
    }
}

// Handles a Stop in either mode: exportSession exists only once a join has started, and the
// time-lapse is told to stop regardless. The worker may still be winding down when this returns.
void DialogCombine::cancelCombine() {
    if (exportSession) {
        exportSession->cancel();
    }
    timeLapse_.stop();
    killTimer();
    // Cleared so that getOutputURL reports no movie after a Stop. The hidden file is still found
    // through partialPath_, which finishCombine uses to delete it.
    outputURL.reset();
    finishCombine(0);
}

}  // namespace output
