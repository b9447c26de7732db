#include "CameraPeer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>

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

// Wire values of the settings that shape the live picture.
constexpr uint64_t kDualFirstMovieBit = 44;   // the dual-lens camera's 3840 x 1920, 24 fps
constexpr uint64_t kSingleDomeMovieBit = 31;  // the single-lens camera's 1440 x 1440 movie
constexpr uint64_t kMovie960Bit = 34;         // the single-lens camera's 1280 x 960 movie
constexpr uint32_t kStill10m = 1024;          // the single-lens camera's square still
constexpr uint32_t kStill5m = 32;             // the single-lens camera's 4:3 still
constexpr uint32_t kStill4m = 16;             // the 4K camera's 4:3 still
constexpr uint32_t kStill9m = 512;            // the dual-lens camera's 4:3 still
constexpr uint32_t kStill15mGlobal = 0x8000;  // the dual-lens camera's stills of both circles
constexpr uint32_t kStill27mGlobal = 0x8000000;
constexpr uint32_t kViewModeDome = 6;
constexpr uint32_t kAppStatusMovie = 16;
constexpr uint32_t kAppStatusStill = 8;
constexpr uint32_t kRecordStart = 2;
constexpr uint32_t kRecordStop = 3;
constexpr uint32_t kElementStillSize = 10;
constexpr uint32_t kElementMovieSize = 11;
constexpr uint32_t kElementViewMode = 28;
constexpr uint32_t kElementOutputFormat = 35;
// The camera's system messages for a stored still and a finished recording.
constexpr uint32_t kSystemMsgStillComplete = 0x90000017;
constexpr uint32_t kSystemMsgRecComplete = 0x90000018;
constexpr uint32_t kStatusPara = 0;

std::string stillName(int number) {
    char name[24];  // room for any int
    std::snprintf(name, sizeof(name), "R%07d.JPG", number);
    return name;
}

std::string wrapList(const std::string& records) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LIST>\n<ALLFile>\n" + records +
           "</ALLFile>\n</LIST>\n";
}

uint64_t get64(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint64_t>(camerasim::CameraSimulator::Get32(bytes, offset)) |
           static_cast<uint64_t>(camerasim::CameraSimulator::Get32(bytes, offset + 4)) << 32;
}

}  // namespace

