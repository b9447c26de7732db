/*
 * Builds the two project dialogs ready to show without running them, and sorts paths by extension
 * alone, without opening the file.
 */
#include "workspace/StitchProjectPanels.h"

#include <QFileInfo>

namespace workspace {

namespace {

constexpr const char* kProjectSuffix = "QXVR";

// QFileInfo::suffix is the text after the last dot, so "a.b.qxvr" passes with "qxvr", while "Qxvr"
// matches neither spelling and fails.
bool hasExtension(const QString& path, const char* lower, const char* upper) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix == QLatin1String(lower) || suffix == QLatin1String(upper);
}

}  // namespace

// The caller owns the panel even when it also has a Qt parent, so it must be destroyed before that
// parent, which deletes the children it still has.
std::unique_ptr<QFileDialog> StitchProjectPanels::openProjectPanel(QWidget* parent,
                                                                   const QString& folder) {
    auto panel = std::make_unique<QFileDialog>(parent);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setDirectory(folder);
    // Qt matches name filters without regard to case on most systems; the page checks the exact
    // extension of what was chosen again.
    panel->setNameFilter(QStringLiteral("Project (*.qxvr *.QXVR)"));
    return panel;
}

std::unique_ptr<QFileDialog> StitchProjectPanels::saveProjectPanel(QWidget* parent,
                                                                   const QString& folder,
                                                                   const QString& projectName) {
    auto panel = std::make_unique<QFileDialog>(parent);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setDirectory(folder);
    panel->setNameFilter(QStringLiteral("Project (*.QXVR)"));
    // Qt appends this to a name without a suffix: "Clip" becomes "Clip.QXVR".
    panel->setDefaultSuffix(QString::fromLatin1(kProjectSuffix));
    panel->selectFile(projectName.isEmpty() ? QStringLiteral("NewProject.QXVR") : projectName);
    return panel;
}

bool StitchProjectPanels::isProjectFile(const QString& path) {
    return hasExtension(path, "qxvr", "QXVR");
}

bool StitchProjectPanels::isMovie(const QString& path) {
    return hasExtension(path, "mp4", "MP4");
}

}  // namespace workspace
