#pragma once
// Drives the whole program as a person would: waits on conditions with deadlines, answers the
// modal runs the clicks open (output dialogs, the program's file dialogs, warnings) by their own
// widgets, with real clicks and keys, and reads what external tools say about written files.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <source_location>
#include <string>
#include <vector>

#include "CaseDeadline.h"
#include "fixtures/CameraClips.h"
#include "kit/FileChooser.h"
#include "kit/KitTestSupport.h"
#include "kit/MyCustomPanel.h"
#include "platform/WaitScale.h"

namespace shell::program {

// A short dual-lens movie or still of the cameras' own shape (width by width / 2) showing where
// each pixel came from.
inline fixtures::ClipRecipe dualLens(int width = 1920, int frames = 15) {
    fixtures::ClipRecipe recipe;
    recipe.width = width;
    recipe.height = width / 2;
    recipe.frames = frames;
    recipe.cameraType = 3;
    recipe.vrMode = 2;
    recipe.picture = fixtures::Picture::Position;
    return recipe;
}

// Once a step of a case has failed fatally the case is over: every wait answers at once with
// what holds now, and every modal run the program opened is ended (see installFailFast), so
// the case ends with its message in seconds, not at the ctest time-out.
class FailFast : public ::testing::EmptyTestEventListener {
public:
    static bool failing() { return failing_.load(); }

    void OnTestStart(const ::testing::TestInfo&) override { failing_ = false; }
    // Called on whichever thread failed; the closer reads the flag on the main thread.
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (result.fatally_failed()) {
            failing_ = true;
        }
    }

    // Ends what holds the case: dialogs are rejected, the program's modal panels stopped with
    // cancel, menus and other modal windows closed.
    static void closeModalWindows() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) {
                continue;
            }
            if (auto* dialog = qobject_cast<QDialog*>(w)) {
                dialog->reject();
            } else if (auto* panel = qobject_cast<kit::MyCustomPanel*>(w);
                       panel != nullptr && panel->isRunningModal()) {
                panel->stopModalWithCode(0);
            } else if (w->isModal() || qobject_cast<QMenu*>(w) != nullptr) {
                w->close();
            }
        }
    }

private:
    static inline std::atomic<bool> failing_{false};
};

// The main() of a whole-program test calls this once its QApplication exists. The closer runs
// on a timer of the application's, so it also turns inside modal runs that nothing answers.
// A case that hangs all the same prints its threads' stacks before ctest's time-out.
inline void installFailFast() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailFast);
    if (const std::optional<std::chrono::seconds> limit = CaseDeadline::limitFromEnvironment()) {
        ::testing::UnitTest::GetInstance()->listeners().Append(new CaseDeadline(*limit));
    }
    auto* closer = new QTimer(qApp);
    closer->setInterval(50);
    QObject::connect(closer, &QTimer::timeout, qApp, [] {
        if (FailFast::failing()) {
            FailFast::closeModalWindows();
        }
    });
    closer->start();
}

// The program's work often takes seconds (a file loads, an export runs), hence the long default.
// The sanitizer trees run it several times slower, and the bound stretches with them.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000,
                      const std::source_location where = std::source_location::current()) {
    if (FailFast::failing()) {
        return condition();
    }
    const WaitLog::Entry logged(where, timeoutMs * platform::kWaitScale);
    return kittest::waitUntil([&] { return FailFast::failing() || condition(); },
                              timeoutMs * platform::kWaitScale) &&
           !FailFast::failing();
}

