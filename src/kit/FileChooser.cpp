/*
 * Turns the three kinds of question into one Request and answers them all through run, which asks
 * either the test script or a Qt dialog. An empty list from run means cancelled; the public
 * methods turn it into their own form of no answer.
 */
#include "kit/FileChooser.h"

#include <QFileDialog>

namespace kit {

namespace {

FileChooser::Script& script() {
    static FileChooser::Script s;
    return s;
}

}  // namespace

void FileChooser::setScriptForTesting(Script s) {
    script() = std::move(s);
}

QStringList FileChooser::run(QWidget* parent, const Request& request) {
    if (script()) {
        // The script replaces the dialog alone, so its answer still passes through the callers'
        // handling below.
        return script()(request);
    }
    QFileDialog dialog(parent, request.title, request.start, request.filter);
    // This option is set before the mode and the other options, so they apply to Qt's own dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    switch (request.kind) {
        case Kind::Folder:
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            break;
        case Kind::Open:
            // Both modes accept existing files only; they differ in how many may be picked.
            dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles
                                                : QFileDialog::ExistingFile);
            break;
        case Kind::Save:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            // AnyFile lets the user type a name that does not exist yet, which the existing-file
            // modes would refuse.
            dialog.setFileMode(QFileDialog::AnyFile);
            break;
    }
    // What the dialog accepted: asked again after it closed, the selection may already follow
    // a folder listing that was still loading.
    QStringList accepted;
    // The lambda writes to a local by reference; that holds because the dialog is declared earlier
    // in this function and exec returns before the local goes out of scope.
    QObject::connect(&dialog, &QFileDialog::filesSelected, &dialog,
                     [&accepted](const QStringList& files) { accepted = files; });
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    // Falls back to the dialog's current selection if the signal brought no files.
    return accepted.isEmpty() ? dialog.selectedFiles() : accepted;
}

std::optional<QString> FileChooser::chooseFolder(QWidget* parent, const QString& title,
                                                 const QString& startFolder) {
    const QStringList answer = run(parent, {Kind::Folder, title, startFolder, QString(), false});
    if (answer.isEmpty()) {
        return std::nullopt;
    }
    return answer.first();
}

QStringList FileChooser::chooseOpen(QWidget* parent, const QString& title, const QString& start,
                                    const QString& filter, bool multiple) {
    QStringList answer = run(parent, {Kind::Open, title, start, filter, multiple});
    // Keeps the promise of one file even when a script answers with several: three names become
    // the first.
    if (!multiple && answer.size() > 1) {
        answer = QStringList{answer.first()};
    }
    return answer;
}

std::optional<QString> FileChooser::chooseSave(QWidget* parent, const QString& title,
                                               const QString& proposedPath, const QString& filter) {
    const QStringList answer = run(parent, {Kind::Save, title, proposedPath, filter, false});
    if (answer.isEmpty()) {
        return std::nullopt;
    }
    return answer.first();
}

}  // namespace kit
