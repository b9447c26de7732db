/*
 * Runs one camera session as a state machine on its own thread. A request operation parks its
 * request in a slot and moves sequence_ off idle under seqLock_, then posts a step message; the
 * session thread sends the packet and notes the command it awaits. The answer, a timeout or a lost
 * link empties the slot, changes the sequence and calls the callback, with the lock released. A
 * lost link is rebuilt by negotiating again, after which the last requested mode and the live
 * stream are asked for anew. Only one request can be in flight, because Submit accepts one only
 * when idle.
 */
#include "camera/protocol/CZubWiFi.h"

#include <cstring>

#include "camera/protocol/CRequestPacket.h"
#include "camera/protocol/DscParamCodec.h"
#include "platform/Log.h"

namespace {

// Ids of the session's queue. The step messages carry no data: RunStep finds the request in its
// slot. CAckTimeout's ids arrive in the same queue and must differ from these.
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

}  // namespace

// The session thread is not started here. Until Start is called PostMsg refuses, and a request
// that needs the thread fails with it.
CZubWiFi::CZubWiFi(QWF_NotifyCallback notify, uint64_t user, const CProtocolTiming& timing)
    : CThread("ZubWiFi"),
      notify_(notify),
      notifyUser_(user),
      timing_(timing),
      socket_(this, timing),
      watchdog_(std::make_unique<CAckTimeout>(this, timing)) {}

CZubWiFi::~CZubWiFi() {
    // Comes first, while DiscardMsg is still this class's own, so that queued packet buffers are
    // freed. After the join no session code runs, and the callbacks below run on the destroying
    // thread.
    Terminate();
    // Every request still in flight gets its one answer before the session goes away.
    AnswerPending(WIFI_RESULT_TIMEOUT);
    socket_.Close();
    negotiator_.reset();
    watchdog_.reset();
    std::lock_guard<std::mutex> lock(seqLock_);
    connect_.reset();
}

const char* CZubWiFi::GetSeqName(int sequence) {
    // Indexed by the sequence's number, so the order must follow the Sequence values: 2 gives
    // "Idle". A number outside 0 to 20 gives "Unknown".
    static const char* const kNames[] = {
        "WaitConnect",   "Negotiating",  "Idle",       "SetStillMode",  "SetMovieMode",
        "SetReviewMode", "StillCapture", "StartRec",   "StopRec",       "SetParam",
        "GetParams",     "GetStatus",    "SetProfile", "Unknown",       "GetProfile",
        "DeleteFiles",   "GetFWVersion", "OP_Init",    "OP_Correnpond", "ReqLiveStream",
        "Disconnect"};
    return sequence >= 0 && sequence <= 20 ? kNames[sequence] : "Unknown";
}

// The status word sent for a mode: 0 gives 16, 1 gives 8. The -1 for other modes is what SetMode
// refuses on and what tells OnAck that there is no mode to restore.
int CZubWiFi::ModeCode(int mode) {
    static const int kCodes[] = {16, 8, 1280, 1536, 9216, 17408};
    return mode >= 0 && mode <= 5 ? kCodes[mode] : -1;
}

