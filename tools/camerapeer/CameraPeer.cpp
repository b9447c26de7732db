#include "CameraPeer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "camera/interface/WiFiLinkSettings.h"
#include "camera/liveview/LiveViewSettings.h"
#include "camera/protocol/ProtocolSettings.h"
#include "liveviewserver/MultipartWriter.h"
#include "platform/PixelBuffer.h"
#include "platform/media/JpegEncoder.h"

namespace camerapeer {

namespace {

constexpr auto kHeartbeatPeriod = std::chrono::milliseconds(50);

std::string asString(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The single-lens cameras keep a file's thumbnail beside it, named with the extension "THM".
std::string thumbnailPath(const std::string& path) {
    return path.substr(0, path.rfind('.')) + ".THM";
}

// The card's list; the 410 names each file relative to the list's folder.
std::string fileList(const std::vector<std::string>& names, const std::vector<size_t>& sizes,
                     int64_t camera) {
    const std::string folder = camera == 410 ? "DCIM/" : "/DCIM/";
    std::string records;
    for (size_t i = 0; i < names.size(); ++i) {
        records += "<File><NAME>DCIM\\" + names[i] + "</NAME><FPATH>" + folder + names[i] +
                   "</FPATH><THMPATH>" + thumbnailPath("/DCIM/" + names[i]) +
                   "</THMPATH><DCFINDEX>" + std::to_string(i) + "</DCFINDEX><SIZE>" +
                   std::to_string(sizes[i]) + "</SIZE><TIMECODE>" + std::to_string(1380677834 + i) +
                   "</TIMECODE></File>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LIST>\n<ALLFile>\n" + records +
           "</ALLFile>\n</LIST>\n";
}

}  // namespace

CameraPeer::CameraPeer(PeerOptions options) : options_(std::move(options)) {
    if (options_.frame.empty()) {
        // The dual-lens camera's first mode streams its two lenses' circles side by side
        // (unstitched); the single-lens cameras' first mode is the dome's square frame.
        options_.frame = options_.camera == 430 ? makeDualFisheye(1920) : makePicture(1440, 1440);
    }
}

CameraPeer::~CameraPeer() {
    stop();
}

std::string CameraPeer::productName(int64_t camera) {
    switch (camera) {
        case 410:
            return "ZELMAR QX212";
        case 420:
            return "ZELMAR QX212 4K";
        default:
            return "ZELMAR QX848RT";
    }
}

int CameraPeer::dialect(int64_t camera) {
    return camera == 410 ? 0 : camera == 420 ? 1 : 2;
}

namespace {

// Colours by position (red to the right, green downwards, blue 96); black outside the circles
// when `circles` is set (two of them side by side, each as high as the picture).
std::vector<uint8_t> encodePicture(int width, int height, bool circles) {
    platform::PixelBufferRef picture = platform::PixelBuffer::create(width, height);
    std::vector<uint8_t> out;
    if (!picture) {
        return out;
    }
    {
        platform::PixelBuffer::ScopedLock lock(picture);
        const double radius = height / 2.0 - 2.0;
        for (int y = 0; y < height; ++y) {
            uint8_t* row = lock.row(y);
            for (int x = 0; x < width; ++x) {
                const double cx = (x % height) - height / 2.0;
                const double cy = y - height / 2.0;
                const bool inside = !circles || cx * cx + cy * cy < radius * radius;
                row[4 * x] = inside ? 96 : 0;
                row[4 * x + 1] = inside ? static_cast<uint8_t>(255 * y / height) : 0;
                row[4 * x + 2] = inside ? static_cast<uint8_t>(255 * x / width) : 0;
                row[4 * x + 3] = 255;
            }
        }
    }
    platform::media::JpegEncoder encoder;
    (void)encoder.encode(picture, 90, platform::media::JpegEncoder::Chroma::Half, out);
    return out;
}

}  // namespace

std::vector<uint8_t> CameraPeer::makePicture(int width, int height) {
    return encodePicture(width, height, false);
}

std::vector<uint8_t> CameraPeer::makeDualFisheye(int width) {
    return encodePicture(width, width / 2, true);
}

platform::Status CameraPeer::start() {
    if (!files_.running()) {
        return platform::Status::Error("the file server did not start");
    }
    replyPort_ = camerasim::DiscoveryResponder::FreeUdpPort();
    responder_.setReplyPort(replyPort_);
    responder_.setReplies({camerasim::DiscoveryResponder::Reply(productName(options_.camera),
                                                                "127.0.0.1", sim_.port())});
    serveFiles();
    buildLiveStreams();
    platform::Status status =
        video_.start([this](int, const std::string& request) { return liveReply(request); });
    if (!status) {
        return status;
    }
    status = audio_.start([this](int, const std::string&) {
        liveviewserver::Reply r;
        r.bytes = soundStream_;
        r.splits = soundSplits_;
        r.pause = std::chrono::milliseconds(40);
        r.holdOpen = true;
        return r;
    });
    if (!status) {
        return status;
    }
    heartbeat_ = std::thread([this] {
        while (!stopHeartbeat_.load()) {
            sim_.sendHeartbeat();
            std::this_thread::sleep_for(kHeartbeatPeriod);
        }
    });
    return platform::Status::Ok();
}

void CameraPeer::stop() {
    stopHeartbeat_.store(true);
    if (heartbeat_.joinable()) {
        heartbeat_.join();
    }
    video_.stop();
    audio_.stop();
    files_.stop();
}

void CameraPeer::buildLiveStreams() {
    // Built once: a connection only copies them, so it answers at once however large they are.
    const std::string frame = asString(options_.frame);
    const std::string sound(320, '\x7f');
    for (bool audio : {false, true}) {
        liveviewserver::MultipartWriter w(dialect(options_.camera));
        w.response();
        std::vector<size_t>& splits = audio ? soundSplits_ : videoSplits_;
        for (int i = 0; i < options_.framesPerConnection; ++i) {
            splits.push_back(w.bytes().size());
            w.part(audio ? "audio/g711-mlaw" : "image/jpeg", audio ? sound : frame);
        }
        (audio ? soundStream_ : videoStream_) = w.bytes();
    }
}

liveviewserver::Reply CameraPeer::liveReply(const std::string& request) const {
    const bool sound = request.find("start_audio") != std::string::npos;
    liveviewserver::Reply r;
    r.bytes = sound ? soundStream_ : videoStream_;
    r.splits = sound ? soundSplits_ : videoSplits_;
    r.pause = std::chrono::milliseconds(1000 / std::max(1, options_.framesPerSecond));
    r.holdOpen = true;
    return r;
}

void CameraPeer::serveFiles() {
    std::vector<size_t> sizes;
    for (int i = 0; i < options_.files; ++i) {
        char name[24];  // room for any int
        std::snprintf(name, sizeof(name), "R%07d.JPG", i + 1);
        fileNames_.emplace_back(name);
        const int width = options_.camera == 430 ? 1920 : 1440;
        const int height = options_.camera == 430 ? 960 : 1440;
        const std::string body = asString(makePicture(width, height));
        const std::string path = "/DCIM/" + fileNames_.back();
        sizes.push_back(body.size());
        files_.setBody(path, body, "image/jpeg");
        // The dual-lens camera's screennail form; the index is the file's place on the card.
        const std::string screennail =
            asString(options_.camera == 430 ? makeDualFisheye(width / 2)
                                            : makePicture(width / 2, height / 2));
        files_.setBody(path + "?cmd=get&type=SCN&dcfIdx=" + std::to_string(i), screennail,
                       "image/jpeg");
        // Thumbnails in each camera's form: the dual-lens camera's by command and index (a
        // request the file's own path would otherwise answer with the whole picture), the
        // single-lens cameras' as a file of their own.
        const std::string thumbnail = asString(makePicture(width / 12, height / 12));
        if (options_.camera == 430) {
            files_.setBody(path + "?cmd=get&type=THM&dcfIdx=" + std::to_string(i), thumbnail,
                           "image/jpeg");
        } else {
            files_.setBody(thumbnailPath(path), thumbnail, "image/jpeg");
        }
    }
    const std::string list = fileList(fileNames_, sizes, options_.camera);
    if (options_.camera == 430) {
        files_.setBody("/?cmd=filelist", list, "text/xml");
        files_.setBody("/?cmd=filelist&last=1&type=basic",
                       fileList({fileNames_.empty() ? std::string() : fileNames_.back()},
                                {sizes.empty() ? 0 : sizes.back()}, options_.camera),
                       "text/xml");
    } else {
        // The single-lens cameras answer the list at their root, whatever the query carries
        // (the list switch, and the 410's credentials).
        files_.setBody("/", list, "text/xml");
    }
}

platform::Dictionary CameraPeer::userDefaults() const {
    using camera::LiveViewSettings;
    platform::Dictionary d;
    d.set(ProtocolSettings::kTimeScaleKey, options_.timeScale);
    d.set(ProtocolSettings::kDiscoveryQueryPortKey, static_cast<int64_t>(responder_.port()));
    d.set(ProtocolSettings::kDiscoveryReplyPortKey, static_cast<int64_t>(replyPort_));
    d.set(ProtocolSettings::kDualLensAddressKey, "127.0.0.1");
    // The other network is searched on an address nothing answers on.
    d.set(ProtocolSettings::kSingleLensBroadcastKey, "127.0.0.2");
    d.set(LiveViewSettings::kSingleLensAddressKey, "127.0.0.1");
    d.set(LiveViewSettings::kDualLensAddressKey, "127.0.0.1");
    d.set(LiveViewSettings::kSingleLensVideoPortKey, static_cast<int64_t>(video_.port()));
    d.set(LiveViewSettings::kSingleLensAudioPortKey, static_cast<int64_t>(audio_.port()));
    d.set(LiveViewSettings::kDualLensPortKey, static_cast<int64_t>(video_.port()));
    d.set(WiFiLinkSettings::kHTTPPortKey, static_cast<int64_t>(files_.port()));
    d.set(WiFiLinkSettings::kPlaybackPortKey, static_cast<int64_t>(video_.port()));
    return d;
}

}  // namespace camerapeer