CameraPeer::CameraPeer(PeerOptions options) : options_(std::move(options)) {
    const bool dual = options_.camera == 430;
    const int width = dual ? 1920 : 1440;
    const int height = dual ? 960 : 1440;
    fileBody_ = asString(makePicture(width, height));
    // The dual-lens camera's screennails show its two lenses' circles.
    screennail_ = asString(dual ? makeDualFisheye(width / 2) : makePicture(width / 2, height / 2));
    thumbnail_ = asString(makePicture(width / 12, height / 12));
    // The camera's first mode: the dual-lens camera's 3840 x 1920 movie of both lenses'
    // circles, the single-lens cameras' dome movie.
    if (dual) {
        mode_.movieSizeBit = kDualFirstMovieBit;
        mode_.outputFormat = 1;
    } else if (options_.camera == 420) {
        mode_.viewMode = kViewModeDome;
    } else {
        mode_.movieSizeBit = kSingleDomeMovieBit;
    }
    for (int i = 0; i < options_.files; ++i) {
        const int number = nextFileNumber_++;
        card_.push_back({stillName(number), number});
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

// One part as it follows an earlier one on the connection.
std::shared_ptr<const std::string> laterPart(int dialect, std::string_view type,
                                             const std::string& payload) {
    liveviewserver::MultipartWriter w(dialect);
    w.part(type, "");
    const size_t first = w.bytes().size();
    w.part(type, payload);
    return std::make_shared<const std::string>(w.bytes().substr(first));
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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        publishCard();
    }
    buildLiveStreams();
    sim_.setRequestObserver(
        [this](const camerasim::Packet& request, uint32_t code) { onRequest(request, code); });
    platform::Status status =
        video_.start([this](int, const std::string& request) { return liveReply(request); });
    if (!status) {
        return status;
    }
    status = audio_.start([this](int, const std::string&) {
        liveviewserver::Reply r;
        r.bytes = soundHead_;
        r.more = [this](size_t) { return soundPart_; };
        r.pause = std::chrono::milliseconds(40);
        r.holdOpen = true;
        return r;
    });
    if (!status) {
        return status;
    }
    heartbeat_ = std::thread([this] {
        while (!stopHeartbeat_.load()) {
            if (!left_.load()) {
                sim_.sendHeartbeat();
            }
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
    sim_.setRequestObserver({});
    {
        // An answer the simulator is still acting on finds the card closed.
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }
    video_.stop();
    audio_.stop();
    files_.stop();
}

void CameraPeer::leave() {
    left_.store(true);
    responder_.setReplies({});
    sim_.pushLeaving();
}

// ---- live view ----

void CameraPeer::buildLiveStreams() {
    // Built once: a connection only hands them out, so it answers at once however large they
    // are. Each shape's picture is the camera's own unless one picture is given for all.
    const int d = dialect(options_.camera);
    const auto picture = [this](Shape shape) {
        if (!options_.frame.empty()) {
            return asString(options_.frame);
        }
        switch (shape) {
            case kSquare:
                return asString(makePicture(1440, 1440));
            case kStitched:
                return asString(makePicture(1920, 960));
            case kDualFisheye:
                return asString(makeDualFisheye(1920));
            case kWide:
                return asString(makePicture(1280, 720));
            case kFourThree:
                return asString(makePicture(1280, 960));
        }
        return std::string();
    };
    for (Shape shape : {kSquare, kStitched, kDualFisheye, kWide, kFourThree}) {
        framePart_.push_back(laterPart(d, "image/jpeg", picture(shape)));
    }
    soundPart_ = laterPart(d, "audio/g711-mlaw", std::string(320, '\x7f'));
    // The first part of a connection has no line break before its boundary.
    for (bool sound : {false, true}) {
        liveviewserver::MultipartWriter w(d);
        w.response();
        (sound ? soundHead_ : videoHead_) = w.bytes();
    }
}

std::shared_ptr<const std::string> CameraPeer::livePart() const {
    return framePart_.at(static_cast<size_t>(liveShape()));
}

liveviewserver::Reply CameraPeer::liveReply(const std::string& request) const {
    const bool sound = request.find("start_audio") != std::string::npos;
    liveviewserver::Reply r;
    // The head, then a first part without the line break that later parts begin with.
    const std::shared_ptr<const std::string> first = sound ? soundPart_ : livePart();
    r.bytes = (sound ? soundHead_ : videoHead_) + first->substr(2);
    if (sound) {
        r.more = [this](size_t) { return soundPart_; };
    } else {
        r.more = [this](size_t) { return livePart(); };
    }
    r.pause = std::chrono::milliseconds(1000 / std::max(1, options_.framesPerSecond));
    r.holdOpen = true;
    return r;
}

CameraPeer::Shape CameraPeer::liveShape() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shapeOf(options_.camera, mode_);
}

// Which picture the camera streams for what it was told: the dual-lens camera by its output
// format and, within it, by the size; the 4K camera by its view mode and still size; the
// single-lens camera by its size alone.
CameraPeer::Shape CameraPeer::shapeOf(int64_t camera, const Mode& mode) {
    const bool fourThreeStill =
        mode.photo && mode.stillSizeValue == (camera == 420 ? kStill4m : kStill9m);
    switch (camera) {
        case 430:
            if (mode.outputFormat == 4) {
                return kSquare;
            }
            if (mode.outputFormat == 2) {
                return fourThreeStill ? kFourThree : kWide;
            }
            if (mode.photo) {
                return mode.stillSizeValue == kStill15mGlobal ||
                               mode.stillSizeValue == kStill27mGlobal
                           ? kDualFisheye
                           : kStitched;
            }
            return mode.movieSizeBit == kDualFirstMovieBit ? kDualFisheye : kStitched;
        case 420:
            if (mode.viewMode == kViewModeDome) {
                return kSquare;
            }
            return fourThreeStill ? kFourThree : kWide;
        default:
            if (mode.photo) {
                return mode.stillSizeValue == kStill10m  ? kSquare
                       : mode.stillSizeValue == kStill5m ? kFourThree
                                                         : kWide;
            }
            return mode.movieSizeBit == kSingleDomeMovieBit ? kSquare
                   : mode.movieSizeBit == kMovie960Bit      ? kFourThree
                                                            : kWide;
    }
}

// ---- the card ----

void CameraPeer::publishCard() {
    if (stopped_) {
        return;  // the file server is gone or going
    }
    std::set<std::string> targets;
    const auto set = [&](const std::string& target, const std::string& body, const char* type) {
        files_.setBody(target, body, type);
        targets.insert(target);
    };
    const std::string folder = options_.camera == 410 ? "DCIM/" : "/DCIM/";
    std::string records;
    std::string last;
    for (size_t i = 0; i < card_.size(); ++i) {
        const std::string& name = card_[i].name;
        const std::string path = "/DCIM/" + name;
        const std::string index = std::to_string(i);
        // The 410 names each file relative to the list's folder.
        last = "<File><NAME>DCIM\\" + name + "</NAME><FPATH>" + folder + name +
               "</FPATH><THMPATH>" + thumbnailPath(path) + "</THMPATH><DCFINDEX>" + index +
               "</DCFINDEX><SIZE>" + std::to_string(fileBody_.size()) + "</SIZE><TIMECODE>" +
               std::to_string(1380677833 + card_[i].number) + "</TIMECODE></File>";
        records += last;
        set(path, fileBody_, "image/jpeg");
        // The dual-lens camera's screennail and thumbnail by command and index (a request the
        // file's own path would otherwise answer with the whole picture), the single-lens
        // cameras' thumbnail as a file of its own.
        set(path + "?cmd=get&type=SCN&dcfIdx=" + index, screennail_, "image/jpeg");
        if (options_.camera == 430) {
            set(path + "?cmd=get&type=THM&dcfIdx=" + index, thumbnail_, "image/jpeg");
        } else {
            set(thumbnailPath(path), thumbnail_, "image/jpeg");
        }
    }
    if (options_.camera == 430) {
        set("/?cmd=filelist", wrapList(records), "text/xml");
        set("/?cmd=filelist&last=1&type=basic", wrapList(last), "text/xml");
    } else {
        // The single-lens cameras answer the list at their root, whatever the query carries
        // (the list switch, and the 410's credentials).
        set("/", wrapList(records), "text/xml");
    }
    // What the card no longer holds (a deleted file, an index that moved) is not found.
    for (const std::string& target : published_) {
        if (targets.count(target) == 0) {
            files_.removeResponse(target);
        }
    }
    published_ = std::move(targets);
}

std::vector<std::string> CameraPeer::fileNames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> names;
    for (const CardFile& file : card_) {
        names.push_back(file.name);
    }
    return names;
}

// ---- the camera's answers ----

int CameraPeer::storeTimeMs() const {
    return static_cast<int>(static_cast<double>(options_.storeTime.count()) * options_.timeScale);
}

void CameraPeer::onRequest(const camerasim::Packet& request, uint32_t answerCode) {
    if (answerCode != camerasim::kAckSuccess && answerCode != camerasim::kAckSessionOk) {
        return;  // a refused request changes nothing
    }
    const std::vector<uint8_t> none;
    const std::vector<uint8_t>& element =
        request.elements.empty() ? none : request.elements.front().bytes;
    const uint32_t word0 = camerasim::CameraSimulator::Get32(element, 0);
    switch (request.command) {
        case camerasim::kSendAppStatus: {
            std::lock_guard<std::mutex> lock(mutex_);
            if (word0 == kAppStatusMovie || word0 == kAppStatusStill) {
                mode_.photo = word0 == kAppStatusStill;
            }
            break;
        }
        case camerasim::kSetDscParm: {
            std::lock_guard<std::mutex> lock(mutex_);
            const uint32_t type = request.elements.empty() ? 0 : request.elements.front().type;
            if (type == kElementStillSize) {
                mode_.stillSizeValue = camerasim::CameraSimulator::Get32(element, 8);
            } else if (type == kElementMovieSize) {
                const uint64_t bits = get64(element, 16);
                for (uint64_t bit = 0; bit < 64; ++bit) {
                    if (bits == (1ULL << bit)) {
                        mode_.movieSizeBit = bit;
                    }
                }
            } else if (type == kElementViewMode) {
                mode_.viewMode = word0;
            } else if (type == kElementOutputFormat) {
                mode_.outputFormat = camerasim::CameraSimulator::Get32(element, 8);
            }
            break;
        }
        case camerasim::kCapture: {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                const int number = nextFileNumber_++;
                card_.push_back({stillName(number), number});
                publishCard();
            }
            if (lostStillReports_.load() > 0) {
                --lostStillReports_;
            } else {
                sim_.pushSystemMessage(kSystemMsgStillComplete, storeTimeMs());
            }
            break;
        }
        case camerasim::kMovieRecord: {
            // The camera's status says whether it records; a stop ends with its own report.
            camerasim::Status status;
            if (word0 == kRecordStart) {
                status.totalRec = 0;
                sim_.pushStatus(kStatusPara, status);
            } else if (word0 == kRecordStop) {
                status.totalRec = -1;
                sim_.pushStatus(kStatusPara, status);
                sim_.pushSystemMessage(kSystemMsgRecComplete, storeTimeMs());
            }
            break;
        }
        case camerasim::kDelFile: {
            // The indexes (places on the card) end with -1; the files after a deleted one move
            // up by one.
            std::vector<size_t> places;
            for (size_t at = 0; at + 4 <= element.size(); at += 4) {
                const int32_t index =
                    static_cast<int32_t>(camerasim::CameraSimulator::Get32(element, at));
                if (index < 0) {
                    break;
                }
                places.push_back(static_cast<size_t>(index));
            }
            std::sort(places.rbegin(), places.rend());
            places.erase(std::unique(places.begin(), places.end()), places.end());
            std::lock_guard<std::mutex> lock(mutex_);
            for (size_t place : places) {
                if (place < card_.size()) {
                    card_.erase(card_.begin() + static_cast<long>(place));
                }
            }
            publishCard();
            break;
        }
        default:
            break;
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