// A snapshot: another thread may change the sequence as soon as the lock is released. A decision
// that must hold is taken under seqLock_ instead, as in Submit.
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
    // Kept for comparing addresses only. Once the step is posted, the session thread may answer
    // and free the request at any moment.
    Request* taken = request.get();
    {
        std::lock_guard<std::mutex> lock(seqLock_);
        // The idle test and the claim happen in one hold of the lock, so two callers cannot both
        // find the session idle.
        if (sequence_ != SeqIdle) {
            taken = nullptr;
        } else if (slot) {
            return -1;
        } else {
            slot = std::move(request);
            sequence_ = sequence;
        }
    }
    // The refusal runs after the lock is released: the callback may call back into the session,
    // and seqLock_ is not recursive. This is the only -1 from Submit that also reaches the
    // callback.
    if (taken == nullptr) {
        refuse();
        return -1;
    }
    // Fails when the thread is not started or its queue is full. The claim is then undone and the
    // caller learns of it from the return value alone.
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
        // Nothing in the session returns to SeqWaitConnect, so one object takes one connect; a
        // later call hears WIFI_RESULT_NOT_IDLE.
        if (sequence_ != SeqWaitConnect) {
            refuse = true;
        } else if (connect_) {
            return -1;
        } else {
            auto request = std::make_unique<ConnectRequest>();
            request->port = port;
            if (address != nullptr) {
                // A longer address is cut, leaving the last byte for the terminator.
                std::strncpy(request->address, address, sizeof request->address - 1);
            }
            request->callback = callback;
            request->user = user;
            // Stays here after the connect has been answered: MakeConnection takes the address and
            // port from it again when a lost link is rebuilt.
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

// The closure holds copies of the callback and user value, so it stays usable after the request
// itself has been moved away.
template <class Callback>
auto refuseCommon(Callback callback, uint64_t user) {
    return [callback, user] {
        if (callback != nullptr) {
            callback(WIFI_RESULT_NOT_IDLE, user);
        }
    };
}

// The same for callbacks that also take a record, which is null in a refusal.
template <class Callback>
auto refuseTyped(Callback callback, uint64_t user) {
    return [callback, user] {
        if (callback != nullptr) {
            callback(WIFI_RESULT_NOT_IDLE, nullptr, user);
        }
    };
}

}  // namespace

std::unique_ptr<CZubWiFi::GeneralRequest> CZubWiFi::NewGeneral(QWF_CommonCallback callback,
                                                               uint64_t user) {
    auto request = std::make_unique<GeneralRequest>();
    request->callback = callback;
    request->user = user;
    return request;
}

int CZubWiFi::SubmitGeneral(std::unique_ptr<GeneralRequest> request, Sequence sequence,
                            int64_t step) {
    // Built before the move, because request is empty afterwards. All general requests share the
    // one slot general_, and the step id tells them apart.
    auto refuse = refuseCommon(request->callback, request->user);
    return Submit(general_, std::move(request), sequence, step, refuse);
}

template <class Callback>
int CZubWiFi::SubmitTyped(std::unique_ptr<TypedRequest<Callback>>& slot, Callback callback,
                          uint64_t user, Sequence sequence, int64_t step) {
    // Each record type has its own slot, so the answer can be given through a callback of the
    // right type. The step id and slot must belong together, as RunStep checks the pair.
    auto request = std::make_unique<TypedRequest<Callback>>();
    request->callback = callback;
    request->user = user;
    return Submit(slot, std::move(request), sequence, step, refuseTyped(callback, user));
}

// True means the callback has been called with WIFI_RESULT_NOT_IDLE. False means idle: the caller
// then refuses its bad argument with a log line and -1, without a callback.
bool CZubWiFi::RefuseUnlessIdle(QWF_CommonCallback callback, uint64_t user) {
    if (CurrentSequence() == SeqIdle) {
        return false;
    }
    refuseCommon(callback, user)();
    return true;
}

// Accepted only when idle, like the other requests. The socket is closed later, in OnAck, when the
// camera's answer or the timeout arrives.
int CZubWiFi::Disconnect(QWF_CommonCallback callback, uint64_t user) {
    return SubmitGeneral(NewGeneral(callback, user), SeqDisconnect, kStepDisconnect);
}

int CZubWiFi::SetMode(int mode, QWF_CommonCallback callback, uint64_t user) {
    if (ModeCode(mode) < 0) {
        // Not idle is answered first, as for every request.
        if (!RefuseUnlessIdle(callback, user)) {
            platform::Log::format("SetMode: mode %d refused", mode);
        }
        return -1;
    }
    auto request = NewGeneral(callback, user);
    request->arg1 = static_cast<uint64_t>(mode);
    // The sequence decides what follows the camera's answer: still and movie modes go on to ask
    // for the live stream, while review ends at once. Mode 2, for example, sends 1280 as a review
    // mode.
    const Sequence sequence =
        mode == 1 ? SeqSetStillMode : (mode == 0 ? SeqSetMovieMode : SeqSetReviewMode);
    return SubmitGeneral(std::move(request), sequence, kStepSetMode);
}

