#pragma once
// The one control session with a camera: owns the TCP connection, its receiver and negotiator
// and the acknowledgement watchdog; runs one request at a time and answers it through the
// request's callback; answers the camera's heartbeats, device-name requests and notifications;
// rebuilds a lost connection and reports connection events through the notify callback.
// Thread rule: request operations may be called from any thread. All callbacks run on the
// session thread, except the immediate refusal (10) and the key answer, which run on the calling
// thread. No lock is held while a callback runs; the session is Idle again before a request's
// final answer is delivered, so the callback may post the next request at once.
// Its parts: the TCP connection and receiver (CControlSocket), the packets it sends
// (CRequestPacket) and the camera's records read from the answers (CCameraRecords).

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "camera/protocol/CAckTimeout.h"
#include "camera/protocol/CCameraRecords.h"
#include "camera/protocol/CControlSocket.h"
#include "camera/protocol/CInitNegotiator.h"
#include "camera/protocol/CProtocolTiming.h"
#include "camera/protocol/CThread.h"
#include "camera/protocol/ProtocolTypes.h"
#include "camera/protocol/QWFTypes.h"

class CRequestPacket;

class CZubWiFi : public CThread {
public:
    enum Sequence {
        SeqWaitConnect = 0,
        SeqNegotiating = 1,
        SeqIdle = 2,
        SeqSetStillMode = 3,
        SeqSetMovieMode = 4,
        SeqSetReviewMode = 5,
        SeqStillCapture = 6,
        SeqStartRec = 7,
        SeqStopRec = 8,
        SeqSetParam = 9,
        SeqGetParams = 10,
        SeqGetStatus = 11,
        SeqSetProfile = 12,
        SeqKeyQuery = 13,
        SeqGetProfile = 14,
        SeqDeleteFiles = 15,
        SeqGetFWVersion = 16,
        SeqOP_Init = 17,
        SeqOP_Correnpond = 18,
        SeqReqLiveStream = 19,
        SeqDisconnect = 20,
    };
    // The delete element holds 216 bytes: the indexes and a closing -1.
    static constexpr int kMaxDeleteIndexes = 53;

    CZubWiFi(QWF_NotifyCallback notify, uint64_t user, const CProtocolTiming& timing = {});
    ~CZubWiFi() override;

    int ConnectToServer(uint16_t port, const char* address, QWF_ConnectCallback callback,
                        uint64_t user);
    int Disconnect(QWF_CommonCallback callback, uint64_t user);
    int SetMode(int mode, QWF_CommonCallback callback, uint64_t user);
    int StillCapture(QWF_CommonCallback callback, uint64_t user);
    int StartRec(QWF_CommonCallback callback, uint64_t user);
    int StopRec(QWF_CommonCallback callback, uint64_t user);
    int SetParameter(int type, uint64_t value, QWF_CommonCallback callback, uint64_t user);
    int DeleteFiles(const int32_t* indexes, int count, QWF_CommonCallback callback, uint64_t user);
    int SetProfile(const _PrivateProfile_t* profile, QWF_CommonCallback callback, uint64_t user);
    int GetParameters(QWF_ParamsCallback callback, uint64_t user);
    int GetStatus(QWF_StatusCallback callback, uint64_t user);
    int GetProfile(QWF_ProfileCallback callback, uint64_t user);
    int GetVersion(QWF_VersionCallback callback, uint64_t user);

    // The first 16 characters of the camera key and a NUL (17 bytes); -1 without a key.
    int GetDscKey(char* out);
    // Answers at once, on the calling thread, from the stored key; -1 without a key.
    int GetDscKeyAsync(QWF_KeyCallback callback, uint64_t user);

    void StartHBTimer();
    void StopHBTimer();

