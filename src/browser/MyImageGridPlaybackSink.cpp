/*
 * Hands camera results to the grid on the main queue, each with the load's generation number for
 * the grid to judge it by.
 */
#include "browser/MyImageGridPlaybackSink.h"

#include <optional>

#include "browser/MyImageGrid.h"
#include "platform/MainQueue.h"

MyImageGridPlaybackSink::MyImageGridPlaybackSink(MyImageGrid* grid, uint64_t generation)
    : grid_(grid), generation_(generation) {}

void MyImageGridPlaybackSink::myWiFiResultWiFiFiles(WiFiInterface*,
                                                    const std::vector<platform::Dictionary>* list) {
    // Null and empty stay apart: a null list leaves the optional empty and reaches the grid as
    // null again, while an empty one arrives as a pointer to an empty vector.
    std::optional<std::vector<platform::Dictionary>> copy;
    if (list != nullptr) {
        copy = *list;
    }
    platform::MainQueue::async([grid = grid_, generation = generation_, copy = std::move(copy)] {
        if (grid) {
            grid->applyCameraList(generation, copy ? &*copy : nullptr);
        }
    });
}

void MyImageGridPlaybackSink::myWiFiResultWiFiThumbnailUserInfo(
    WiFiInterface*, const platform::PixelBufferRef& image, const platform::Dictionary& userInfo) {
    platform::MainQueue::async([grid = grid_, generation = generation_, image, userInfo] {
        if (grid) {
            grid->applyCameraThumbnail(generation, image, userInfo);
        }
    });
}
