#pragma once
// The Stitch page's file panels and the file kinds it tells apart: the project open panel (".qxvr"
// or ".QXVR", several files selectable), the project save panel (".QXVR", which a name typed
// without it gains), and the exact extensions of a project and of a movie. Main thread only.

#include <QFileDialog>
#include <QString>

#include <memory>

namespace workspace {

class StitchProjectPanels {
public:
    static std::unique_ptr<QFileDialog> openProjectPanel(QWidget* parent, const QString& folder);
    // Proposes the project's name, or "NewProject.QXVR" when it has none.
    static std::unique_ptr<QFileDialog> saveProjectPanel(QWidget* parent, const QString& folder,
                                                         const QString& projectName);
    // The extension exactly "qxvr" or "QXVR" (a mixed case is not a project).
    static bool isProjectFile(const QString& path);
    // The extension exactly "mp4" or "MP4"; anything else opens as a still.
    static bool isMovie(const QString& path);
};

}  // namespace workspace
