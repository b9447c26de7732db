#include "camera/protocol/CZubWiFi.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "camera/protocol/CDscStatParser.h"
#include "camera/protocol/CFWVersionParser.h"
#include "camera/protocol/CLiveStatusParser.h"
#include "camera/protocol/CNotifyDscParaChgParser.h"
#include "camera/protocol/CNotifyDscStatParser.h"
#include "camera/protocol/CNotifyDscSysMsgParser.h"
#include "camera/protocol/CPacketSender.h"
#include "camera/protocol/CPrivateProfileParser.h"
#include "camera/protocol/CWiFiInfoParser.h"
#include "camera/protocol/DscParamCodec.h"
#include "platform/Log.h"

namespace {

enum SessionMessage : int64_t {
    kConnect = 0,
    kReceiverStarted = 1,
    kConnectionFailed = 2,
    kHeartbeat = 4,
    kPacket = 5,
    kDeviceName = 6,
    kHeartbeatLost = 7,
    kStepSetMode = 8,
    kStepStillCapture = 9,
    kStepStartRec = 10,
    kStepStopRec = 11,
    kStepSetParam = 12,
    kStepGetParams = 13,
    kStepGetStatus = 14,
    kStepSetProfile = 15,
    kStepGetProfile = 16,
    kStepKeyQuery = 17,
    kStepDeleteFiles = 18,
    kStepGetVersion = 19,
    kStepDisconnect = 20,
};

int resultOfCode(uint32_t code) {
    switch (code) {
        case ACK_SUCCESS:
        case ACK_ACTION:
        case ACK_SESSION_OK:
        case ACK_CAP_READY:
        case ACK_REC_READY:
        case ACK_CAP_FINAL:
        case ACK_REC_FINAL:
            return WIFI_RESULT_SUCCESS;
        case ACK_FAIL:
        case ACK_SESSION_FAIL:
        case ACK_CAP_FAIL:
        case ACK_REC_FAIL:
            return WIFI_RESULT_FAIL;
        case ACK_BUSY:
        case ACK_CAP_BUSY:
        case ACK_REC_BUSY:
            return WIFI_RESULT_BUSY;
        case ACK_NOT_SUPORT:
            return WIFI_RESULT_NOT_SUPPORTED;
        case ACK_CAP_DISKFULL:
        case ACK_REC_DISKFULL:
        case ACK_DISK_FULL:
        case ACK_NAND_FULL:
            return WIFI_RESULT_STORAGE_FULL;
        case ACK_DISK_PROTECT:
            return WIFI_RESULT_CARD_PROTECTED;
        case ACK_MAX_FOLDER:
            return WIFI_RESULT_FOLDER_LIMIT;
        case ACK_BATTERY_END_LEVEL:
            return WIFI_RESULT_BATTERY_LOW;
        case ACK_MAX:
            return WIFI_RESULT_TIMEOUT;
        default:
            return WIFI_RESULT_OTHER;
    }
}

int statusNotifyCode(uint32_t para) {
    if (para == 0) {
        return 0;
    }
    if (para >= 2 && para <= 18) {
        return static_cast<int>(para) - 1;
    }
    return QWF_NOTIFY_OTHER;
}

int systemNotifyCode(uint32_t msg) {
    if (msg >= 0x90000001 && msg <= 0x90000023) {
        return 20 + static_cast<int>(msg - 0x90000001);
    }
    if (msg == 0x90001001) {
        return 55;
    }
    if (msg >= 0x90002001 && msg <= 0x90002003) {
        return 56 + static_cast<int>(msg - 0x90002001);
    }
    if (msg == 0x90003001 || msg == 0x90003002) {
        return 59 + static_cast<int>(msg - 0x90003001);
    }
    return QWF_NOTIFY_OTHER;
}

int powerSaveIndex(int32_t seconds) {
    switch (seconds) {
        case 0:
            return 0;
        case 180:
            return 1;
        case 300:
            return 2;
        case 600:
            return 3;
        default:
            return -1;
    }
}

int32_t powerSaveSeconds(int32_t index) {
    static const int32_t kSeconds[] = {0, 180, 300, 600};
    return index >= 0 && index <= 3 ? kSeconds[index] : 0;
}

std::vector<uint8_t> twoWords(uint32_t a, uint32_t b) {
    std::vector<uint8_t> e(8, 0);
    wire::put32(e.data(), a);
    wire::put32(e.data() + 4, b);
    return e;
}

void setTimeout(int fd, int option, long ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

CZubWiFi::CZubWiFi(QWF_NotifyCallback notify, uint64_t user, const CProtocolTiming& timing)
    : CThread("ZubWiFi"),
      notify_(notify),
      notifyUser_(user),
      timing_(timing),
      watchdog_(std::make_unique<CAckTimeout>(this, timing)) {}

CZubWiFi::~CZubWiFi() {
    Terminate();
    // Every request still in flight gets its one answer before the session goes away.
    AnswerPending(WIFI_RESULT_TIMEOUT);
    CloseConnection();
    negotiator_.reset();
    watchdog_.reset();
    std::lock_guard<std::mutex> lock(seqLock_);
    connect_.reset();
}

const char* CZubWiFi::GetSeqName(int sequence) {
    static const char* const kNames[] = {
        "WaitConnect",   "Negotiating",  "Idle",       "SetStillMode",  "SetMovieMode",
        "SetReviewMode", "StillCapture", "StartRec",   "StopRec",       "SetParam",
        "GetParams",     "GetStatus",    "SetProfile", "Unknown",       "GetProfile",
        "DeleteFiles",   "GetFWVersion", "OP_Init",    "OP_Correnpond", "ReqLiveStream",
        "Disconnect"};
    return sequence >= 0 && sequence <= 20 ? kNames[sequence] : "Unknown";
}

int CZubWiFi::ModeCode(int mode) {
    static const int kCodes[] = {16, 8, 1280, 1536, 9216, 17408};
    return mode >= 0 && mode <= 5 ? kCodes[mode] : -1;
}

int CZubWiFi::CurrentSequence() const {
    std::lock_guard<std::mutex> lock(seqLock_);
    return sequence_;
}

void CZubWiFi::SetSequence(Sequence sequence) {
    std::lock_guard<std::mutex> lock(seqLock_);
    sequence_ = sequence;
}

// ---- request operations (any thread) ----

template <class Slot, class Request, class Refuse>
int CZubWiFi::Submit(Slot& slot, std::unique_ptr<Request> request, Sequence sequence,
                     int64_t message, Refuse refuse) {
    Request* taken = request.get();
    {
        std::lock_guard<std::mutex> lock(seqLock_);
        if (sequence_ != SeqIdle) {
            taken = nullptr;
        } else if (slot) {
            return -1;
        } else {
            slot = std::move(request);
            sequence_ = sequence;
        }
    }
    if (taken == nullptr) {
        refuse();
        return -1;
    }
    if (!PostMsg(message)) {
        std::lock_guard<std::mutex> lock(seqLock_);
        // Only undo what is still ours: a connection failure may have answered it meanwhile.
        if (slot.get() == taken) {
            slot.reset();
            if (sequence_ == sequence) {
                sequence_ = SeqIdle;
            }
        }
        return -1;
    }
    return 0;
}

int CZubWiFi::ConnectToServer(uint16_t port, const char* address, QWF_ConnectCallback callback,
                              uint64_t user) {
    bool refuse = false;
    {
        std::lock_guard<std::mutex> lock(seqLock_);
        if (sequence_ != SeqWaitConnect) {
            refuse = true;
        } else if (connect_) {
            return -1;
        } else {
            auto request = std::make_unique<ConnectRequest>();
            request->port = port;
            if (address != nullptr) {
                std::strncpy(request->address, address, sizeof request->address - 1);
            }
            request->callback = callback;
            request->user = user;
            connect_ = std::move(request);
            sequence_ = SeqNegotiating;
        }
    }
    if (refuse) {
        if (callback != nullptr) {
            callback(WIFI_RESULT_NOT_IDLE, nullptr, user);
        }
        return -1;
    }
    if (!PostMsg(kConnect)) {
        SetSequence(SeqIdle);
        return -1;
    }
    return 0;
}

namespace {

template <class Callback>
auto refuseCommon(Callback callback, uint64_t user) {
    return [callback, user] {
        if (callback != nullptr) {
            callback(WIFI_RESULT_NOT_IDLE, user);
        }
    };
}

template <class Callback>
auto refuseTyped(Callback callback, uint64_t user) {
    return [callback, user] {
        if (callback != nullptr) {
            callback(WIFI_RESULT_NOT_IDLE, nullptr, user);
        }
    };
}

}  // namespace

int CZubWiFi::Disconnect(QWF_CommonCallback callback, uint64_t user) {
    auto request = std::make_unique<GeneralRequest>();
    request->callback = callback;
    request->user = user;
    return Submit(general_, std::move(request), SeqDisconnect, kStepDisconnect,
                  refuseCommon(callback, user));
}

int CZubWiFi::SetMode(int mode, QWF_CommonCallback callback, uint64_t user) {
    if (ModeCode(mode) < 0) {
        // Not idle is answered first, as for every request.
        if (CurrentSequence() != SeqIdle) {
            refuseCommon(callback, user)();
            return -1;
        }
        platform::Log::format("SetMode: mode %d refused", mode);
        return -1;
    }
    auto request = std::make_unique<GeneralRequest>();
    request->callback = callback;
    request->user = user;
    request->arg1 = static_cast<uint64_t>(mode);
    const Sequence sequence =
        mode == 1 ? SeqSetStillMode : (mode == 0 ? SeqSetMovieMode : SeqSetReviewMode);
    return Submit(general_, std::move(request), sequence, kStepSetMode,
                  refuseCommon(callback, user));
}

int CZubWiFi::StillCapture(QWF_CommonCallback callback, uint64_t user) {
    auto request = std::make_unique<GeneralRequest>();
    request->callback = callback;
    request->user = user;
    return Submit(general_, std::move(request), SeqStillCapture, kStepStillCapture,
                  refuseCommon(callback, user));
}

int CZubWiFi::StartRec(QWF_CommonCallback callback, uint64_t user) {
    auto request = std::make_unique<GeneralRequest>();
    request->callback = callback;
    request->user = user;
    return Submit(general_, std::move(request), SeqStartRec, kStepStartRec,
                  refuseCommon(callback, user));
}

int CZubWiFi::StopRec(QWF_CommonCallback callback, uint64_t user) {
    auto request = std::make_unique<GeneralRequest>();
    request->callback = callback;
    request->user = user;
    return Submit(general_, std::move(request), SeqStopRec, kStepStopRec,
                  refuseCommon(callback, user));
}

int CZubWiFi::SetParameter(int type, uint64_t value, QWF_CommonCallback callback, uint64_t user) {
    auto request = std::make_unique<GeneralRequest>();
    request->callback = callback;
    request->user = user;
    request->arg1 = static_cast<uint64_t>(static_cast<int64_t>(type));
    request->arg2 = value;
    return Submit(general_, std::move(request), SeqSetParam, kStepSetParam,
                  refuseCommon(callback, user));
}

int CZubWiFi::DeleteFiles(const int32_t* indexes, int count, QWF_CommonCallback callback,
                          uint64_t user) {
    if (count < 0 || count > kMaxDeleteIndexes || (count > 0 && indexes == nullptr)) {
        if (CurrentSequence() != SeqIdle) {
            refuseCommon(callback, user)();
            return -1;
        }
        platform::Log::format("DeleteFiles: %d indexes refused (at most %d)", count,
                              kMaxDeleteIndexes);
        return -1;
    }
    auto request = std::make_unique<GeneralRequest>();
    request->callback = callback;
    request->user = user;
    request->indexes.assign(indexes, indexes + count);
    return Submit(general_, std::move(request), SeqDeleteFiles, kStepDeleteFiles,
                  refuseCommon(callback, user));
}

int CZubWiFi::SetProfile(const _PrivateProfile_t* profile, QWF_CommonCallback callback,
                         uint64_t user) {
    auto request = std::make_unique<GeneralRequest>();
    request->callback = callback;
    request->user = user;
    if (profile != nullptr) {
        request->profile = *profile;
    }
    return Submit(general_, std::move(request), SeqSetProfile, kStepSetProfile,
                  refuseCommon(callback, user));
}

int CZubWiFi::GetParameters(QWF_ParamsCallback callback, uint64_t user) {
    auto request = std::make_unique<TypedRequest<QWF_ParamsCallback>>();
    request->callback = callback;
    request->user = user;
    return Submit(params_, std::move(request), SeqGetParams, kStepGetParams,
                  refuseTyped(callback, user));
}

int CZubWiFi::GetStatus(QWF_StatusCallback callback, uint64_t user) {
    auto request = std::make_unique<TypedRequest<QWF_StatusCallback>>();
    request->callback = callback;
    request->user = user;
    return Submit(status_, std::move(request), SeqGetStatus, kStepGetStatus,
                  refuseTyped(callback, user));
}

int CZubWiFi::GetProfile(QWF_ProfileCallback callback, uint64_t user) {
    auto request = std::make_unique<TypedRequest<QWF_ProfileCallback>>();
    request->callback = callback;
    request->user = user;
    return Submit(profile_, std::move(request), SeqGetProfile, kStepGetProfile,
                  refuseTyped(callback, user));
}

int CZubWiFi::GetVersion(QWF_VersionCallback callback, uint64_t user) {
    auto request = std::make_unique<TypedRequest<QWF_VersionCallback>>();
    request->callback = callback;
    request->user = user;
    return Submit(version_, std::move(request), SeqGetFWVersion, kStepGetVersion,
                  refuseTyped(callback, user));
}

int CZubWiFi::GetDscKey(char* out) {
    if (out == nullptr) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(seqLock_);
    if (!keyReceived_) {
        return -1;
    }
    wire::getText(key_.bytes, 16, out, 17);
    return 0;
}

int CZubWiFi::GetDscKeyAsync(QWF_KeyCallback callback, uint64_t user) {
    char key[17];
    if (GetDscKey(key) != 0) {
        return -1;
    }
    if (callback != nullptr) {
        callback(WIFI_RESULT_SUCCESS, key, user);
    }
    return 0;
}

void CZubWiFi::StartHBTimer() {
    std::lock_guard<std::mutex> lock(rxLock_);
    if (receiver_) {
        receiver_->StartHBTimer();
    }
}

void CZubWiFi::StopHBTimer() {
    std::lock_guard<std::mutex> lock(rxLock_);
    if (receiver_) {
        receiver_->StopHBTimer();
    }
}

// ---- session thread ----

void CZubWiFi::DiscardMsg(const CMsg* msg) {
    if (msg->id == kPacket) {
        delete reinterpret_cast<std::vector<uint8_t>*>(msg->param3);
    }
}

void CZubWiFi::Notify(int code, const _CameraStatus_t* status) {
    if (notify_ != nullptr) {
        notify_(0, code, status, notifyUser_);
    }
}

_CameraStatus_t CZubWiFi::MakeStatus() const {
    _CameraStatus_t s{};
    const _dsc_status_t_& d = cameraStatus_;
    std::memcpy(s.version, d.version, sizeof s.version);
    s.opMode = d.opMode;
    s.netStat = d.netStat;
    s.battery = d.battery;
    s.battStat = d.battStat;
    s.remMov = d.remMov;
    s.remCap = d.remCap;
    s.flash = d.flash;
    s.storage = d.storage;
    s.epOp = d.epOp;
    s.lvStat.type = d.lvType;
    s.lvStat.movSize = d.lvMovSize;
    s.totalRec = d.totalRec;
    s.gSensorAcc = {d.acc[0], d.acc[1], d.acc[2]};
    s.gSensorAngle = {d.angle[0], d.angle[1], d.angle[2]};
    return s;
}

void CZubWiFi::DispatchMsg(const CMsg* msg) {
    // A packet buffer belongs to this message and is freed whatever happens to it.
    std::unique_ptr<std::vector<uint8_t>> packet(
        msg->id == kPacket ? reinterpret_cast<std::vector<uint8_t>*>(msg->param3) : nullptr);

    if (CurrentSequence() == SeqNegotiating) {
        switch (msg->id) {
            case kConnect:
                MakeConnection();
                return;
            case kReceiverStarted:
                negotiator_.reset();
                negotiator_ = std::make_unique<CInitNegotiator>(this, watchdog_.get(), socket_);
                return;
            case kConnectionFailed:
                negotiator_.reset();
                // Lost before any negotiation finished: the connect itself failed, and its
                // callback is the one to hear it; only an established link is rebuilt.
                if (!reconnecting_) {
                    NegotiationEnded(-1);
                    return;
                }
                Reconnect();
                return;
            default:
                if (negotiator_) {
                    const int answer = negotiator_->HookMsg(msg);
                    if (answer != 0) {
                        NegotiationEnded(answer);
                    }
                }
                return;
        }
    }

    switch (msg->id) {
        case kConnect:
        case kReceiverStarted:
            return;
        case kConnectionFailed:
            ConnectionFailed();
            return;
        case kHeartbeat: {
            CPacketPacker packer(CMD_GET_MOBILE_HEARTBEAT, ACK_RESPONSE, 0);
            SendRequest(packer, false);
            return;
        }
        case kPacket:
            OnPacket(static_cast<uint32_t>(msg->param1), static_cast<uint32_t>(msg->param2),
                     packet.get());
            return;
        case kDeviceName: {
            const std::vector<uint8_t> name = CInitNegotiator::DeviceNameElement();
            CPacketPacker packer(CMD_GET_MOBILE_DEV_NAME, ACK_SUCCESS, 0);
            packer.AddBuf(name.data(), static_cast<uint32_t>(name.size()), 0);
            SendRequest(packer, false);
            return;
        }
        case kHeartbeatLost:
            Notify(QWF_NOTIFY_HEARTBEAT_LOST, nullptr);
            return;
        case CAckTimeout::kTimeout:
            if (msg->param1 == awaited_ && msg->param2 == ackNumber_ && awaited_ != CMD_MAX) {
                OnAck(awaited_, ACK_MAX, nullptr);
            }
            return;
        case CAckTimeout::kWarning:
            if (msg->param1 == awaited_ && msg->param2 == ackNumber_ && awaited_ != CMD_MAX) {
                OnWarning();
            }
            return;
        default:
            RunStep(msg->id);
            return;
    }
}

void CZubWiFi::MakeConnection() {
    ConnectRequest request;
    {
        std::lock_guard<std::mutex> lock(seqLock_);
        if (socket_ >= 0 || !connect_) {
            platform::Log::line("already connected\r");
            return;
        }
        request = *connect_;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(request.port);
    const bool addressOk = inet_pton(AF_INET, request.address, &to.sin_addr) == 1;
    if (!addressOk) {
        platform::Log::format("camera address \"%s\" is not an IPv4 address", request.address);
    }
    int fd = -1;
    for (int attempt = 0; addressOk && attempt < timing_.connectAttempts; ++attempt) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            platform::Log::line("create socket fail\r");
            break;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        bool connected = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        if (!connected && errno == EINPROGRESS) {
            pollfd pfd{fd, POLLOUT, 0};
            if (poll(&pfd, 1, static_cast<int>(timing_.connectWaitMs)) == 1) {
                // Writable is not enough: a refused connect is writable too.
                int error = 0;
                socklen_t length = sizeof error;
                connected =
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
        }
        if (connected) {
            break;
        }
        close(fd);
        fd = -1;
        if (attempt + 1 == timing_.connectAttempts) {
            platform::Log::line("cannot connect\r");
        }
    }
    if (fd < 0) {
        Notify(QWF_NOTIFY_CONNECT_FAILED, nullptr);
        SetSequence(SeqIdle);
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setTimeout(fd, SO_SNDTIMEO, timing_.socketTimeoutMs);
    setTimeout(fd, SO_RCVTIMEO, timing_.socketTimeoutMs);
    const int bufferBytes = 1200;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    const linger lingerOff{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &lingerOff, sizeof lingerOff);
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    socket_ = fd;
    std::lock_guard<std::mutex> lock(rxLock_);
    if (receiver_) {
        platform::Log::line("delete m_pPacketRX\r");
        receiver_.reset();
    }
    platform::Log::line("restart m_pPacketRX\r");
    receiver_ = std::make_unique<CPacketRX>(this, fd, timing_);
    receiver_->Start();
}

void CZubWiFi::CloseConnection() {
    std::unique_ptr<CPacketRX> receiver;
    {
        std::lock_guard<std::mutex> lock(rxLock_);
        receiver = std::move(receiver_);
    }
    // Stop first (so the receiver reports nothing more), wake its blocking read by shutting the
    // socket down, join it, and only then free the descriptor it was reading.
    if (receiver) {
        receiver->Stop();
    }
    if (socket_ >= 0) {
        shutdown(socket_, SHUT_RDWR);
    }
    receiver.reset();
    if (socket_ >= 0) {
        close(socket_);
        socket_ = -1;
    }
}

void CZubWiFi::Reconnect() {
    if (socket_ < 0) {
        return;
    }
    platform::Log::line("reconnect\r");
    CloseConnection();
    reconnecting_ = true;
    awaited_ = CMD_MAX;
    SetSequence(SeqNegotiating);
    if (!PostMsg(kConnect)) {
        platform::Log::line("reconnect failed\r");
        Notify(QWF_NOTIFY_CONNECT_FAILED, nullptr);
        SetSequence(SeqIdle);
    }
}

void CZubWiFi::ConnectionFailed() {
    Pending pending;
    bool disconnecting = false;
    {
        std::lock_guard<std::mutex> lock(seqLock_);
        pending = TakePendingLocked();
        // A link lost while it is being dropped is dropped: it is never rebuilt.
        disconnecting = sequence_ == SeqDisconnect;
        // The state changes with the taking, so that no request slips in before the rebuild.
        sequence_ = socket_ >= 0 && !disconnecting ? SeqNegotiating : SeqIdle;
        awaited_ = CMD_MAX;
    }
    if (disconnecting) {
        CloseConnection();
    }
    Answer(std::move(pending), WIFI_RESULT_TIMEOUT);
    Reconnect();
}

void CZubWiFi::AnswerPending(int result) {
    Pending pending;
    {
        std::lock_guard<std::mutex> lock(seqLock_);
        pending = TakePendingLocked();
        if (pending.general || pending.status || pending.params || pending.profile ||
            pending.version) {
            awaited_ = CMD_MAX;
            if (sequence_ != SeqNegotiating) {
                sequence_ = SeqIdle;
            }
        }
    }
    Answer(std::move(pending), result);
}

void CZubWiFi::NegotiationEnded(int answer) {
    ConnectRequest request;
    {
        std::lock_guard<std::mutex> lock(seqLock_);
        if (connect_) {
            request = *connect_;
        }
    }
    if (answer < 0) {
        negotiator_.reset();
        if (!reconnecting_) {
            // The connection of a failed connect is dead weight: the camera keeps nothing of it.
            CloseConnection();
        }
        const bool wasReconnecting = reconnecting_;
        reconnecting_ = false;
        SetSequence(SeqIdle);
        if (wasReconnecting) {
            Notify(QWF_NOTIFY_CONNECT_FAILED, nullptr);
        } else if (request.callback != nullptr) {
            request.callback(-1, nullptr, request.user);
        }
        return;
    }
    settings_ = negotiator_->GetWiFiInfo();
    cameraStatus_ = negotiator_->GetDscStatus();
    firmware_ = negotiator_->GetVersion();
    {
        std::lock_guard<std::mutex> lock(seqLock_);
        key_ = negotiator_->GetDscKey();
        keyReceived_ = true;
    }
    negotiator_.reset();
    if (!reconnecting_) {
        uint64_t params[PARAM_COUNT];
        convDscParams(settings_, params);
        SetSequence(SeqIdle);
        if (request.callback != nullptr) {
            request.callback(WIFI_RESULT_SUCCESS, params, request.user);
        }
        return;
    }
    SetSequence(SeqOP_Init);
    reconnecting_ = false;
    const std::vector<uint8_t> status = CInitNegotiator::AppStatusElement(2, 1);
    CPacketPacker packer(CMD_SEND_APP_STATUS, SYN_REQUEST, 0);
    packer.AddBuf(status.data(), static_cast<uint32_t>(status.size()), 0);
    const _CameraStatus_t record = MakeStatus();
    SendRequest(packer, true);
    Notify(QWF_NOTIFY_RECONNECTED, &record);
}

void CZubWiFi::StartWatchdog(uint32_t command) {
    if (command == awaited_) {
        return;
    }
    awaited_ = command;
    ackNumber_ = watchdog_->NextNumber();
    watchdog_->Start(command, ackNumber_);
}

bool CZubWiFi::SendRequest(const CPacketPacker& packer, bool watched) {
    if (watched) {
        StartWatchdog(packer.command());
    }
    const int error = CPacketSender::Send(socket_, packer);
    if (error == 0) {
        return true;
    }
    platform::Log::format("SOCK_ERR(%d) %s:%d\r\n", error, "sendBuffer", __LINE__);
    if (socket_ >= 0) {
        ConnectionFailed();
    }
    return false;
}

void CZubWiFi::RunStep(int64_t id) {
    GeneralRequest general;
    bool haveGeneral = false;
    {
        std::lock_guard<std::mutex> lock(seqLock_);
        if (general_) {
            general = *general_;
            haveGeneral = true;
        }
        const bool typed = (id == kStepGetParams && params_) || (id == kStepGetStatus && status_) ||
                           (id == kStepGetProfile && profile_) ||
                           (id == kStepGetVersion && version_);
        const bool generalStep = id == kStepDisconnect || id == kStepSetMode ||
                                 id == kStepStillCapture || id == kStepStartRec ||
                                 id == kStepStopRec || id == kStepSetParam ||
                                 id == kStepSetProfile || id == kStepDeleteFiles;
        // A step whose request was already answered (a lost connection) has nothing to send.
        if (!typed && !(generalStep && haveGeneral)) {
            return;
        }
    }
    switch (id) {
        case kStepDisconnect: {
            const std::vector<uint8_t> e = CInitNegotiator::AppStatusElement(2048, 2);
            CPacketPacker packer(CMD_SEND_APP_STATUS, SYN_REQUEST, 0);
            packer.AddBuf(e.data(), static_cast<uint32_t>(e.size()), 0);
            SendRequest(packer, true);
            return;
        }
        case kStepSetMode: {
            requestedMode_ = static_cast<int>(general.arg1);
            const std::vector<uint8_t> e = CInitNegotiator::AppStatusElement(
                static_cast<uint32_t>(ModeCode(requestedMode_)), 3);
            CPacketPacker packer(CMD_SEND_APP_STATUS, SYN_REQUEST, 0);
            packer.AddBuf(e.data(), static_cast<uint32_t>(e.size()), 0);
            SendRequest(packer, true);
            return;
        }
        case kStepStillCapture:
        case kStepStartRec:
        case kStepStopRec: {
            const uint32_t command = id == kStepStillCapture ? CMD_CAPTURE : CMD_MOVIE_RECORD;
            const std::vector<uint8_t> e = twoWords(id == kStepStopRec ? 3 : 2, 0);
            CPacketPacker packer(command, SYN_REQUEST, 0);
            packer.AddBuf(e.data(), static_cast<uint32_t>(e.size()), 0);
            SendRequest(packer, true);
            return;
        }
        case kStepSetParam: {
            const std::optional<DscParamElement> e =
                encodeDscParam(static_cast<int64_t>(general.arg1), general.arg2);
            if (!e) {
                platform::Log::format("SetParameter: type %lld value %llu refused",
                                      static_cast<long long>(general.arg1),
                                      static_cast<unsigned long long>(general.arg2));
                // Refused here: nothing is awaited, so the session is free again at once.
                FinishRequest(-1);
                return;
            }
            CPacketPacker packer(CMD_SET_DSC_PARM, SYN_REQUEST, e->type);
            packer.AddBuf(e->bytes.data(), static_cast<uint32_t>(e->bytes.size()), e->type);
            SendRequest(packer, true);
            return;
        }
        case kStepGetParams:
        case kStepGetStatus:
        case kStepGetVersion: {
            const uint32_t command = id == kStepGetParams   ? CMD_GET_DSC_PARM
                                     : id == kStepGetStatus ? CMD_GET_DSC_STATUS
                                                            : CMD_GET_UPDATE_FW_INFOR;
            CPacketPacker packer(command, SYN_REQUEST, 0);
            SendRequest(packer, true);
            return;
        }
        case kStepSetProfile: {
            _private_profile_t_ p;
            wire::getText(reinterpret_cast<const uint8_t*>(general.profile.ssid),
                          sizeof general.profile.ssid, p.ssid, sizeof p.ssid);
            wire::getText(reinterpret_cast<const uint8_t*>(general.profile.password),
                          sizeof general.profile.password, p.pwd, sizeof p.pwd);
            p.pwsv = powerSaveSeconds(general.profile.powerSave);
            p.cmdType = 2;
            const std::vector<uint8_t> e = p.Encode();
            CPacketPacker packer(CMD_SET_PRIVATE_PROFILE, SYN_REQUEST, 0);
            packer.AddBuf(e.data(), static_cast<uint32_t>(e.size()), 0);
            SendRequest(packer, true);
            return;
        }
        case kStepGetProfile: {
            _private_profile_t_ p;
            p.cmdType = 1;
            const std::vector<uint8_t> e = p.Encode();
            CPacketPacker packer(CMD_GET_PRIVATE_PROFILE, SYN_REQUEST, 0);
            packer.AddBuf(e.data(), static_cast<uint32_t>(e.size()), 0);
            SendRequest(packer, true);
            return;
        }
        case kStepDeleteFiles: {
            std::vector<uint8_t> e(216, 0);
            size_t i = 0;
            for (; i < general.indexes.size(); ++i) {
                wire::put32(e.data() + 4 * i, static_cast<uint32_t>(general.indexes[i]));
            }
            wire::put32(e.data() + 4 * i, 0xFFFFFFFFu);
            CPacketPacker packer(CMD_DEL_FILE, SYN_REQUEST, 1);
            packer.AddBuf(e.data(), static_cast<uint32_t>(e.size()), 0);
            SendRequest(packer, true);
            return;
        }
        default:
            return;
    }
}

CZubWiFi::Pending CZubWiFi::TakePendingLocked() {
    Pending p;
    if (general_) {
        p.general = std::move(general_);
    } else if (status_) {
        p.status = std::move(status_);
    } else if (params_) {
        p.params = std::move(params_);
    } else if (profile_) {
        p.profile = std::move(profile_);
    } else if (version_) {
        p.version = std::move(version_);
    }
    return p;
}

// Records go only with a success; a failed answer's record would be stale.
void CZubWiFi::Answer(Pending pending, int result) {
    if (pending.general) {
        if (pending.general->callback != nullptr) {
            pending.general->callback(result, pending.general->user);
        }
    } else if (pending.status) {
        const _CameraStatus_t record = MakeStatus();
        if (pending.status->callback != nullptr) {
            pending.status->callback(result, result != WIFI_RESULT_SUCCESS ? nullptr : &record,
                                     pending.status->user);
        }
    } else if (pending.params) {
        uint64_t params[PARAM_COUNT];
        convDscParams(settings_, params);
        if (pending.params->callback != nullptr) {
            pending.params->callback(result, result != WIFI_RESULT_SUCCESS ? nullptr : params,
                                     pending.params->user);
        }
    } else if (pending.profile) {
        if (pending.profile->callback != nullptr) {
            pending.profile->callback(result,
                                      result != WIFI_RESULT_SUCCESS ? nullptr : &cameraProfile_,
                                      pending.profile->user);
        }
    } else if (pending.version) {
        if (pending.version->callback != nullptr) {
            pending.version->callback(result,
                                      result != WIFI_RESULT_SUCCESS ? nullptr : firmware_.version,
                                      pending.version->user);
        }
    }
}

void CZubWiFi::FinishRequest(int result) {
    Pending pending;
    {
        std::lock_guard<std::mutex> lock(seqLock_);
        pending = TakePendingLocked();
        awaited_ = CMD_MAX;
        sequence_ = SeqIdle;
    }
    Answer(std::move(pending), result);
}

void CZubWiFi::OnWarning() {
    // The version request gets no warning.
    enum { kNone, kGeneral, kStatus, kParams, kProfile } which = kNone;
    QWF_CommonCallback common = nullptr;
    QWF_StatusCallback status = nullptr;
    QWF_ParamsCallback params = nullptr;
    QWF_ProfileCallback profile = nullptr;
    uint64_t user = 0;
    {
        std::lock_guard<std::mutex> lock(seqLock_);
        if (general_) {
            which = kGeneral;
            common = general_->callback;
            user = general_->user;
        } else if (status_) {
            which = kStatus;
            status = status_->callback;
            user = status_->user;
        } else if (params_) {
            which = kParams;
            params = params_->callback;
            user = params_->user;
        } else if (profile_) {
            which = kProfile;
            profile = profile_->callback;
            user = profile_->user;
        }
    }
    switch (which) {
        case kGeneral:
            if (common != nullptr) {
                common(WIFI_RESULT_STILL_WAITING, user);
            }
            break;
        case kStatus:
            if (status != nullptr) {
                status(WIFI_RESULT_STILL_WAITING, nullptr, user);
            }
            break;
        case kParams:
            if (params != nullptr) {
                params(WIFI_RESULT_STILL_WAITING, nullptr, user);
            }
            break;
        case kProfile:
            if (profile != nullptr) {
                profile(WIFI_RESULT_STILL_WAITING, nullptr, user);
            }
            break;
        case kNone:
            break;
    }
}

void CZubWiFi::OnPacket(uint32_t command, uint32_t code, const std::vector<uint8_t>* packet) {
    if (code == SYN_NOTIFY) {
        OnNotify(command, packet);
    } else {
        OnAck(command, code, packet);
    }
}

void CZubWiFi::OnAck(uint32_t command, uint32_t code, const std::vector<uint8_t>* packet) {
    if (command != awaited_) {
        return;
    }
    int result = resultOfCode(code);
    const uint8_t* bytes = packet != nullptr ? packet->data() : nullptr;
    const size_t size = packet != nullptr ? packet->size() : 0;
    if (result == WIFI_RESULT_SUCCESS) {
        // An answer that claims success but cannot be read is a failure, not a success.
        switch (command) {
            case CMD_GET_DSC_STATUS: {
                _dsc_status_t_ s;
                if (CDscStatParser::GetStatus(bytes, size, &s)) {
                    cameraStatus_ = s;
                } else {
                    result = WIFI_RESULT_FAIL;
                }
                break;
            }
            case CMD_GET_DSC_PARM: {
                wifi_info info;
                if (CWiFiInfoParser::GetInfo(bytes, size, &info)) {
                    settings_ = info;
                } else {
                    result = WIFI_RESULT_FAIL;
                }
                break;
            }
            case CMD_LIVE_STREAM: {
                live_status_t live;
                CLiveStatusParser::GetLiveStat(bytes, size, &live);
                break;
            }
            case CMD_GET_PRIVATE_PROFILE: {
                _private_profile_t_ p;
                if (CPrivateProfileParser::GetPrivateProfile(bytes, size, &p)) {
                    cameraProfile_ = _PrivateProfile_t{};
                    wire::getText(reinterpret_cast<const uint8_t*>(p.ssid), sizeof p.ssid,
                                  cameraProfile_.ssid, sizeof cameraProfile_.ssid);
                    wire::getText(reinterpret_cast<const uint8_t*>(p.pwd), sizeof p.pwd,
                                  cameraProfile_.password, sizeof cameraProfile_.password);
                    cameraProfile_.powerSave = powerSaveIndex(p.pwsv);
                } else {
                    result = WIFI_RESULT_FAIL;
                }
                break;
            }
            case CMD_GET_UPDATE_FW_INFOR: {
                _update_fw_infor_t_ f;
                if (CFWVersionParser::GetFWVersion(bytes, size, &f)) {
                    firmware_ = f;
                } else {
                    result = WIFI_RESULT_FAIL;
                }
                break;
            }
            default:
                break;
        }
    }
    if (command == CMD_SEND_APP_STATUS && result != WIFI_RESULT_SUCCESS &&
        result != WIFI_RESULT_BUSY && CurrentSequence() == SeqDisconnect) {
        // Failed or timed out, the link is dropped all the same: the user asked for it.
        CloseConnection();
    }
    if (command == CMD_SEND_APP_STATUS && result == WIFI_RESULT_SUCCESS) {
        switch (CurrentSequence()) {
            case SeqOP_Init: {
                const int modeCode = ModeCode(requestedMode_);
                if (modeCode < 0) {
                    FinishRequest(result);
                    return;
                }
                SetSequence(SeqOP_Correnpond);
                const std::vector<uint8_t> e =
                    CInitNegotiator::AppStatusElement(static_cast<uint32_t>(modeCode), 3);
                CPacketPacker packer(CMD_SEND_APP_STATUS, SYN_REQUEST, 0);
                packer.AddBuf(e.data(), static_cast<uint32_t>(e.size()), 0);
                SendRequest(packer, true);
                return;
            }
            case SeqOP_Correnpond: {
                SetSequence(SeqReqLiveStream);
                CPacketPacker packer(CMD_LIVE_STREAM, SYN_REQUEST, 0);
                SendRequest(packer, true);
                return;
            }
            case SeqReqLiveStream:
                FinishRequest(result);
                return;
            case SeqDisconnect:
                CloseConnection();
                break;
            case SeqSetStillMode:
            case SeqSetMovieMode: {
                CPacketPacker packer(CMD_LIVE_STREAM, SYN_REQUEST, 0);
                SendRequest(packer, true);
                return;
            }
            default:
                break;
        }
    }
    FinishRequest(result);
}

void CZubWiFi::OnNotify(uint32_t command, const std::vector<uint8_t>* packet) {
    const uint8_t* bytes = packet != nullptr ? packet->data() : nullptr;
    const size_t size = packet != nullptr ? packet->size() : 0;
    uint32_t argument = 0;
    int code = QWF_NOTIFY_OTHER;
    bool report = false;
    bool withStatus = false;
    switch (command) {
        case CMD_NOTIFY_DSC_PARA_CHANGE: {
            _notify_t_ n;
            wifi_info scratch;
            if (CNotifyDscParaChgParser::GetDscNotify(bytes, size, &n, &scratch)) {
                CNotifyDscParaChgParser::Dump(n, scratch);
            }
            argument = n.para;
            break;
        }
        case CMD_NOTIFY_DSC_STATUS: {
            _notify_t_ n;
            if (CNotifyDscStatParser::GetDscNotify(bytes, size, &n, &cameraStatus_)) {
                code = statusNotifyCode(n.para);
                report = true;
                withStatus = true;
            } else {
                platform::Log::line("status notification could not be read");
            }
            argument = n.para;
            break;
        }
        case CMD_NOTIFY_DSC_SYSTEM_MSG: {
            _notify_t_ n;
            if (CNotifyDscSysMsgParser::GetDscNotify(bytes, size, &n)) {
                code = systemNotifyCode(n.msg);
                report = true;
                if (code == QWF_NOTIFY_CAMERA_LEAVING) {
                    // Nothing will answer what is in flight: it fails now, before the leave.
                    AnswerPending(WIFI_RESULT_TIMEOUT);
                }
            } else {
                platform::Log::line("system notification could not be read");
            }
            argument = n.msg;
            break;
        }
        default:
            break;
    }
    CPacketPacker answer(command, ACK_RESPONSE, argument);
    SendRequest(answer, false);
    if (report) {
        const _CameraStatus_t record = MakeStatus();
        Notify(code, withStatus ? &record : nullptr);
    }
}
