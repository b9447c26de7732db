#include "viewer/ViewerPageExporter.h"

#include <QMetaObject>

#include <utility>

#include "media/MyAVPlayer.h"
#include "media/OutputSizeTable.h"
#include "platform/Log.h"
#include "viewer/CinemaEditTableController.h"
#include "viewer/FrameMotion.h"
#include "viewer/StitchView.h"

namespace viewer {

ViewerPageExporter::ViewerPageExporter(StitchView& view) : view_(view) {}

ViewerPageExporter::~ViewerPageExporter() = default;

void ViewerPageExporter::setCinemaPath(std::shared_ptr<CinemaEditTableController> path) {
    std::lock_guard<std::mutex> lock(pathMutex_);
    path_ = std::move(path);
}

std::shared_ptr<CinemaEditTableController> ViewerPageExporter::path() const {
    std::lock_guard<std::mutex> lock(pathMutex_);
    return path_;
}

bool ViewerPageExporter::wantsPlanarFrames(media::MyAVPlayer& /*player*/) const {
    if (!planarFrames_.load() || !view_.exportsPlanar() || !view_.exportPathHoldsStill()) {
        return false;
    }
    // The frames' turn and rolling-shutter rows from the motion data the CPU stitch follows; a
    // cinematic path moves the view itself.
    const std::shared_ptr<CinemaEditTableController> table = path();
    return !table || table->count() == 0;
}

bool ViewerPageExporter::exportMovieFrame(media::MyAVPlayer& player,
                                          platform::media::MediaTime time1,
                                          const platform::PixelBufferRef& buf1,
                                          platform::media::MediaTime /*time2*/,
                                          const platform::PixelBufferRef& buf2,
                                          const media::MyAVPlayerAudioRef& audio) {
    // The recorded view for this time, and the stabilisation recorded with it.
    const bool stabilise = view_.execRecParam(time1);
    if (const std::shared_ptr<media::MyGyroData> gyro = player.getGyroBuffer(0)) {
        gyro->setEnable(stabilise);
    }
    int32_t width = 0;
    int32_t height = 0;
    media::OutputSizeTable::getImageSizeWidthHeight(player.getOutputSize(), &width, &height);
    applyFrameMotion(player, view_, time1);
    applyCinemaPath(time1);
    if (buf1) {
        view_.declareInputSize(buf1->width(), buf1->height());
    }
    if (buf1 && buf1->isPlanar() && !buf2 && view_.getRec()) {
        const platform::PixelBufferRef planes = player.recPlanarOutputBuffer();
        if (planes && view_.SetPixelBuffPlanarWidthHeightInto(buf1, width, height, planes)) {
            planarExported_.fetch_add(1);
            player.setRecPlanarBuffFrameTimeAudio(planes, time1, audio);
            return true;
        }
    }
    // A planar frame the CPU did not take goes through the passes as its BGRA form.
    const uint8_t* bytes = view_.SetPixelBuff2WidthHeight(buf1, buf2, width, height);
    if (view_.getRec()) {
        if (bytes == nullptr) {
            platform::Log::format("ViewerPageExporter : frame at %f s not rendered at %dx%d",
                                  time1.seconds(), width, height);
        }
        // A failed render is handed over too: the player ends the export instead of writing a
        // movie with the frame missing.
        player.setRecBuffFrameTimeAudio(bytes, time1, audio);
    } else {
        bytes = nullptr;  // cancelled while in flight
    }
    queueRedraw();
    return bytes != nullptr;
}

std::unique_ptr<StillFrameBuffer> ViewerPageExporter::exportStill(
    media::MyAVPlayer& player, const platform::PixelBufferRef& buf1,
    const platform::PixelBufferRef& buf2) {
    int32_t width = 0;
    int32_t height = 0;
    media::OutputSizeTable::getStillImageSizeWidthHeight(player.getStillOutputSize(), &width,
                                                         &height);
    std::unique_ptr<StillFrameBuffer> frame = StillFrameBuffer::create(width, height);
    if (buf1) {
        view_.declareInputSize(buf1->width(), buf1->height());
    }
    bool rendered = false;
    if (frame) {
        rendered = view_.SetPixelBuff2WidthHeightInto(buf1, buf2, width, height, frame->data());
        if (rendered && !frame->intact()) {
            platform::Log::format("ViewerPageExporter : the still's render wrote past %dx%d", width,
                                  height);
            rendered = false;
        }
    } else {
        // Uploads the frames as a render outside record mode would.
        (void)view_.SetPixelBuff2WidthHeight(buf1, buf2, 0, 0);
        platform::Log::format("ViewerPageExporter : no memory for a %dx%d still", width, height);
    }
    if (view_.getRec()) {
        // A still that could not be rendered is handed over as null: the player reports it.
        (void)player.saveJPEG(rendered ? frame->data() : nullptr);
    }
    queueRedraw();
    if (!rendered) {
        return nullptr;
    }
    return frame;
}

void ViewerPageExporter::applyCinemaPath(platform::media::MediaTime time) {
    const std::shared_ptr<CinemaEditTableController> table = path();
    float angleX = 0.0f;
    float angleY = 0.0f;
    float zoom = 0.0f;
    if (table && table->getItemAngleXAngleYZoom(time.seconds(), &angleX, &angleY, &zoom)) {
        view_.setViewAngleYZoom(angleX, angleY, zoom);
    }
}

void ViewerPageExporter::queueRedraw() {
    QMetaObject::invokeMethod(&view_, "update", Qt::QueuedConnection);
}

}  // namespace viewer