// The window system shows a window in its own time, which a loaded machine stretches.
inline bool waitExposed(QWidget* w,
                        const std::source_location where = std::source_location::current()) {
    return pumpUntil([w] { return w->windowHandle() != nullptr && w->windowHandle()->isExposed(); },
                     20000, where);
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
inline void click(QWidget* w, const std::source_location where = std::source_location::current()) {
    ASSERT_NE(w, nullptr);
    // A person waits for what they click to show: a grid lays its cells out on a later turn
    // of the loop, a button is enabled once its page has loaded.
    const QPointer<QWidget> guard(w);
    const std::string name = w->metaObject()->className();
    ASSERT_TRUE(pumpUntil([&guard] { return !guard || (guard->isVisible() && guard->isEnabled()); },
                          5000, where))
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

// Types the path into the file dialog's name line as a person does: into the line that has the
// focus, in the dialog that is the active window, then Return once the accept button takes it.
// The dialog tells a typed name from a browsed one by the line's focus: keys that reach the line
// without it leave the folder a partial path named selected in the view beside the typed file.
inline void typeIntoFileDialog(QFileDialog& dialog, const QString& path) {
    auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(buttons, nullptr);
    QPushButton* accept =
        buttons->button(dialog.acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                       : QDialogButtonBox::Open);
    ASSERT_NE(accept, nullptr);
    // The window system activates the dialog in its own time; an X server without a window
    // manager may leave the focus where an earlier panel asked for it, which a person's
    // window manager would not, so the application is then told the dialog is active.
    QElapsedTimer asked;
    asked.start();
    dialog.activateWindow();
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (!dialog.isActiveWindow() && asked.elapsed() > 2000) {
                QApplication::setActiveWindow(&dialog);
            }
            if (dialog.isActiveWindow() && !edit->hasFocus()) {
                edit->setFocus(Qt::MouseFocusReason);
            }
            return edit->hasFocus();
        },
        10000))
        << "the file dialog's name line did not take the focus; active window: "
        << (QApplication::activeWindow() != nullptr
                ? QApplication::activeWindow()->metaObject()->className() + std::string(" ") +
                      QApplication::activeWindow()->objectName().toStdString()
                : std::string("none"))
        << ", focus widget: "
        << (QApplication::focusWidget() != nullptr
                ? QApplication::focusWidget()->metaObject()->className()
                : "none");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, path);
    const auto holdsPath = [&] {
        const QStringList chosen = dialog.selectedFiles();
        return chosen.size() == 1 && QDir::cleanPath(chosen.first()) == QDir::cleanPath(path) &&
               accept->isEnabled();
    };
    ASSERT_TRUE(pumpUntil(holdsPath, 10000))
        << "the dialog holds " << dialog.selectedFiles().join(",").toStdString() << " for "
        << path.toStdString() << " with the line reading " << edit->text().toStdString();
    // The name completer's list, which may show at any time while the folder loads, takes a
    // Return for itself and closes, so Return is pressed again while the dialog stays open, as a
    // person would.
    QPointer<QFileDialog> open(&dialog);
    const auto closed = [&] { return open.isNull() || !open->isVisible(); };
    for (int press = 0; press < 3 && !closed(); ++press) {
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
// boxes are answered with OK whenever they show, and their texts kept. The program's file
// choosers are answered through the real dialog, typed as a person does, or, where the dialog
// is not what a case tests, through the chooser's scripted answer. A step never takes a window
// that an earlier step is still acting on until that window has hidden.
class ModalScript {
public:
    enum class Files { Dialog, Scripted };

    struct Step {
        std::string what;
        std::function<QWidget*()> find;
        std::function<void(QWidget*)> act;
        std::optional<QString> chosen;  // a scripted chooser's answer: taken when it asks
    };

    explicit ModalScript(Files files = Files::Dialog) : files_(files) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { poll(); });
        timer_.start();
        if (files_ == Files::Scripted) {
            kit::FileChooser::setScriptForTesting(
                [this](const kit::FileChooser::Request& request) { return answer(request); });
        }
    }
    ~ModalScript() {
        if (files_ == Files::Scripted) {
            kit::FileChooser::setScriptForTesting({});
        }
        WaitLog::setScriptStep({}, {});
    }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // The top-level window of that object name.
    void onWindow(const QString& objectName, std::function<void(QWidget*)> act) {
        steps_.push_back({objectName.toStdString(),
                          [objectName] { return visibleTopLevel(objectName); }, std::move(act),
                          std::nullopt});
    }
    // The next file chooser: the path typed into its dialog and accepted, or answered.
    void onFileDialog(const QString& path) {
        if (files_ == Files::Scripted) {
            steps_.push_back({"file chooser for " + path.toStdString(), {}, {}, path});
            return;
        }
        steps_.push_back(
            {"file dialog for " + path.toStdString(),
             [] { return static_cast<QWidget*>(visibleFileDialog()); },
             [path](QWidget* w) { typeIntoFileDialog(*qobject_cast<QFileDialog*>(w), path); },
             std::nullopt});
    }
    void then(std::string what, std::function<QWidget*()> find, std::function<void(QWidget*)> act) {
        steps_.push_back({std::move(what), std::move(find), std::move(act), std::nullopt});
    }

    bool done() const { return steps_.empty() && !running_; }
    std::string pending() const {
        return (steps_.empty() ? std::string() : steps_.front().what) +
               "; windows shown: " + visibleWindows();
    }
    bool waitDone(int timeoutMs = 60000,
                  const std::source_location where = std::source_location::current()) {
        return pumpUntil([this] { return done(); }, timeoutMs, where);
    }
    std::vector<QString> warnings;
    // What the program asked the scripted choosers, in order.
    std::vector<kit::FileChooser::Request> requests;

