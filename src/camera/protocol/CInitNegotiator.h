#pragma once
// Runs the fixed exchange after every new control connection (app status, device name, status,
// settings, key, date and time, profile) and collects what the camera reports. Each stage's
// request is sent at most four times; camera heartbeats are answered but never extend a
// stage's deadline.
// Thread rule: created, used and deleted on the session thread only.

#include <cstdint>
#include <ctime>

#include "camera/protocol/CAckTimeout.h"
#include "camera/protocol/CMsg.h"
#include "camera/protocol/CPacketPacker.h"
#include "camera/protocol/CThread.h"
#include "camera/protocol/ProtocolTypes.h"

class CInitNegotiator {
public:
    enum InitStage {
        FirstState = 0,
        WaitInitAppACK = 1,
        WaitDevNameCmd = 2,
        WaitDscStatusACK = 3,
        WaitDscParamsACK = 4,
        WaitDscKeyACK = 5,
        WaitSetDateTimeACK = 6,
        WaitSetWPO = 7,
        ReadyToComm = 8,
    };
    static constexpr int kMaxResends = 3;

    // Sends the first packet at once.
    CInitNegotiator(CThread* session, CAckTimeout* watchdog, int socket);
    virtual ~CInitNegotiator() = default;

    // Every session message while negotiating except 0, 1 and 2. For message 5 the session keeps
    // ownership of the packet (param3, param4). -1 failed, 0 continue, 1 done.
    int HookMsg(const CMsg* msg);

    const wifi_info& GetWiFiInfo() const { return settings_; }
    const _dsc_status_t_& GetDscStatus() const { return status_; }
    const _dynamic_key_t_& GetDscKey() const { return key_; }
    const _update_fw_infor_t_& GetVersion() const { return firmware_; }
    InitStage stage() const { return stage_; }

    static const char* GetStageName(int stage);
    // Local wall-clock time as seconds since 2000-01-01 00:00:00.
    static uint32_t getOffsetTime(time_t now);

private:
    int HandleACK(uint32_t command, uint32_t code, const uint8_t* packet, size_t size);
    bool SendStage(uint32_t command, InitStage next);
    bool SendBuffer(const CPacketPacker& packer, bool watched);
    int PostDeviceName();
    int Fail(uint32_t command);
    void Enter(InitStage stage);

    CThread* const session_;
    CAckTimeout* const watchdog_;
    const int socket_;
    int failures_ = 0;
    wifi_info settings_;
    _dsc_status_t_ status_;
    _dynamic_key_t_ key_;
    _update_fw_infor_t_ firmware_;
    uint32_t awaited_ = CMD_MAX;
    uint64_t watchNumber_ = 0;
    InitStage stage_ = FirstState;
};
