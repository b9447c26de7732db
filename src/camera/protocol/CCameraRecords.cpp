/*
 * Keeps the latest camera records and translates between packet payloads and the flat structures.
 * Adopt fills settings, status and firmware from the negotiation; after that ReadAnswer replaces
 * single records, and ReadNotification updates the status and tells the session what to report.
 * MakeStatus and MakeParams build their output from the stored records at the time of the call, so
 * they show whatever was read last.
 */
#include "camera/protocol/CCameraRecords.h"

#include <cstring>

#include "camera/protocol/CDscStatParser.h"
#include "camera/protocol/CFWVersionParser.h"
#include "camera/protocol/CInitNegotiator.h"
#include "camera/protocol/CLiveStatusParser.h"
#include "camera/protocol/CNotifyDscParaChgParser.h"
#include "camera/protocol/CNotifyDscStatParser.h"
#include "camera/protocol/CNotifyDscSysMsgParser.h"
#include "camera/protocol/CPrivateProfileParser.h"
#include "camera/protocol/CSessionElements.h"
#include "camera/protocol/CWiFiInfoParser.h"
#include "camera/protocol/DscParamCodec.h"
#include "platform/Log.h"

// Overwrites three records whole; the profile is not among them and keeps its content until a
// profile answer is read.
void CCameraRecords::Adopt(const CInitNegotiator& negotiator) {
    settings_ = negotiator.GetWiFiInfo();
    cameraStatus_ = negotiator.GetDscStatus();
    firmware_ = negotiator.GetVersion();
}

// 0 stays 0 and 2 to 18 shift down by one, so 2 gives 1 and 18 gives 17. The value 1 has no code
// of its own and falls through to QWF_NOTIFY_OTHER.
int CCameraRecords::StatusNotifyCode(uint32_t para) {
    if (para == 0) {
        return 0;
    }
    if (para >= 2 && para <= 18) {
        return static_cast<int>(para) - 1;
    }
    return QWF_NOTIFY_OTHER;
}

// Packs four separate ranges into consecutive codes: 0x90000001 to 0x90000023 give 20 to 54,
// 0x90001001 gives 55, 0x90002001 to 0x90002003 give 56 to 58, and the last two give 59 and 60.
// Widening one range would run into the codes of the next.
int CCameraRecords::SystemNotifyCode(uint32_t msg) {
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

_CameraStatus_t CCameraRecords::MakeStatus() const {
    _CameraStatus_t s{};
    const _dsc_status_t_& d = cameraStatus_;
    // The length is that of the destination, so d.version must be at least as large as s.version.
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

void CCameraRecords::MakeParams(uint64_t out[PARAM_COUNT]) const {
    convDscParams(settings_, out);
}

bool CCameraRecords::ReadAnswer(uint32_t command, const uint8_t* bytes, size_t size) {
    switch (command) {
        case CMD_GET_DSC_STATUS: {
            // Parsed into a local first and copied only on success, so a payload that breaks off
            // halfway cannot leave a half-written record. The settings and firmware cases work the
            // same way.
            _dsc_status_t_ s;
            if (!CDscStatParser::GetStatus(bytes, size, &s)) {
                return false;
            }
            cameraStatus_ = s;
            return true;
        }
        case CMD_GET_DSC_PARM: {
            wifi_info info;
            if (!CWiFiInfoParser::GetInfo(bytes, size, &info)) {
                return false;
            }
            settings_ = info;
            return true;
        }
        case CMD_LIVE_STREAM: {
            live_status_t live;
            CLiveStatusParser::GetLiveStat(bytes, size, &live);
            return true;
        }
        case CMD_GET_PRIVATE_PROFILE: {
            _private_profile_t_ p;
            if (!CPrivateProfileParser::GetPrivateProfile(bytes, size, &p)) {
                return false;
            }
            // Cleared before filling, so nothing of an earlier profile remains behind the new
            // texts.
            cameraProfile_ = _PrivateProfile_t{};
            // Both the source and destination sizes are passed, because the packet's text fields
            // and the flat record's have their own lengths.
            wire::getText(reinterpret_cast<const uint8_t*>(p.ssid), sizeof p.ssid,
                          cameraProfile_.ssid, sizeof cameraProfile_.ssid);
            wire::getText(reinterpret_cast<const uint8_t*>(p.pwd), sizeof p.pwd,
                          cameraProfile_.password, sizeof cameraProfile_.password);
            cameraProfile_.powerSave = CSessionElements::PowerSaveIndex(p.pwsv);
            return true;
        }
        case CMD_GET_UPDATE_FW_INFOR: {
            _update_fw_infor_t_ f;
            if (!CFWVersionParser::GetFWVersion(bytes, size, &f)) {
                return false;
            }
            firmware_ = f;
            return true;
        }
        // A command without a record here counts as read, so its answer is not turned into a
        // failure.
        default:
            return true;
    }
}

CCameraRecords::Notification CCameraRecords::ReadNotification(uint32_t command,
                                                              const uint8_t* bytes, size_t size) {
    Notification result;
    switch (command) {
        case CMD_NOTIFY_DSC_PARA_CHANGE: {
            _notify_t_ n;
            // The changed values go into a scratch record and are only dumped to the log;
            // settings_ stays as it was, and report stays false.
            wifi_info scratch;
            if (CNotifyDscParaChgParser::GetDscNotify(bytes, size, &n, &scratch)) {
                CNotifyDscParaChgParser::Dump(n, scratch);
            }
            result.argument = n.para;
            break;
        }
        case CMD_NOTIFY_DSC_STATUS: {
            _notify_t_ n;
            // The parser gets cameraStatus_ itself, not a local, so a MakeStatus call after this
            // one already carries the notified values.
            if (CNotifyDscStatParser::GetDscNotify(bytes, size, &n, &cameraStatus_)) {
                result.code = StatusNotifyCode(n.para);
                result.report = true;
                result.withStatus = true;
            } else {
                platform::Log::line("status notification could not be read");
            }
            // Set even when reading failed, since the session's answer needs an argument either
            // way.
            result.argument = n.para;
            break;
        }
        case CMD_NOTIFY_DSC_SYSTEM_MSG: {
            _notify_t_ n;
            if (CNotifyDscSysMsgParser::GetDscNotify(bytes, size, &n)) {
                result.code = SystemNotifyCode(n.msg);
                result.report = true;
            } else {
                platform::Log::line("system notification could not be read");
            }
            result.argument = n.msg;
            break;
        }
        default:
            break;
    }
    return result;
}
