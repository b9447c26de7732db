#pragma once
// Answers the export and share dialogs of the viewer as they show, in order, by their own
// buttons, and keeps their names. Main thread; the answers run from a 5 ms timer while a
// dialog's modal run spins the event loop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "kit/MyButton.h"

namespace viewertest {

class DialogScript {
public:
    using Answer = std::function<void(QWidget* panel)>;
    // OK with the last (smallest) output size, so exports stay quick.
    static Answer ok() {
        return [](QWidget* p) {
            if (auto* sizes = p->findChild<QComboBox*>("cmb_OutputSize");
                sizes != nullptr && sizes->count() > 0) {
                sizes->setCurrentIndex(sizes->count() - 1);
            }
            p->findChild<kit::MyButton*>("btn_OK")->click();
        };
    }
    static Answer cancel() {
        return [](QWidget* p) { p->findChild<kit::MyButton*>("btn_cancel")->click(); };
    }
    explicit DialogScript(std::deque<Answer> answers) : answers_(std::move(answers)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                const QString name = w->objectName();
                if (!w->isVisible() || (name != "SimpleOutputDialog" &&
                                        name != "ExportOutputDialog" && name != "ShareDialog")) {
                    continue;
                }
                const bool seen = std::any_of(answered_.begin(), answered_.end(),
                                              [w](const QPointer<QWidget>& a) { return a == w; });
                if (seen) {
                    continue;  // answered; it goes when its modal run ends
                }
                answered_.emplace_back(w);
                if (answers_.empty()) {
                    ADD_FAILURE() << "unexpected dialog " << name.toStdString();
                    cancel()(w);
                    return;
                }
                shown.push_back(name.toStdString());
                Answer next = std::move(answers_.front());
                answers_.pop_front();
                next(w);
                return;
            }
        });
        timer_.start();
    }
    std::vector<std::string> shown;

private:
    std::deque<Answer> answers_;
    std::vector<QPointer<QWidget>> answered_;
    QTimer timer_;
};

}  // namespace viewertest