    int CurrentSequence() const;
    static const char* GetSeqName(int sequence);
    static int ModeCode(int mode);

protected:
    void DispatchMsg(const CMsg* msg) override;
    void DiscardMsg(const CMsg* msg) override;

private:
    struct ConnectRequest {
        uint16_t port = 0;
        char address[16] = {};
        QWF_ConnectCallback callback = nullptr;
        uint64_t user = 0;
    };
    struct GeneralRequest {
        QWF_CommonCallback callback = nullptr;
        uint64_t user = 0;
        uint64_t arg1 = 0;
        uint64_t arg2 = 0;
        std::vector<int32_t> indexes;
        _PrivateProfile_t profile{};
    };
    template <class Callback>
    struct TypedRequest {
        Callback callback = nullptr;
        uint64_t user = 0;
    };
    // One request taken out of its slot, answered outside the lock.
    struct Pending {
        std::unique_ptr<GeneralRequest> general;
        std::unique_ptr<TypedRequest<QWF_StatusCallback>> status;
        std::unique_ptr<TypedRequest<QWF_ParamsCallback>> params;
        std::unique_ptr<TypedRequest<QWF_ProfileCallback>> profile;
        std::unique_ptr<TypedRequest<QWF_VersionCallback>> version;
    };

    template <class Slot, class Request, class Refuse>
    int Submit(Slot& slot, std::unique_ptr<Request> request, Sequence sequence, int64_t message,
               Refuse refuse);
    static std::unique_ptr<GeneralRequest> NewGeneral(QWF_CommonCallback callback, uint64_t user);
    int SubmitGeneral(std::unique_ptr<GeneralRequest> request, Sequence sequence, int64_t step);
    template <class Callback>
    int SubmitTyped(std::unique_ptr<TypedRequest<Callback>>& slot, Callback callback, uint64_t user,
                    Sequence sequence, int64_t step);
    // A request refused for its arguments still hears "not idle" first; true when it did.
    bool RefuseUnlessIdle(QWF_CommonCallback callback, uint64_t user);

    // session thread
    void MakeConnection();
    void Reconnect();
    void ConnectionFailed();
    // Answers the pending request, if any, and frees the session for the next one.
    void AnswerPending(int result);
    void NegotiationEnded(int answer);
    void RunStep(int64_t id);
    bool SendRequest(const CRequestPacket& packet, bool watched);
    void StartWatchdog(uint32_t command);
    void OnPacket(uint32_t command, uint32_t code, const std::vector<uint8_t>* packet);
    void OnAck(uint32_t command, uint32_t code, const std::vector<uint8_t>* packet);
    void OnNotify(uint32_t command, const std::vector<uint8_t>* packet);
    void OnWarning();
    void Answer(Pending pending, int result);
    Pending TakePendingLocked();
    void FinishRequest(int result);
    void SetSequence(Sequence sequence);
    void Notify(int code, const _CameraStatus_t* status);

    const QWF_NotifyCallback notify_;
    const uint64_t notifyUser_;
    const CProtocolTiming timing_;

    mutable std::mutex seqLock_;  // guards everything in this block
    Sequence sequence_ = SeqWaitConnect;
    std::unique_ptr<ConnectRequest> connect_;
    std::unique_ptr<GeneralRequest> general_;
    std::unique_ptr<TypedRequest<QWF_ParamsCallback>> params_;
    std::unique_ptr<TypedRequest<QWF_StatusCallback>> status_;
    std::unique_ptr<TypedRequest<QWF_ProfileCallback>> profile_;
    std::unique_ptr<TypedRequest<QWF_VersionCallback>> version_;
    _dynamic_key_t_ key_;
    bool keyReceived_ = false;

    // Open and Close on the session thread only; the heartbeat from any thread.
    CControlSocket socket_;

    // session thread only
    std::unique_ptr<CInitNegotiator> negotiator_;
    std::unique_ptr<CAckTimeout> watchdog_;
    uint32_t awaited_ = CMD_MAX;
    uint64_t ackNumber_ = 0;
    CCameraRecords records_;
    int requestedMode_ = -1;
    bool reconnecting_ = false;
};