int CZubWiFi::StillCapture(QWF_CommonCallback callback, uint64_t user) {
    return SubmitGeneral(NewGeneral(callback, user), SeqStillCapture, kStepStillCapture);
}

int CZubWiFi::StartRec(QWF_CommonCallback callback, uint64_t user) {
    return SubmitGeneral(NewGeneral(callback, user), SeqStartRec, kStepStartRec);
}

int CZubWiFi::StopRec(QWF_CommonCallback callback, uint64_t user) {
    return SubmitGeneral(NewGeneral(callback, user), SeqStopRec, kStepStopRec);
}

int CZubWiFi::SetParameter(int type, uint64_t value, QWF_CommonCallback callback, uint64_t user) {
    auto request = NewGeneral(callback, user);
    // Widened through int64_t to keep the sign: type -1 becomes all ones and RunStep casts it back
    // to -1. Type and value are checked only there, so a bad one returns 0 here and reaches the
    // callback as -1.
    request->arg1 = static_cast<uint64_t>(static_cast<int64_t>(type));
    request->arg2 = value;
    return SubmitGeneral(std::move(request), SeqSetParam, kStepSetParam);
}

int CZubWiFi::DeleteFiles(const int32_t* indexes, int count, QWF_CommonCallback callback,
                          uint64_t user) {
    if (count < 0 || count > kMaxDeleteIndexes || (count > 0 && indexes == nullptr)) {
        if (!RefuseUnlessIdle(callback, user)) {
            platform::Log::format("DeleteFiles: %d indexes refused (at most %d)", count,
                                  kMaxDeleteIndexes);
        }
        return -1;
    }
    auto request = NewGeneral(callback, user);
    // Copied, so the caller may free its array on return. A count of 0 is accepted even with a
    // null pointer and gives an empty list.
    request->indexes.assign(indexes, indexes + count);
    return SubmitGeneral(std::move(request), SeqDeleteFiles, kStepDeleteFiles);
}

int CZubWiFi::SetProfile(const _PrivateProfile_t* profile, QWF_CommonCallback callback,
                         uint64_t user) {
    auto request = NewGeneral(callback, user);
    // The profile is copied too; a null one leaves the request's own initial profile to be sent.
    if (profile != nullptr) {
        request->profile = *profile;
    }
    return SubmitGeneral(std::move(request), SeqSetProfile, kStepSetProfile);
}

int CZubWiFi::GetParameters(QWF_ParamsCallback callback, uint64_t user) {
    return SubmitTyped(params_, callback, user, SeqGetParams, kStepGetParams);
}

int CZubWiFi::GetStatus(QWF_StatusCallback callback, uint64_t user) {
    return SubmitTyped(status_, callback, user, SeqGetStatus, kStepGetStatus);
}

int CZubWiFi::GetProfile(QWF_ProfileCallback callback, uint64_t user) {
    return SubmitTyped(profile_, callback, user, SeqGetProfile, kStepGetProfile);
}

int CZubWiFi::GetVersion(QWF_VersionCallback callback, uint64_t user) {
    return SubmitTyped(version_, callback, user, SeqGetFWVersion, kStepGetVersion);
}

// out must have room for 17 bytes. The key exists from the first successful negotiation on and is
// kept when the link is lost; the lock is needed because a rebuilt link replaces it on the session
// thread.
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

// The callback runs on the caller's thread before this returns, and without a key it is not
// called. The sequence is not consulted, so this works while a request is in flight. The text is a
// local buffer, good only during the callback.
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
    socket_.StartHBTimer();
}

void CZubWiFi::StopHBTimer() {
    socket_.StopHBTimer();
}

// ---- session thread ----

