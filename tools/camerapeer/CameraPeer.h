#pragma once
// A whole simulated camera on 127.0.0.1 for end-to-end runs and for a person: the control
// connection (heartbeating on its own), the discovery responder, the HTTP file server with a
// folder of generated camera stills (list, thumbnails, screennails, bodies) and the live-view
// server streaming a generated picture in the camera's own dialect (plus the sound connection
// of the single-lens cameras). Every port is the system's choice; userDefaults() gives the
// settings that point the application at it.
// Thread rule: start, stop and the accessors from one thread; the servers run their own.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CameraSimulator.h"
#include "DiscoveryResponder.h"
#include "fileserver/FileServer.h"
#include "liveviewserver/LiveViewServer.h"
#include "platform/Status.h"
#include "platform/Value.h"

namespace camerapeer {

struct PeerOptions {
    int64_t camera = 430;  // 410, 420 or 430
    // The picture streamed as live view (a JPEG); empty: one made for the camera's first mode.
    std::vector<uint8_t> frame;
    int framesPerSecond = 15;
    int framesPerConnection = 300;
    double timeScale = 1.0;  // the link's "CameraProtocolTimeScale"
    int files = 3;           // generated stills on the card
};

class CameraPeer {
public:
    explicit CameraPeer(PeerOptions options);
    ~CameraPeer();
    CameraPeer(const CameraPeer&) = delete;
    CameraPeer& operator=(const CameraPeer&) = delete;

    platform::Status start();
    void stop();

    // The user defaults that make the application find and use this camera.
    platform::Dictionary userDefaults() const;
    // The product name the discovery reply carries for the camera code.
    static std::string productName(int64_t camera);
    // The live-view dialect of the camera code (0 for 410, 1 for 420, 2 for 430).
    static int dialect(int64_t camera);
    // A picture of that size whose colours say where a pixel lies (red grows to the right,
    // green downwards, blue constant), as a JPEG.
    static std::vector<uint8_t> makePicture(int width, int height);
    // Two fisheye circles side by side on black, coloured inside as makePicture (width = 2 x
    // height), as the dual-lens camera's unstitched stills look.
    static std::vector<uint8_t> makeDualFisheye(int width);

    int liveConnections() const { return video_.connectionCount(); }
    camerasim::CameraSimulator& simulator() { return sim_; }
    FileServer& files() { return files_; }
    const std::vector<std::string>& fileNames() const { return fileNames_; }

private:
    void serveFiles();
    void buildLiveStreams();
    liveviewserver::Reply liveReply(const std::string& request) const;

    PeerOptions options_;
    camerasim::CameraSimulator sim_;
    camerasim::DiscoveryResponder responder_;
    FileServer files_;
    liveviewserver::LiveViewServer video_;
    liveviewserver::LiveViewServer audio_;
    uint16_t replyPort_ = 0;
    std::vector<std::string> fileNames_;
    // Written by start() before the servers run; read by their connection threads.
    std::string videoStream_;
    std::vector<size_t> videoSplits_;
    std::string soundStream_;
    std::vector<size_t> soundSplits_;
    std::atomic<bool> stopHeartbeat_{false};
    std::thread heartbeat_;
};

}  // namespace camerapeer