private:
    QStringList answer(const kit::FileChooser::Request& request) {
        requests.push_back(request);
        if (steps_.empty() || !steps_.front().chosen) {
            ADD_FAILURE() << "the program asked for a file (" << request.title.toStdString()
                          << ") where the script expects: " << pending();
            return {};
        }
        const QString chosen = *steps_.front().chosen;
        steps_.pop_front();
        return {chosen};
    }

    // Whether a step or the warning answer has already taken this window. Windows that went
    // are forgotten, so a new one made where an old one lay is not taken for it.
    static bool taken(std::vector<QPointer<QWidget>>& windows, const QWidget* w) {
        std::erase_if(windows, [](const QPointer<QWidget>& p) { return p.isNull(); });
        return std::any_of(windows.begin(), windows.end(),
                           [w](const QPointer<QWidget>& p) { return p.data() == w; });
    }

    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == "WarningDialog" && !taken(answered_, w)) {
                answered_.emplace_back(w);
                auto* message = w->findChild<QLabel*>("text_message");
                warnings.push_back(message != nullptr ? message->text() : QString());
                QPointer<QWidget> box(w);
                QTimer::singleShot(0, w, [box] {
                    if (box) {
                        box->findChild<QAbstractButton*>("btn_OK")->click();
                    }
                });
            }
        }
        if (steps_.empty()) {
            WaitLog::setScriptStep({}, {});
        } else {
            WaitLog::setScriptStep(steps_.front().what, visibleWindows());
        }
        // A failed case answers nothing more; its modal runs are being ended.
        if (steps_.empty() || running_ || FailFast::failing() || steps_.front().chosen) {
            return;
        }
        // A window an earlier step acts on (a file dialog still closing after its answer) is
        // not the next step's, even where it matches: the next one is waited for. A control
        // inside a window may serve several steps (a button retitled from OK to Finish).
        QWidget* target = steps_.front().find();
        if (target == nullptr || (target->isWindow() && actedOn_.holds(target))) {
            return;
        }
        if (target->isWindow()) {
            actedOn_.add(target);
        }
        auto step = std::make_shared<Step>(std::move(steps_.front()));
        steps_.pop_front();
        running_ = true;
        QPointer<QWidget> guard(target);
        QTimer::singleShot(0, &timer_, [this, guard, step] {
            running_ = false;  // the action may open a nested run that needs the next step
            if (!guard || !guard->isVisible()) {
                // Its window went before the step could act: the step waits for the next one.
                steps_.push_front(std::move(*step));
                return;
            }
            step->act(guard);
        });
    }

    Files files_;
    std::deque<Step> steps_;
    bool running_ = false;
    std::vector<QPointer<QWidget>> answered_;  // warning boxes answered
    // The windows a step has acted on, each until it hides (a window shown again is new).
    class ShownWindows : public QObject {
    public:
        void add(QWidget* w) {
            windows_.emplace_back(w);
            w->installEventFilter(this);
        }
        bool holds(const QWidget* w) { return taken(windows_, w); }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Hide) {
                std::erase_if(windows_,
                              [watched](const QPointer<QWidget>& p) { return p == watched; });
                watched->removeEventFilter(this);
            }
            return false;
        }

    private:
        std::vector<QPointer<QWidget>> windows_;
    };
    ShownWindows actedOn_;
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
