#pragma once
// The one way the pages ask the user for a folder, files to open or a file to save: a
// non-native file dialog of the program's own, or, in tests, a scripted answer. Main thread only.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace kit {

class FileChooser {
public:
    enum class Kind { Folder, Open, Save };
    struct Request {
        Kind kind = Kind::Open;
        QString title;
        QString start;   // folder or proposed file
        QString filter;  // name filter, e.g. "Movies (*.mp4 *.MP4)"; empty for all files
        bool multiple = false;
    };

    // The chosen folder; nothing when cancelled.
    static std::optional<QString> chooseFolder(QWidget* parent, const QString& title,
                                               const QString& startFolder);
    // The chosen files (one unless `multiple`); empty when cancelled.
    static QStringList chooseOpen(QWidget* parent, const QString& title, const QString& start,
                                  const QString& filter, bool multiple);
    // The chosen file; nothing when cancelled.
    static std::optional<QString> chooseSave(QWidget* parent, const QString& title,
                                             const QString& proposedPath, const QString& filter);

    // Tests answer here instead of a dialog (an empty list is a cancel); an empty function
    // restores the dialog.
    using Script = std::function<QStringList(const Request&)>;
    static void setScriptForTesting(Script script);

private:
    static QStringList run(QWidget* parent, const Request& request);
};

}  // namespace kit
