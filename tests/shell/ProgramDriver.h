#pragma once
// Drives the whole program as a person would: waits on conditions with deadlines, answers the
// modal runs the clicks open (output dialogs, the program's file dialogs, warnings) by their own
// widgets, with real clicks and keys, and reads what external tools say about written files.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kit/KitTestSupport.h"

namespace shell::program {

// The program's work often takes seconds (a file loads, an export runs), hence the long default.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    return kittest::waitUntil(condition, timeoutMs);
}

// The pointer moved onto the widget; the program's buttons take presses only once the
// pointer has entered them, which the X server reports in its own time.
inline void pointAt(QWidget* w, const QPoint& at) {
    QTest::mouseMove(w, at);
    ASSERT_TRUE(pumpUntil([w] { return w->underMouse(); }, 5000))
        << "the pointer did not reach " << w->metaObject()->className() << " "
        << w->objectName().toStdString();
}

// A real click in the middle of a widget, after moving the pointer there.
inline void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    // A person waits for what they click to show: a grid lays its cells out on a later turn
    // of the loop, a button is enabled once its page has loaded.
    const QPointer<QWidget> guard(w);
    const std::string name = w->metaObject()->className();
    ASSERT_TRUE(pumpUntil([&guard] { return !guard || (guard->isVisible() && guard->isEnabled()); },
                          5000))
        << name << " was not shown and enabled";
    ASSERT_FALSE(guard.isNull()) << name << " went away before it was clicked";
    const QPoint centre = w->rect().center();
    // Clicks reach whatever the window shows there, as a person's would.
    QWidget* window = w->window();
    QWidget* there = window->childAt(w->mapTo(window, centre));
    ASSERT_TRUE(there == w || w->isAncestorOf(there))
        << w->metaObject()->className() << " " << w->objectName().toStdString() << " is covered by "
        << (there != nullptr ? std::string(there->metaObject()->className()) + " " +
                                   there->objectName().toStdString()
                             : std::string("nothing"));
    pointAt(w, centre);
    // The window system delivers press and release as two events with the program's own
    // events between them (a press's posts run before the release).
    QTest::mousePress(w, Qt::LeftButton, {}, centre);
    QApplication::processEvents();
    QTest::mouseRelease(w, Qt::LeftButton, {}, centre);
}

// A first click, then, once the widget has taken it (`taken`), a double click.
inline void doubleClick(QWidget* w, const std::function<bool()>& taken) {
    click(w);
    ASSERT_TRUE(pumpUntil(taken, 5000)) << "the first click was not taken";
    // Qt Test's double click ends with the second press; the window system sends its release.
    QTest::mouseDClick(w, Qt::LeftButton, {}, w->rect().center());
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
}

// The visible windows (for a failure message).
inline std::string visibleWindows() {
    std::string names;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            names += std::string(w->metaObject()->className()) + "/" +
                     w->objectName().toStdString() + " ";
        }
    }
    return names;
}

inline QWidget* visibleTopLevel(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == objectName) {
            return w;
        }
    }
    return nullptr;
}

inline QFileDialog* visibleFileDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog != nullptr && w->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Types the path into the file dialog's name line and presses Return, once the dialog's accept
// button takes it.
inline void typeIntoFileDialog(QFileDialog& dialog, const QString& path) {
    auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(buttons, nullptr);
    QPushButton* accept =
        buttons->button(dialog.acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                       : QDialogButtonBox::Open);
    ASSERT_NE(accept, nullptr);
    // While a typed folder loads the dialog may move into it and take the line's text with it;
    // the path is typed again until the dialog holds it.
    const auto holdsPath = [&] {
        const QStringList chosen = dialog.selectedFiles();
        return chosen.size() == 1 && QDir::cleanPath(chosen.first()) == QDir::cleanPath(path) &&
               accept->isEnabled();
    };
    const auto typePath = [&] {
        for (int attempt = 0; attempt < 3 && !holdsPath(); ++attempt) {
            // An entry the folder view selected while it loaded (the start folder, an earlier
            // file) would join the typed one in the dialog's answer: the dialog is first moved
            // to the file's own folder, as a person would browse there.
            if (attempt > 0) {
                dialog.setDirectory(QFileInfo(path).absolutePath());
            }
            for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
                view->clearSelection();
            }
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Backspace);
            if (attempt == 0) {
                QTest::keyClicks(edit, path);
            } else {
                // On a loaded machine each typed key can start a folder load and a completion
                // that garble the line; the line is then given the whole path at once.
                edit->setText(path);
            }
            pumpUntil(holdsPath, 3000);
        }
    };
    // The name completer's list, which may show at any time while the folder loads, takes a
    // Return for itself (and closes); Escape closes only the list. So Return is pressed again
    // while the dialog stays open.
    QPointer<QFileDialog> open(&dialog);
    const auto closed = [&] { return open.isNull() || !open->isVisible(); };
    for (int attempt = 0; attempt < 3 && !closed(); ++attempt) {
        typePath();
        ASSERT_TRUE(holdsPath()) << "the dialog holds "
                                 << dialog.selectedFiles().join(",").toStdString() << " for "
                                 << path.toStdString();
        if (edit->completer() != nullptr && edit->completer()->popup()->isVisible()) {
            QTest::keyClick(edit->completer()->popup(), Qt::Key_Escape);
        }
        QTest::keyClick(edit, Qt::Key_Return);
        pumpUntil(closed, 3000);
    }
    ASSERT_TRUE(closed()) << "the dialog stayed open with " << path.toStdString();
}

