/*
 * Drives the opening exchange as a state machine on the session's messages. The constructor sends
 * the app status; after its acknowledgement the camera must ask for the device name, and from then
 * on each good reply is parsed, stored and answered with the next request. HookMsg brings replies
 * and time-outs together in HandleACK, and Fail either repeats a request or ends the negotiation.
 * A failed send is reported apart from this, by posting message 2 to the session.
 */
#include "camera/protocol/CInitNegotiator.h"

#include <memory>
#include <vector>

#include "camera/protocol/CDscKeyParser.h"
#include "camera/protocol/CDscStatParser.h"
#include "camera/protocol/CFWVersionParser.h"
#include "camera/protocol/CPacketSender.h"
#include "camera/protocol/CSessionElements.h"
#include "camera/protocol/CWiFiInfoParser.h"
#include "platform/Log.h"

namespace {

std::vector<uint8_t> dateTimeElement() {
    std::vector<uint8_t> e(8, 0);
    // Only the first four of the eight bytes carry the time; the rest stay zero.
    wire::put32(e.data(), CInitNegotiator::getOffsetTime(time(nullptr)));
    return e;
}

std::vector<uint8_t> negotiationProfile() {
    _private_profile_t_ p;
    p.cmdType = 3;
    return p.Encode();
}

}  // namespace

CInitNegotiator::CInitNegotiator(CThread* session, CAckTimeout* watchdog, int socket)
    : session_(session), watchdog_(watchdog), socket_(socket) {
    const std::vector<uint8_t> status = CSessionElements::AppStatusElement(2, 1);
    CPacketPacker packer(CMD_SEND_APP_STATUS, SYN_REQUEST, 0);
    packer.AddBuf(status.data(), static_cast<uint32_t>(status.size()), 0);
    if (!SendBuffer(packer, true)) {
        platform::Log::format("[NEGO]construction failed(%d)\r\n", errno);
        return;
    }
    // Reached only after a successful send, so a failed construction stays in FirstState with no
    // watch running.
    Enter(WaitInitAppACK);
}

const char* CInitNegotiator::GetStageName(int stage) {
    static const char* const kNames[] = {"FirstState",         "WaitInitAppACK",   "WaitDevNameCmd",
                                         "WaitDscStatusACK",   "WaitDscParamsACK", "WaitDscKeyACK",
                                         "WaitSetDateTimeACK", "WaitSetWPO",       "ReadyToComm"};
    return stage >= 0 && stage <= 8 ? kNames[stage] : "Unknown";
}

uint32_t CInitNegotiator::getOffsetTime(time_t now) {
    tm local{};
    localtime_r(&now, &local);
    // The zone offset is added because the camera gets local time, not UTC. For now = 946688400
    // and an offset of 3600, the result is 946688400 + 3600 - 946684800 = 7200, which is 02:00
    // local time.
    const long long seconds = static_cast<long long>(now) + local.tm_gmtoff - 946684800LL;
    return static_cast<uint32_t>(seconds);
}

void CInitNegotiator::Enter(InitStage stage) {
    // The resend budget belongs to a stage: only real progress renews it.
    if (stage > stage_) {
        failures_ = 0;
    }
    // A resend enters the current stage again, and a repeated name request can even move the stage
    // back; in both cases failures_ keeps its count.
    stage_ = stage;
}

bool CInitNegotiator::SendBuffer(const CPacketPacker& packer, bool watched) {
    const int error = CPacketSender::Send(socket_, packer);
    if (error != 0) {
        // Send returns its error number, while the callers log errno.
        errno = error;
        platform::Log::format("[NEGO]SendBuffer failed(%d)\r\n", error);
        session_->PostMsg(2);
        return false;
    }
    // Each watched send takes a new number, which makes a time-out still queued for the previous
    // watch stale. Unwatched replies leave the running watch and its number alone.
    if (watched) {
        awaited_ = packer.command();
        watchNumber_ = watchdog_->NextNumber();
        watchdog_->Start(awaited_, watchNumber_);
    }
    return true;
}

// Builds the request for a command and changes stage only once it has gone out. Commands without a
// case are plain queries and carry no element.
bool CInitNegotiator::SendStage(uint32_t command, InitStage next) {
    CPacketPacker packer(command, SYN_REQUEST, 0);
    std::vector<uint8_t> element;
    switch (command) {
        case CMD_SEND_APP_STATUS:
            element = CSessionElements::AppStatusElement(2, 1);
            break;
        case CMD_SEND_DATE_TIME:
            element = dateTimeElement();
            break;
        case CMD_SET_PRIVATE_PROFILE:
            element = negotiationProfile();
            break;
        default:
            break;
    }
    // The packer holds a pointer, not a copy, so element is declared outside the switch and must
    // live until SendBuffer returns.
    if (!element.empty()) {
        packer.AddBuf(element.data(), static_cast<uint32_t>(element.size()), 0);
    }
    if (!SendBuffer(packer, true)) {
        return false;
    }
    Enter(next);
    return true;
}

