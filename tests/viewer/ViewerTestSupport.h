#pragma once
// Helpers of the viewer tests: mode records, an event pump with a deadline (and one until the
// viewer's settling steps have run), and frames with a red top-left quadrant.

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>

#include "platform/PixelBuffer.h"
#include "platform/WaitScale.h"
#include "viewer/UnfoldData.h"
#include "viewer/ViewerSteps.h"

namespace viewertest {

inline viewer::UnfoldData record(int fileMode, int unfold, int dir, int aspect = 3) {
    viewer::UnfoldData r;
    r.fileMode = fileMode;
    r.unfold = unfold;
    r.dir = dir;
    r.viewAspect = aspect;
    r.lensType = 1;
    r.lensRadiusA = 1.0;
    r.lensRadiusB = 1.0;
    return r;
}

// Runs Qt's events until the condition holds or the time is up.
inline bool pumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto end = std::chrono::steady_clock::now() + platform::scaledWait(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs Qt's events until every step of every viewer sequence has run (each wait over).
inline bool settle() {
    return pumpUntil([] { return viewer::ViewerSteps::shared().idle(); });
}

// Grey with a red top-left quadrant, BGRA.
inline platform::PixelBufferRef quadrantFrame(int width, int height) {
    auto frame = platform::PixelBuffer::create(width, height);
    platform::PixelBuffer::ScopedLock lock(frame);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = lock.row(y);
        for (int x = 0; x < width; ++x) {
            const bool red = x < width / 2 && y < height / 2;
            row[4 * x + 0] = red ? 0 : 200;
            row[4 * x + 1] = red ? 0 : 200;
            row[4 * x + 2] = red ? 255 : 200;
            row[4 * x + 3] = 255;
        }
    }
    return frame;
}

}  // namespace viewertest
