// The Stitch page's open flows: Open Files, the open sequence over the player's open reports,
// Open Project with the relocation of missing inputs, and dropped files.

#include <QFileInfo>

#include "kit/WorkingFolder.h"
#include "media/MyAVPlayer.h"
#include "output/EffectDialog.h"
#include "viewer/StitchView.h"
#include "workspace/InputDialog.h"
#include "workspace/StitchPreviewWindow.h"
#include "workspace/StitchProjectPanels.h"
#include "workspace/StitchSourceWindow.h"
#include "workspace/StitchWindow.h"

namespace workspace {

namespace {

// Opens sources into the player's two slots from the file dialog, a project or a drop. Paths are
// gathered in _openURL, and bOpenFile marks an open in progress. The file dialog route opens slot
// 0 only; fileOpen then positions the clip, advances iFileCount and opens the next slot. A project
// with both inputs present opens both slots itself, and otherwise falls back to the file dialog.
// Drops are stored first and handled by a timer after the drop handler has returned.
QString nameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// A folder at that path counts as missing.
bool fileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

}  // namespace

// Callers set bOpenFile before this call and clear it again when it returns false.
bool StitchWindow::openSource(const QString& path, int slot, bool movie) {
    const std::string file = path.toStdString();
    return movie ? player->openFileIndex(file, slot) : player->openImageIndex(file, slot);
}

// A null sender comes from openProject when an input is missing: the dialog then starts with the
// project's paths so that they can be corrected.
void StitchWindow::onBtnOpenFile(QObject* sender) {
    if (!player) {
        return;
    }
    // Kept because the count is zeroed before the dialog runs and must be restored on cancel.
    const int count = player->getFileCount();
    iFileCount = 0;
    player->setFileCount(0);
    inputDlg = std::make_unique<InputDialog>(player, pageAreaOnScreen().toRect(), this);
    if (sender == nullptr) {
        for (int i = 0; i < std::min(count, 2); ++i) {
            inputDlg->setURLDirectFileurl(
                i, _openURL[i].isEmpty() ? std::nullopt : std::optional<QString>(_openURL[i]));
        }
    }
    // openProject reads iReload after this method returns; 1 means the dialog was accepted.
    iReload = inputDlg->runModal();
    if (iReload == 1 && player->getFileCount() > 0) {
        openChosenSources();
    } else if (iReload != 1) {
        // A cancelled dialog leaves the work as it was, so a later save stays readable.
        player->setFileCount(count);
    }
    inputDlg->panel()->hide();
    // Only now, since openChosenSources reads the chosen paths from the dialog.
    inputDlg.reset();
}

void StitchWindow::openChosenSources() {
    // _openURL holds two entries, so a larger count is cut to 2. With one file, entry 1 keeps its
    // old value, but fileOpen stops at the player's file count and does not open it.
    for (int i = 0; i < std::min(player->getFileCount(), 2); ++i) {
        _openURL[i] = inputDlg->getFileURL(i).value_or(QString());
    }
    bOpenFile = true;
    if (openSource(_openURL[0], 0, StitchProjectPanels::isMovie(_openURL[0]))) {
        openSplitSyncWindow(true);
    } else {
        warn("STR_The_Source_File_Does_Not_Exist", nameOf(_openURL[0]), true);
        bOpenFile = false;
    }
}

void StitchWindow::fileOpen(int slot, bool panorama) {
    if (!player || (slot != 0 && slot != 1)) {
        return;
    }
    // A panorama counts as divider 0, which keeps the sync pane hidden even for a movie.
    const double d = panorama ? 0.0 : divider;
    if (wnd_split->isHidden()) {
        return;
    }
    displayManualSyncWindow(StitchProjectPanels::isMovie(_openURL[slot]) && d != 0.0);

    const double cur = player->getCurrentTime(slot).seconds();
    const double ts = player->getTrimingStart();
    const double st = player->getStart(slot);
    // The slot's own start is added to the shared trim start. With trim 2.0, start 0.5 and the
    // clip at 0, the clip seeks to 2.5 and the total time becomes 2.0. With the clip already at
    // 3.0 it seeks back to 0.5 and the total time becomes 0.
    const double t = ts + st;
    constexpr double kTolerance = 0.01;
    if (t > cur) {
        player->seekToTimeTimeToleranceBeforeToleranceAfter(slot, t, kTolerance, kTolerance);
        player->setTotalCurrentTime(ts);
    } else {
        player->seekToTimeTimeToleranceBeforeToleranceAfter(slot, st, kTolerance, kTolerance);
        player->setTotalCurrentTime(0);
    }

    // The number of opened files is also the index of the next slot. With two files, the first
    // call makes it 1 and opens slot 1; the second makes it 2 and ends the sequence. The limit of
    // 2 keeps the index inside _openURL.
    iFileCount += 1;
    if (iFileCount < player->getFileCount() && iFileCount < 2) {
        bOpenFile = true;
        const QString& next = _openURL[iFileCount];
        if (openSource(next, iFileCount, StitchProjectPanels::isMovie(next))) {
            player->setDefaultURL(folderOf(next).toStdString());
            // bOpenFile stays true here until the next slot's call.
            return;
        }
        hiddenMaskLoading();
        warn("STR_Error1", nameOf(next));
        bOpenFile = false;
        return;
    }
    bOpenFile = false;
}

void StitchWindow::onBtnProject(QObject*) {
    if (!player) {
        return;
    }
    const int count = player->getFileCount();
    iFileCount = 0;
    player->setFileCount(0);
    const auto panel = StitchProjectPanels::openProjectPanel(
        this, kit::WorkingFolder::pathFrom(player->getDefaultURL()));
    panel->setObjectName("OpenProjectPanel");
    const bool chosen = panel->exec() == QDialog::Accepted && panel->selectedFiles().size() == 1;
    const QString file = chosen ? panel->selectedFiles().first() : QString();
    if (chosen) {
        openProject(file);
    } else {
        // Nothing was read, so the count zeroed above is put back.
        player->setFileCount(count);
    }
}

void StitchWindow::openProject(const QString& path) {
    if (!player) {
        return;
    }
    // Taken before readProjectFile replaces the player's project, as it is needed to go back if
    // relocation is cancelled.
    const QString previous =
        player->isProject() ? QString::fromStdString(player->getProjectFileName()) : QString();
    if (!StitchProjectPanels::isProjectFile(path)) {
        return;
    }
    if (!player->readProjectFile(path.toStdString())) {
        return;
    }
    const int count = std::min(player->getFileCount(), 2);
    std::array<bool, 2> exists{false, false};
    // Runs over both slots so that one the project does not use is emptied and counts as missing;
    // a project with one input therefore goes to the dialog.
    for (int i = 0; i < 2; ++i) {
        _openURL[i] =
            i < count ? QString::fromStdString(player->getProjectInputFileURL(i)) : QString();
        exists[i] = i < count && fileExists(_openURL[i]);
    }
    if (exists[0] && exists[1]) {
        bOpenFile = true;
        // The type of slot 0 is applied to both inputs, and slot 1 is not tried when slot 0 fails.
        const bool movie = StitchProjectPanels::isMovie(_openURL[0]);
        if (openSource(_openURL[0], 0, movie) && openSource(_openURL[1], 1, movie)) {
            openSplitSyncWindow(true);
            sendProjectFile(nameOf(path));
        } else {
            warn("STR_The_Source_File_Does_Not_Exist", nameOf(_openURL[0]));
            bOpenFile = false;
        }
    } else {
        iReload = 0;
        onBtnOpenFile(nullptr);
        if (iReload != 1 && !previous.isEmpty()) {
            reopenPreviousProject(previous);
        }
    }
    view_stitch->initExpander();
    // Done whichever branch ran, so the next project panel starts in this project's folder.
    player->setDefaultURL(folderOf(path).toStdString());
}

// Reads the earlier project again, because the failed one has taken its place in the player. One
// input on disk is enough to try slot 0; slot 1 is left to fileOpen.
void StitchWindow::reopenPreviousProject(const QString& previous) {
    if (!player->readProjectFile(previous.toStdString())) {
        return;
    }
    const int count = std::min(player->getFileCount(), 2);
    bool anyExists = false;
    for (int i = 0; i < 2; ++i) {
        _openURL[i] =
            i < count ? QString::fromStdString(player->getProjectInputFileURL(i)) : QString();
        anyExists = anyExists || (i < count && fileExists(_openURL[i]));
    }
    if (anyExists) {
        bOpenFile = true;
        if (!openSource(_openURL[0], 0, StitchProjectPanels::isMovie(_openURL[0]))) {
            warn("STR_The_Source_File_Does_Not_Exist", nameOf(_openURL[0]));
            bOpenFile = false;
        }
        return;
    }
    warn("STR_The_Source_File_Does_Not_Exist",
         QString("%1>\n<%2").arg(nameOf(_openURL[0]), nameOf(_openURL[1])));
    bOpenFile = false;
}

// ---- Drops ----

bool StitchWindow::isOwnDropTarget(const void* object) const {
    if (object == nullptr) {
        return false;
    }
    // Built on each call, since the dialog's views exist only while it is open. Addresses are only
    // compared, so the object passed in is not accessed.
    std::vector<const void*> targets{static_cast<const void*>(view_bg),
                                     static_cast<const void*>(view_source->thumbnail(0)),
                                     static_cast<const void*>(view_source->thumbnail(1)),
                                     static_cast<const void*>(view_stitch->view_stitch)};
    if (inputDlg) {
        for (const kit::MyCustomView* v : inputDlg->panel()->findChildren<kit::MyCustomView*>()) {
            targets.push_back(static_cast<const void*>(v));
        }
    }
    return std::find(targets.begin(), targets.end(), object) != targets.end();
}

void StitchWindow::onDropFile(const QStringList& files) {
    if (!player) {
        return;
    }
    // Stored because timerDropFile reads the list after this handler has returned.
    parrFiles = files;
    iCountDrop = static_cast<int>(files.size());
    windowActive();
    cancelTimer();
    if (effectDlg) {
        platform::NotificationCenter::defaultCenter().post(output::MSG_MyEffectClosedPost, this);
    }
    if (inputDlg) {
        // With the dialog already open, one or two files go straight into it and no timer starts;
        // three or more are ignored.
        if (iCountDrop <= 2) {
            for (const QString& path : files) {
                inputDlg->setURLFileurl(0, path);
            }
        }
        return;
    }
    // The drop replaces the work: edited work is offered for saving first.
    if (!confirmLeavingWork()) {
        return;
    }
    const QString& first = files.first();
    if (StitchProjectPanels::isProjectFile(first)) {
        // The drop timer opens it.
    } else {
        int32_t width = 0;
        int32_t height = 0;
        int32_t mode = 0;
        int32_t dir = 0;
        int32_t invalid = 0;
        uint64_t scale = 0;
        uint64_t duration = 0;
        int32_t eis = 0;
        (void)media::MyAVPlayer::checkFileInfoWidthHeightModeDirInvalidScaleDurationEis(
            first.toStdString(), &width, &height, &mode, &dir, &invalid, &scale, &duration, &eis);
        // `invalid` carries the file's camera type.
        const bool stitched = height > 0 && width == 2 * height && invalid != 0;
        bool prepare = true;
        if (stitched) {
            // One file, so fileOpen ends after slot 0.
            player->setFileCount(1);
            bOpenFile = true;
            const bool still = QFileInfo(first).suffix().toUpper() == "JPG";
            if (!openSource(first, 0, !still)) {
                warn("STR_The_Source_File_Does_Not_Exist", nameOf(first));
                bOpenFile = false;
                prepare = false;
            }
        }
        if (prepare) {
            // Only created here. Its presence tells timerDropFile to run it instead of opening a
            // project.
            inputDlg = std::make_unique<InputDialog>(player, mainWindowFrame().toRect(), this);
        }
    }
    // Must follow confirmLeavingWork, which still needs the old project's name and edit state.
    player->releaseProjectFile();
    sendProjectFile(std::nullopt);
    startTimer(TimerUse::Drop, kDropDelayMs, false);
}

void StitchWindow::timerDropFile() {
    cancelTimer();
    if (parrFiles.isEmpty()) {
        return;
    }
    if (!inputDlg) {
        openProject(parrFiles.first());
        return;
    }
    if (iCountDrop <= 2) {
        for (const QString& path : parrFiles) {
            inputDlg->setURLFileurl(0, path);
        }
    } else {
        // With three or more files, the first two go directly to slots 0 and 1 and the rest are
        // dropped.
        inputDlg->setURLDirectFileurl(0, parrFiles[0]);
        inputDlg->setURLDirectFileurl(1, parrFiles[1]);
    }
    iReload = inputDlg->runModal();
    if (iReload == 1 && player->getFileCount() > 0) {
        openChosenSources();
    }
    inputDlg->panel()->hide();
    inputDlg.reset();
    // No open is in progress, for instance after a cancelled dialog, so the page leaves the
    // workspace by the normal exit.
    if (!bOpenFile) {
        (void)onBtnExit(nullptr);
    }
}

}  // namespace workspace
