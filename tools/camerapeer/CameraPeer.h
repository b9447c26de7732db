#pragma once
// A whole simulated camera on 127.0.0.1 for end-to-end runs and for a person: the control
// connection (heartbeating on its own), the discovery responder, the HTTP file server with a
// card of generated camera stills (list, thumbnails, screennails, bodies) and the live-view
// server streaming a generated picture in the camera's own dialect (plus the sound connection
// of the single-lens cameras) for as long as the program reads it. It acts as the camera does:
// the live picture takes the shape of the mode and size last set, a photo adds a file to the
// card and is reported complete, a recording is reported running and then complete, and a
// deleted file leaves the card. Every port is the system's choice; userDefaults() gives the
// settings that point the application at it.
// Thread rule: start, stop and the accessors from one thread; the servers run their own, and
// the card and the mode are guarded by the peer's lock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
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
    // The picture streamed as live view in every mode (a JPEG); empty: the camera's own
    // picture of each mode's shape.
    std::vector<uint8_t> frame;
    int framesPerSecond = 15;
    double timeScale = 1.0;  // the link's "CameraProtocolTimeScale"
    int files = 3;           // generated stills on the card
    // How long the camera takes to store a still or close a movie before it reports it done
    // (times the time scale).
    std::chrono::milliseconds storeTime{1000};
};

class CameraPeer {
public:
    // The live picture's shapes, numbered as the program's frame formats.
    enum Shape { kSquare = 0, kStitched = 1, kDualFisheye = 2, kWide = 3, kFourThree = 4 };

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

    // The next n still-complete reports are lost on the way, as a real camera's can be.
    void loseStillCompleteReports(int n) { lostStillReports_ = n; }
    // The camera announces that it leaves the network and answers no search from then on.
    void leave();

    int liveConnections() const { return video_.connectionCount(); }
    // The shape the live view streams now.
    Shape liveShape() const;
    camerasim::CameraSimulator& simulator() { return sim_; }
    FileServer& files() { return files_; }
    // The card's files, in the camera's order (their index is their place).
    std::vector<std::string> fileNames() const;

private:
    // What the camera was last told: its mode and the settings that shape the live picture.
    struct Mode {
        bool photo = false;
        uint64_t movieSizeBit = 0;  // the size's bit number (the wire's one set bit)
        uint32_t stillSizeValue = 0;
        uint32_t outputFormat = 0;  // the dual-lens camera's output format, 0 before any
        uint32_t viewMode = 0;      // the single-lens 4K camera's view mode, 0 before any
    };

    // The file server's answers for the card as it stands; the lock is held.
    void publishCard();
    void buildLiveStreams();
    liveviewserver::Reply liveReply(const std::string& request) const;
    std::shared_ptr<const std::string> livePart() const;
    // The camera's answers to the program's requests (on the simulator's reader thread).
    void onRequest(const camerasim::Packet& request, uint32_t answerCode);
    static Shape shapeOf(int64_t camera, const Mode& mode);
    int storeTimeMs() const;

    PeerOptions options_;
    camerasim::CameraSimulator sim_;
    camerasim::DiscoveryResponder responder_;
    FileServer files_;
    liveviewserver::LiveViewServer video_;
    liveviewserver::LiveViewServer audio_;
    uint16_t replyPort_ = 0;
    // Written by the constructor and start() before the servers run; read by their threads.
    std::string fileBody_;
    std::string screennail_;
    std::string thumbnail_;
    std::string videoHead_;
    std::string soundHead_;
    std::vector<std::shared_ptr<const std::string>> framePart_;  // by Shape
    std::shared_ptr<const std::string> soundPart_;
    std::atomic<int> lostStillReports_{0};
    std::atomic<bool> stopHeartbeat_{false};
    std::atomic<bool> left_{false};
    std::thread heartbeat_;

    struct CardFile {
        std::string name;
        int number = 0;  // its place in the order of shooting
    };

    mutable std::mutex mutex_;  // guards the card and the mode
    std::vector<CardFile> card_;
    int nextFileNumber_ = 1;
    std::set<std::string> published_;  // the file server's targets of the card
    Mode mode_;
    bool stopped_ = false;
};

}  // namespace camerapeer