int CInitNegotiator::HookMsg(const CMsg* msg) {
    switch (msg->id) {
        case 4: {
            CPacketPacker packer(CMD_GET_MOBILE_HEARTBEAT, ACK_RESPONSE, 0);
            if (!SendBuffer(packer, false)) {
                platform::Log::format("[NEGO]PostHB failed(%d)\r\n", errno);
            }
            return 0;
        }
        case 5: {
            const auto* buffer = reinterpret_cast<const std::vector<uint8_t>*>(msg->param3);
            return HandleACK(static_cast<uint32_t>(msg->param1), static_cast<uint32_t>(msg->param2),
                             buffer != nullptr ? buffer->data() : nullptr,
                             buffer != nullptr ? buffer->size() : 0);
        }
        case 6:
            return PostDeviceName();
        case CAckTimeout::kTimeout:
            // A time-out of an earlier stage's watch is stale.
            if (msg->param2 != watchNumber_) {
                return 0;
            }
            // A time-out takes the same path as a refused reply: no packet, and CMD_MAX in place
            // of an acknowledgement code, so Fail decides whether to resend.
            return HandleACK(awaited_, CMD_MAX, nullptr, 0);
        default:
            return 0;
    }
}

// Answers the camera's name request, then takes the lead with the status request. The name reply
// needs no watch of its own because the status request that follows is watched.
int CInitNegotiator::PostDeviceName() {
    const std::vector<uint8_t> name = CSessionElements::DeviceNameElement();
    CPacketPacker packer(CMD_GET_MOBILE_DEV_NAME, ACK_SUCCESS, 0);
    packer.AddBuf(name.data(), static_cast<uint32_t>(name.size()), 0);
    if (!SendBuffer(packer, false)) {
        platform::Log::format("[NEGO]PostDeviceName failed(%d)\r\n", errno);
        return 0;
    }
    SendStage(CMD_GET_DSC_STATUS, WaitDscStatusACK);
    return 0;
}

// Resends while the stage has budget left, otherwise returns -1 to end the negotiation. With
// kMaxResends at 3, failures 1 to 3 each resend and the fourth gives up. Passing stage_ to
// SendStage keeps the count from being cleared.
int CInitNegotiator::Fail(uint32_t command) {
    if (failures_ < kMaxResends) {
        ++failures_;
        // A failed firmware reply is retried from the key request, whose good reply leads to the
        // same date and time step.
        const uint32_t resend = command == CMD_GET_UPDATE_FW_INFOR ? CMD_GET_DSC_KEY : command;
        SendStage(resend, stage_);
        return 0;
    }
    ++failures_;
    platform::Log::format("[NEGO]%s failed in %s", GetCmdIdName(command), GetStageName(stage_));
    return -1;
}

// Chooses the step by command, not by stage_. A reply must have the right code and also parse;
// either failure goes to Fail. When the next request cannot be sent the result is still 0, since
// SendBuffer has already told the session.
int CInitNegotiator::HandleACK(uint32_t command, uint32_t code, const uint8_t* packet,
                               size_t size) {
    switch (command) {
        case CMD_SEND_APP_STATUS:
            // This step expects ACK_SESSION_OK, unlike the later ones, which expect ACK_SUCCESS.
            if (code != ACK_SESSION_OK) {
                return Fail(command);
            }
            // Nothing is sent here, so awaited_ and watchNumber_ still belong to the app status,
            // and a time-out in this stage resends it.
            Enter(WaitDevNameCmd);
            return 0;
        case CMD_GET_DSC_STATUS:
            if (code != ACK_SUCCESS || !CDscStatParser::GetStatus(packet, size, &status_)) {
                return Fail(command);
            }
            if (!SendStage(CMD_GET_DSC_PARM, WaitDscParamsACK)) {
                platform::Log::format("[NEGO]PostGetDscParam failed(%d)\r\n", errno);
            }
            return 0;
        case CMD_GET_DSC_PARM:
            if (code != ACK_SUCCESS || !CWiFiInfoParser::GetInfo(packet, size, &settings_)) {
                return Fail(command);
            }
            if (!SendStage(CMD_GET_DSC_KEY, WaitDscKeyACK)) {
                platform::Log::format("[NEGO]PostGetDscKey failed(%d)\r\n", errno);
            }
            return 0;
        case CMD_GET_DSC_KEY:
            if (code != ACK_SUCCESS || !CDscKeyParser::GetDscKey(packet, size, &key_)) {
                return Fail(command);
            }
            if (!SendStage(CMD_SEND_DATE_TIME, WaitSetDateTimeACK)) {
                platform::Log::format("[NEGO]PostSendDateTime failed(%d)\r\n", errno);
            }
            return 0;
        case CMD_GET_UPDATE_FW_INFOR:
            if (code != ACK_SUCCESS || !CFWVersionParser::GetFWVersion(packet, size, &firmware_)) {
                return Fail(command);
            }
            if (!SendStage(CMD_SEND_DATE_TIME, WaitSetDateTimeACK)) {
                platform::Log::format("[NEGO]PostSendDateTime failed(%d)\r\n", errno);
            }
            return 0;
        case CMD_SEND_DATE_TIME:
            if (code != ACK_SUCCESS) {
                return Fail(command);
            }
            // Entered before sending, so the stage advances and its resend budget is renewed even
            // if the profile request fails to go out.
            Enter(WaitSetWPO);
            if (!SendStage(CMD_SET_PRIVATE_PROFILE, WaitSetWPO)) {
                platform::Log::format("[NEGO]PostSendWPO failed(%d)\r\n", errno);
            }
            return 0;
        case CMD_SET_PRIVATE_PROFILE:
            if (code != ACK_SUCCESS) {
                return Fail(command);
            }
            Enter(ReadyToComm);
            return 1;
        default:
            return 0;
    }
}
