#pragma once
// What the session knows of the camera from its packets: its settings, status, profile and
// firmware records. Reads each answer's and each notification's payload into them (an answer
// that cannot be read leaves its record as it was) and turns them into the flat interface's
// records and notification codes.
// Thread rule: the session thread only.

#include <cstddef>
#include <cstdint>

#include "camera/protocol/ProtocolTypes.h"
#include "camera/protocol/QWFTypes.h"

class CInitNegotiator;

class CCameraRecords {
public:
    // What a camera notification asks the session to report.
    struct Notification {
        int code = QWF_NOTIFY_OTHER;
        bool report = false;      // the notify callback hears of it
        bool withStatus = false;  // with the status record
        uint32_t argument = 0;    // the argument of the session's answer
    };

    // The records the negotiation read.
    void Adopt(const CInitNegotiator& negotiator);

    // The answer's payload into its record; false when an answer that claims success cannot
    // be read (it is then a failure).
    bool ReadAnswer(uint32_t command, const uint8_t* bytes, size_t size);
    Notification ReadNotification(uint32_t command, const uint8_t* bytes, size_t size);

    _CameraStatus_t MakeStatus() const;
    void MakeParams(uint64_t out[PARAM_COUNT]) const;
    const _PrivateProfile_t& Profile() const { return cameraProfile_; }
    const char* FirmwareVersion() const { return firmware_.version; }

    // The notify code of a status notification's parameter and of a system message.
    static int StatusNotifyCode(uint32_t para);
    static int SystemNotifyCode(uint32_t msg);

private:
    wifi_info settings_;
    _dsc_status_t_ cameraStatus_;
    _PrivateProfile_t cameraProfile_{};
    _update_fw_infor_t_ firmware_;
};
