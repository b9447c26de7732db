// The Stitch page's project saving and leaving: Save, Save As, the save question and Exit.

#include <QFileInfo>

#include "kit/QuestionDialog.h"
#include "media/MyAVPlayer.h"
#include "platform/FileURL.h"
#include "workspace/StitchProjectPanels.h"
#include "workspace/StitchWindow.h"

namespace workspace {

bool StitchWindow::saveTo(const QString& path) {
    // A project without an input cannot be read back, so it never replaces a file.
    const bool saved = player->getFileCount() > 0 && player->createProjectFile(path.toStdString());
    if (saved) {
        sendProjectFile(QFileInfo(path).fileName());
    } else {
        warn("STR_Save_Failed", std::nullopt);
    }
    return saved;
}

bool StitchWindow::onBtnSave(QObject* sender) {
    if (!player) {
        return false;
    }
    // A project saved under a name is no longer new, even when it was never read from a file.
    if (player->isProjectNew() && player->getProjectFileName().empty()) {
        return onBtnSaveAs(sender);
    }
    return saveTo(QString::fromStdString(player->getProjectFileName()));
}

bool StitchWindow::onBtnSaveAs(QObject*) {
    if (!player) {
        return false;
    }
    const QString current = QString::fromStdString(player->getProjectFileName());
    const auto panel = StitchProjectPanels::saveProjectPanel(
        this, QString::fromStdString(player->getDefaultFolderPath()),
        current.isEmpty() ? QString() : QFileInfo(current).fileName());
    panel->setObjectName("SaveProjectPanel");
    if (panel->exec() != QDialog::Accepted || panel->selectedFiles().isEmpty()) {
        return false;
    }
    const QString file = panel->selectedFiles().first();
    player->setDefaultURL(platform::FileURL::fromPath(QFileInfo(file).absolutePath().toStdString()));
    return saveTo(file);
}

bool StitchWindow::askToSave() {
    return kit::QuestionDialog::askOther(mainWindowFrame(), "SaveQuestion", "IDS_REQ_SAVE_TITLE",
                                         "IDS_REQ_SAVE", "STR_No", "STR_Yes", this);
}

bool StitchWindow::confirmLeavingWork() {
    // Work worth keeping: shown, with an input, and edited or never saved.
    const bool worthKeeping = workspaceShown_ && player && player->getFileCount() > 0 &&
                              (player->isProjectEdit() || player->getProjectFileName().empty());
    if (!worthKeeping || !askToSave()) {
        return true;
    }
    return onBtnSave(nullptr);
}

bool StitchWindow::onBtnExit(QObject*) {
    closeDialogs();
    if (!confirmLeavingWork()) {
        // The user wanted the work saved and it was not: it stays open.
        return false;
    }
    leaveWorkspace();
    return true;
}

void StitchWindow::leaveWorkspace() {
    openSplitSyncWindow(false);
    if (player) {
        player->releaseProjectFile();
    }
    iFileCount = 0;
    sendProjectFile(std::nullopt);
}

}  // namespace workspace