void CZubWiFi::DiscardMsg(const CMsg* msg) {
    // A kPacket message owns the heap vector its third word points to. A dropped message comes
    // here instead of DispatchMsg, so the buffer is freed exactly once.
    if (msg->id == kPacket) {
        delete reinterpret_cast<std::vector<uint8_t>*>(msg->param3);
    }
}

// status points to a local record of the calling method and is good only during the callback.
void CZubWiFi::Notify(int code, const _CameraStatus_t* status) {
    if (notify_ != nullptr) {
        notify_(0, code, status, notifyUser_);
    }
}

void CZubWiFi::DispatchMsg(const CMsg* msg) {
    // A packet buffer belongs to this message and is freed whatever happens to it.
    std::unique_ptr<std::vector<uint8_t>> packet(
        msg->id == kPacket ? reinterpret_cast<std::vector<uint8_t>*>(msg->param3) : nullptr);

    // During a negotiation the negotiator gets everything but the connection events, packets and
    // timeouts included. HookMsg returns 0 to go on, a negative number for failure and a positive
    // one for success. The packet is freed when this method returns, so the negotiator must not
    // keep its pointer.
    if (CurrentSequence() == SeqNegotiating) {
        switch (msg->id) {
            case kConnect:
                MakeConnection();
                return;
            case kReceiverStarted:
                // Destroyed before the new one is built, since both work with the same watchdog; a
                // plain assignment would have the two alive together.
                negotiator_.reset();
                negotiator_ =
                    std::make_unique<CInitNegotiator>(this, watchdog_.get(), socket_.Descriptor());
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
                // Between the post of kConnect and kReceiverStarted there may be no negotiator,
                // and messages left over from an old link are then dropped.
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
        case kHeartbeat:
            // Not watched: answers to the camera's own messages are not acknowledged requests, and
            // watching one would replace awaited_ while a real request is in flight.
            SendRequest(CRequestPacket::HeartbeatAnswer(), false);
            return;
        case kPacket:
            OnPacket(static_cast<uint32_t>(msg->param1), static_cast<uint32_t>(msg->param2),
                     packet.get());
            return;
        case kDeviceName:
            SendRequest(CRequestPacket::DeviceNameAnswer(), false);
            return;
        case kHeartbeatLost:
            Notify(QWF_NOTIFY_HEARTBEAT_LOST, nullptr);
            return;
        case CAckTimeout::kTimeout:
            // The number tells apart two waits for the same command: if the first had 7 and the
            // current one has 8, a late timeout with 7 is ignored. A valid one enters OnAck like
            // an answer without a packet.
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
        if (socket_.IsOpen() || !connect_) {
            platform::Log::line("already connected\r");
            return;
        }
        // Copied so that the lock is not held while the socket connects. After a successful open
        // the sequence stays SeqNegotiating until kReceiverStarted brings in the negotiator.
        request = *connect_;
    }
    if (!socket_.Open(request.address, request.port)) {
        Notify(QWF_NOTIFY_CONNECT_FAILED, nullptr);
        SetSequence(SeqIdle);
    }
}

void CZubWiFi::Reconnect() {
    // A closed socket means the link was dropped on purpose or is already being rebuilt, so there
    // is nothing to do.
    if (!socket_.IsOpen()) {
        return;
    }
    platform::Log::line("reconnect\r");
    // Must be closed before kConnect is handled, because MakeConnection does nothing while the
    // socket is open.
    socket_.Close();
    reconnecting_ = true;
    awaited_ = CMD_MAX;
    // DispatchMsg acts on kConnect only in this sequence; in any other the rebuild would stop
    // here.
    SetSequence(SeqNegotiating);
    if (!PostMsg(kConnect)) {
        platform::Log::line("reconnect failed\r");
        Notify(QWF_NOTIFY_CONNECT_FAILED, nullptr);
        SetSequence(SeqIdle);
    }
}

// Reached from the receiver's failure message and from a failed send. The request in flight is
// answered as timed out and is not sent again after the rebuild.
void CZubWiFi::ConnectionFailed() {
    Pending pending;
    bool disconnecting = false;
    {
        std::lock_guard<std::mutex> lock(seqLock_);
        pending = TakePendingLocked();
        // A link lost while it is being dropped is dropped: it is never rebuilt.
        disconnecting = sequence_ == SeqDisconnect;
        // The state changes with the taking, so that no request slips in before the rebuild.
        sequence_ = socket_.IsOpen() && !disconnecting ? SeqNegotiating : SeqIdle;
        awaited_ = CMD_MAX;
    }
    if (disconnecting) {
        // Closing it makes the Reconnect below return at once.
        socket_.Close();
    }
    Answer(std::move(pending), WIFI_RESULT_TIMEOUT);
    Reconnect();
}

void CZubWiFi::AnswerPending(int result) {
    Pending pending;
    {
        std::lock_guard<std::mutex> lock(seqLock_);
        pending = TakePendingLocked();
        // With no request taken, the sequence and awaited command stay as they are, so the
        // restoring steps after a rebuilt link, which have no slot, are not cut short.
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
            socket_.Close();
        }
        // Remembered because the flag is cleared before the outcome is told. A failed rebuild goes
        // to the notification callback, as the connect callback has already had its answer.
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
    // The records and the key are taken over from the negotiator, so both must be read before it
    // is destroyed below.
    records_.Adopt(*negotiator_);
    {
        std::lock_guard<std::mutex> lock(seqLock_);
        key_ = negotiator_->GetDscKey();
        keyReceived_ = true;
    }
    negotiator_.reset();
    if (!reconnecting_) {
        uint64_t params[PARAM_COUNT];
        records_.MakeParams(params);
        // Idle before the callback, so that the callback can already submit a request. The
        // parameters it gets are a local array and must be copied to be kept.
        SetSequence(SeqIdle);
        if (request.callback != nullptr) {
            request.callback(WIFI_RESULT_SUCCESS, params, request.user);
        }
        return;
    }
    // A rebuilt link is not idle yet: OnAck goes from here through the mode to the live stream,
    // and requests are refused until that chain ends.
    SetSequence(SeqOP_Init);
    reconnecting_ = false;
    const _CameraStatus_t record = records_.MakeStatus();
    SendRequest(CRequestPacket::AppStatus(2, 1), true);
    Notify(QWF_NOTIFY_RECONNECTED, &record);
}

void CZubWiFi::StartWatchdog(uint32_t command) {
    // A command already awaited keeps its number and running watch. FinishRequest sets awaited_ to
    // CMD_MAX, so the next request starts a fresh one even for the same command.
    if (command == awaited_) {
        return;
    }
    awaited_ = command;
    ackNumber_ = watchdog_->NextNumber();
    watchdog_->Start(command, ackNumber_);
}

bool CZubWiFi::SendRequest(const CRequestPacket& packet, bool watched) {
    if (watched) {
        StartWatchdog(packet.packer().command());
    }
    const int error = socket_.Send(packet.packer());
    if (error == 0) {
        return true;
    }
    platform::Log::format("SOCK_ERR(%d) %s:%d\r\n", error, "sendBuffer", __LINE__);
    // On an open socket the pending request is answered and the rebuild begun before false is
    // returned, so a caller must not go on with that request. On a closed socket, as after a
    // disconnect, a watched request ends by its timeout.
    if (socket_.IsOpen()) {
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
            // Copied, not taken: the slot stays full until the answer, which needs the callback,
            // and the copy lets the sending below run without the lock.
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
        case kStepDisconnect:
            SendRequest(CRequestPacket::AppStatus(2048, 2), true);
            return;
        case kStepSetMode:
            // Kept beyond this request, so that OnAck can ask for the same mode again after a
            // rebuilt link.
            requestedMode_ = static_cast<int>(general.arg1);
            SendRequest(
                CRequestPacket::AppStatus(static_cast<uint32_t>(ModeCode(requestedMode_)), 3),
                true);
            return;
        case kStepStillCapture:
            SendRequest(CRequestPacket::StillCapture(), true);
            return;
        case kStepStartRec:
            SendRequest(CRequestPacket::StartRec(), true);
            return;
        case kStepStopRec:
            SendRequest(CRequestPacket::StopRec(), true);
            return;
        case kStepSetParam: {
            // The cast restores a negative type. The encoder returns nothing for a pair it does
            // not accept.
            std::optional<DscParamElement> e =
                encodeDscParam(static_cast<int64_t>(general.arg1), general.arg2);
            if (!e) {
                platform::Log::format("SetParameter: type %lld value %llu refused",
                                      static_cast<long long>(general.arg1),
                                      static_cast<unsigned long long>(general.arg2));
                // Refused here: nothing is awaited, so the session is free again at once.
                FinishRequest(-1);
                return;
            }
            SendRequest(CRequestPacket(CMD_SET_DSC_PARM, SYN_REQUEST, e->type, std::move(e->bytes),
                                       e->type),
                        true);
            return;
        }
        case kStepGetParams:
            SendRequest(CRequestPacket(CMD_GET_DSC_PARM), true);
            return;
        case kStepGetStatus:
            SendRequest(CRequestPacket(CMD_GET_DSC_STATUS), true);
            return;
        case kStepGetVersion:
            SendRequest(CRequestPacket(CMD_GET_UPDATE_FW_INFOR), true);
            return;
        case kStepSetProfile:
            SendRequest(CRequestPacket::SetProfile(general.profile), true);
            return;
        case kStepGetProfile:
            SendRequest(CRequestPacket::GetProfile(), true);
            return;
        case kStepDeleteFiles:
            SendRequest(CRequestPacket::DeleteFiles(general.indexes), true);
            return;
        default:
            return;
    }
}

// The caller holds seqLock_. Submit fills a slot only when idle, so at most one is full and the
// order of the tests does not matter.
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
    // Called without seqLock_, so that a callback may submit the next request. An empty Pending,
    // as at the end of the restoring steps, calls nothing.
    if (pending.general) {
        if (pending.general->callback != nullptr) {
            pending.general->callback(result, pending.general->user);
        }
    } else if (pending.status) {
        // Status and parameters are local copies and the pointers to them end with the callback.
        const _CameraStatus_t record = records_.MakeStatus();
        if (pending.status->callback != nullptr) {
            pending.status->callback(result, result != WIFI_RESULT_SUCCESS ? nullptr : &record,
                                     pending.status->user);
        }
    } else if (pending.params) {
        uint64_t params[PARAM_COUNT];
        records_.MakeParams(params);
        if (pending.params->callback != nullptr) {
            pending.params->callback(result, result != WIFI_RESULT_SUCCESS ? nullptr : params,
                                     pending.params->user);
        }
    } else if (pending.profile) {
        if (pending.profile->callback != nullptr) {
            // This points into records_ itself, not to a copy, so the callback must copy what it
            // wants to keep.
            pending.profile->callback(result,
                                      result != WIFI_RESULT_SUCCESS ? nullptr : &records_.Profile(),
                                      pending.profile->user);
        }
    } else if (pending.version) {
        if (pending.version->callback != nullptr) {
            pending.version->callback(
                result, result != WIFI_RESULT_SUCCESS ? nullptr : records_.FirmwareVersion(),
                pending.version->user);
        }
    }
}