// Steps answered in order, each once its widget shows. Every action runs as its own event, so
// an action that opens a nested modal run leaves the poll free to answer inside it. Warning
// boxes are answered with OK whenever they show, and their texts kept.
class ModalScript {
public:
    struct Step {
        std::string what;
        std::function<QWidget*()> find;
        std::function<void(QWidget*)> act;
    };

    ModalScript() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    // The top-level window of that object name.
    void onWindow(const QString& objectName, std::function<void(QWidget*)> act) {
        steps_.push_back({objectName.toStdString(),
                          [objectName] { return visibleTopLevel(objectName); }, std::move(act)});
    }
    // The next file dialog: the path typed and accepted.
    void onFileDialog(const QString& path) {
        steps_.push_back(
            {"file dialog for " + path.toStdString(),
             [] { return static_cast<QWidget*>(visibleFileDialog()); },
             [path](QWidget* w) { typeIntoFileDialog(*qobject_cast<QFileDialog*>(w), path); }});
    }
    void then(std::string what, std::function<QWidget*()> find, std::function<void(QWidget*)> act) {
        steps_.push_back({std::move(what), std::move(find), std::move(act)});
    }

    bool done() const { return steps_.empty() && !running_; }
    std::string pending() const {
        return (steps_.empty() ? std::string() : steps_.front().what) +
               "; windows shown: " + visibleWindows();
    }
    bool waitDone(int timeoutMs = 60000) {
        return pumpUntil([this] { return done(); }, timeoutMs);
    }
    std::vector<QString> warnings;

private:
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == "WarningDialog" && !answered_.count(w)) {
                answered_.insert(w);
                auto* message = w->findChild<QLabel*>("text_message");
                warnings.push_back(message != nullptr ? message->text() : QString());
                QPointer<QWidget> box(w);
                QTimer::singleShot(0, [box] {
                    if (box) {
                        box->findChild<QAbstractButton*>("btn_OK")->click();
                    }
                });
            }
        }
        if (steps_.empty() || running_) {
            return;
        }
        QWidget* target = steps_.front().find();
        if (target == nullptr) {
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        running_ = true;
        QPointer<QWidget> guard(target);
        QTimer::singleShot(0, [this, guard, act = std::move(step.act)] {
            running_ = false;  // the action may open a nested run that needs the next step
            if (guard) {
                act(guard);
            }
        });
    }

    std::deque<Step> steps_;
    bool running_ = false;
    std::set<QWidget*> answered_;
    QTimer timer_;
};

// Every name in the folder, hidden ones too, so a left temporary shows.
inline std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

struct ThreadInfo {
    std::string id;
    std::string name;
};

inline std::vector<ThreadInfo> threads() {
    std::vector<ThreadInfo> list;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        ThreadInfo t{task.path().filename().string(), ""};
        std::getline(comm, t.name);
        list.push_back(std::move(t));
    }
    return list;
}

// Threads of process-wide pools that outlive any one user by design: Qt's global pool (idle
// threads retire after 30 s), Qt's and GLib's D-Bus workers (GLib's start with the first mount
// watch), and the software GL driver's workers and shader cache. Everything else the program
// starts must be gone after it.
inline bool isSharedPoolThread(const std::string& name) {
    return name == "Thread (pooled)" || name == "QDBusConnection" || name == "gmain" ||
           name == "gdbus" || name.rfind("llvmpipe-", 0) == 0 ||
           name.find("disk$") != std::string::npos;
}

// The threads running now that did not run at `before` and belong to no shared pool.
inline std::string threadsStartedSince(const std::vector<ThreadInfo>& before) {
    std::set<std::string> known;
    for (const ThreadInfo& t : before) {
        known.insert(t.id);
    }
    std::string left;
    for (const ThreadInfo& t : threads()) {
        if (!known.count(t.id) && !isSharedPoolThread(t.name)) {
            left += t.id + ":" + t.name + " ";
        }
    }
    return left;
}

}  // namespace shell::program
