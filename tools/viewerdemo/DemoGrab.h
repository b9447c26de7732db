#pragma once
// The demo's grab: polls until enough frames were shown, then saves the widget and ends the
// event loop; gives up after 30 s (longer in the sanitizer trees). Main thread.

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/WaitScale.h"

inline void startGrabPoll(QTimer& poll, std::function<bool()> shown, QWidget& target,
                          const std::string& path, int& result) {
    const auto started = std::chrono::steady_clock::now();
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &poll,
                     [&target, &result, path, started, shown = std::move(shown)] {
                         if (shown()) {
                             result =
                                 target.grab().toImage().save(QString::fromStdString(path)) ? 0 : 1;
                             QApplication::quit();
                         } else if (std::chrono::steady_clock::now() - started >
                                    platform::scaledWait(std::chrono::seconds(30))) {
                             std::fprintf(stderr, "viewerdemo: no frame was shown\n");
                             result = 1;
                             QApplication::quit();
                         }
                     });
    poll.start();
}
