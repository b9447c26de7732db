#pragma once
// The demo's waits: a poll that runs an action once the view has shown what it needs (frames of
// the movie, the page's first picture), or ends the event loop with a failure after 30 s
// (longer in the sanitizer trees). Main thread.

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/WaitScale.h"

// Runs `act` once `ready` holds; `act` ends the loop itself.
inline void whenReady(QTimer& poll, std::function<bool()> ready, std::function<void()> act,
                      int& result) {
    const auto started = std::chrono::steady_clock::now();
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &poll,
                     [&poll, &result, started, ready = std::move(ready), act = std::move(act)] {
                         if (ready()) {
                             poll.stop();
                             act();
                         } else if (std::chrono::steady_clock::now() - started >
                                    platform::scaledWait(std::chrono::seconds(30))) {
                             poll.stop();
                             std::fprintf(stderr, "viewerdemo: no frame was shown\n");
                             result = 1;
                             QApplication::quit();
                         }
                     });
    poll.start();
}

// Saves the widget once enough frames were shown, then ends the event loop.
inline void startGrabPoll(QTimer& poll, std::function<bool()> shown, QWidget& target,
                          const std::string& path, int& result) {
    whenReady(
        poll, std::move(shown),
        [&target, &result, path] {
            result = target.grab().toImage().save(QString::fromStdString(path)) ? 0 : 1;
            QApplication::quit();
        },
        result);
}
