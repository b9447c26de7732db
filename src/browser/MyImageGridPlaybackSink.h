#pragma once
// The grid's side of the camera link's playback delegate, one per camera load. The link calls it
// on its own queue and lends it the list or the picture: it copies them and goes on to the main
// queue without waiting, in order, where a grid that is gone or a load that was overtaken is
// left alone. The link holds it weakly; the grid owns it.
// Thread rule: callbacks from any thread; the grid is touched only on the main thread.

#include <QPointer>

#include <cstdint>
#include <vector>

#include "camera/interface/WiFiPlaybackDelegate.h"

class MyImageGrid;

class MyImageGridPlaybackSink : public WiFiPlaybackDelegate {
public:
    MyImageGridPlaybackSink(MyImageGrid* grid, uint64_t generation);

    void myWiFiResultWiFiFiles(WiFiInterface*,
                               const std::vector<platform::Dictionary>* list) override;
    void myWiFiResultWiFiThumbnailUserInfo(WiFiInterface*, const platform::PixelBufferRef& image,
                                           const platform::Dictionary& userInfo) override;

private:
    const QPointer<MyImageGrid> grid_;
    const uint64_t generation_;
};