void CZubWiFi::FinishRequest(int result) {
    Pending pending;
    {
        std::lock_guard<std::mutex> lock(seqLock_);
        // The slot is emptied and the sequence made idle in one hold of the lock, so Submit cannot
        // find an idle session with a full slot. The callback then runs with the session already
        // free.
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
        // The slot is only read, because the request is still in flight: WIFI_RESULT_STILL_WAITING
        // is not its final answer, and another call follows. The callback is copied out to be
        // called without the lock.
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
        // Also the case for the steps after a rebuilt link, which belong to no caller.
        case kNone:
            break;
    }
}

void CZubWiFi::OnPacket(uint32_t command, uint32_t code, const std::vector<uint8_t>* packet) {
    // A notification starts with the camera and may come at any time; every other code is taken as
    // the answer to a request.
    if (code == SYN_NOTIFY) {
        OnNotify(command, packet);
    } else {
        OnAck(command, code, packet);
    }
}

void CZubWiFi::OnAck(uint32_t command, uint32_t code, const std::vector<uint8_t>* packet) {
    // Drops an answer that comes after its timeout, since awaited_ is then CMD_MAX or another
    // command.
    if (command != awaited_) {
        return;
    }
    int result = CRequestPacket::ResultOfCode(code);
    const uint8_t* bytes = packet != nullptr ? packet->data() : nullptr;
    const size_t size = packet != nullptr ? packet->size() : 0;
    // An answer that claims success but cannot be read is a failure, not a success.
    if (result == WIFI_RESULT_SUCCESS && !records_.ReadAnswer(command, bytes, size)) {
        result = WIFI_RESULT_FAIL;
    }
    // A busy camera is the exception: the link stays open and the caller hears WIFI_RESULT_BUSY,
    // so it can ask again.
    if (command == CMD_SEND_APP_STATUS && result != WIFI_RESULT_SUCCESS &&
        result != WIFI_RESULT_BUSY && CurrentSequence() == SeqDisconnect) {
        // Failed or timed out, the link is dropped all the same: the user asked for it.
        socket_.Close();
    }
    if (command == CMD_SEND_APP_STATUS && result == WIFI_RESULT_SUCCESS) {
        switch (CurrentSequence()) {
            case SeqOP_Init: {
                const int modeCode = ModeCode(requestedMode_);
                // No mode was requested before the link was lost, so there is none to restore and
                // the session becomes idle.
                if (modeCode < 0) {
                    FinishRequest(result);
                    return;
                }
                // Set before the send, because a failed send changes the sequence through
                // ConnectionFailed and a later assignment would overwrite that. With mode 1 the
                // status word sent next is 8, and its answer leads on to the live stream.
                SetSequence(SeqOP_Correnpond);
                SendRequest(CRequestPacket::AppStatus(static_cast<uint32_t>(modeCode), 3), true);
                return;
            }
            case SeqOP_Correnpond: {
                SetSequence(SeqReqLiveStream);
                SendRequest(CRequestPacket(CMD_LIVE_STREAM), true);
                return;
            }
            case SeqReqLiveStream:
                FinishRequest(result);
                return;
            case SeqDisconnect:
                // Closed before FinishRequest, so the link is already gone when the caller's
                // callback runs.
                socket_.Close();
                break;
            case SeqSetStillMode:
            case SeqSetMovieMode:
                // The slot stays full: the caller hears the result only when the live-stream
                // request is answered. That answer has another command, skips this switch and ends
                // at the FinishRequest below.
                SendRequest(CRequestPacket(CMD_LIVE_STREAM), true);
                return;
            default:
                break;
        }
    }
    // Any failure in a chain ends here too, leaving the remaining steps unsent and the session
    // idle.
    FinishRequest(result);
}

void CZubWiFi::OnNotify(uint32_t command, const std::vector<uint8_t>* packet) {
    const uint8_t* bytes = packet != nullptr ? packet->data() : nullptr;
    const size_t size = packet != nullptr ? packet->size() : 0;
    // Updates the records first, so that the status built below already includes what this
    // notification brought.
    const CCameraRecords::Notification n = records_.ReadNotification(command, bytes, size);
    if (n.report && n.code == QWF_NOTIFY_CAMERA_LEAVING) {
        // Nothing will answer what is in flight: it fails now, before the leave.
        AnswerPending(WIFI_RESULT_TIMEOUT);
    }
    // The camera gets its answer whether or not the notification is reported, and before the
    // callback, so a slow callback does not hold it up.
    SendRequest(CRequestPacket::NotifyAnswer(command, n.argument), false);
    if (n.report) {
        const _CameraStatus_t record = records_.MakeStatus();
        Notify(n.code, n.withStatus ? &record : nullptr);
    }
}
