/*
 * Sends camera commands and turns their answers into delegate calls. A public operation queues a
 * block that posts one QWF call under a numeric process code; a non-zero result of the post means
 * no answer will be awaited, so most operations report the failure at once. Answers come back
 * later as dictionaries, and the shared handlers use the device's current process code to tell
 * which request they belong to. The backup fields hold the last mode and setting sent, so that a
 * busy answer can repeat them. Commands that can be part of a sequence call runNext right after
 * posting, without waiting for the answer.
 */
#include "camera/interface/WiFiCommands.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "camera/interface/WiFiCallbacks.h"
#include "camera/interface/WiFiConnection.h"
#include "camera/interface/WiFiLinkContext.h"
#include "camera/interface/WiFiNotifications.h"
#include "camera/interface/WiFiSequenceRunner.h"
#include "camera/liveview/LVC.h"
#include "camera/protocol/QWF.h"

using platform::Dictionary;
using platform::Value;

namespace {

// Each request as one call, for its first post and for the retry of a busy answer.
int requestProfile() {
    return QWF_GetProfile(&zubwifi_getprivateprofile_callback, 0);
}
int requestStatus() {
    return QWF_GetCameraStatus(&zubwifi_getcamerastatus_callback, 0);
}
int requestParams() {
    return QWF_GetCameraParams(&zubwifi_getcamparam_callback, 0);
}
int requestStillCapture() {
    return QWF_StillCapture(&zubwifi_commonresult_callback, 0);
}
int requestStartRec() {
    return QWF_StartRec(&zubwifi_commonresult_callback, 0);
}
int requestStopRec() {
    return QWF_StopRec(&zubwifi_commonresult_callback, 0);
}
int requestVersion() {
    return QWF_GetFWVersion(&zubwifi_getdscversion_callback, 0);
}
// The mode is captured by value, so the returned call stays valid when it is run again after the
// retry delay.
std::function<int()> requestMode(int mode) {
    return [mode] { return QWF_SetCameraMode(mode, &zubwifi_commonresult_callback, 0); };
}
std::function<int()> requestParam(int32_t type, uint64_t value) {
    return [type, value] {
        return QWF_SetCameraParam(type, value, &zubwifi_commonresult_callback, 0);
    };
}

}  // namespace

WiFiCommands::WiFiCommands(WiFiLinkContext& context, WiFiConnection& connection,
                           WiFiSequenceRunner& sequences)
    : context_(context), connection_(connection), sequences_(sequences) {}

// ---------------------------------------------------------------------------------------------
// Requests

void WiFiCommands::WiFiGetProfile() {
    context_.async([this] {
        auto none = [&] {
            context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
                d.myWiFiResultWiFiProfile(w, nullptr);
            });
        };
        // The profile is requested from product 0 alone; other products get a null profile at
        // once, without a request.
        if (context_.device().product() != 0) {
            none();
            return;
        }
        if (context_.postRequest(3, requestProfile) != 0) {
            none();
        }
    });
}

void WiFiCommands::WiFiGetCameraStatus() {
    context_.async([this] { (void)context_.postRequest(5, requestStatus); });
}

void WiFiCommands::WiFiGetCameraMode() {
    // Sends the same status request as WiFiGetCameraStatus but under code 9 instead of 5. That
    // code is what makes notificationStatus answer with the mode rather than the whole record.
    context_.async([this] { (void)context_.postRequest(9, requestStatus); });
}

std::optional<int> WiFiCommands::mappedCameraMode(int64_t mode, int64_t product) {
    if (mode >= 0 && mode <= 3) {
        return static_cast<int>(mode);
    }
    if (mode == 4 || mode == 5) {
        // Product 0 gets mode 2 in place of 4 and 5; on other products both pass through
        // unchanged.
        return product == 0 ? 2 : static_cast<int>(mode);
    }
    return std::nullopt;
}

void WiFiCommands::WiFiSetCameraMode(int64_t mode) {
    context_.async([this, mode] {
        if (auto mapped = mappedCameraMode(mode, context_.device().product())) {
            // Stored before the post, because a busy answer rebuilds the request from this field.
            // It holds the mapped mode, so the retry needs no second mapping.
            backupMode_ = *mapped;
            if (context_.postRequest(10, requestMode(*mapped)) != 0) {
                context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
                    d.myWiFiResultWiFiCameraMode(w, -1);
                });
            }
        }
        // Reached for an unmapped mode and a failed post too, so a sequence does not stall on a
        // step that could not be sent.
        sequences_.runNext();
    });
}

void WiFiCommands::WiFiGetCameraParam() {
    context_.async([this] {
        if (context_.postRequest(11, requestParams) != 0) {
            context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
                d.myWiFiResultWiFiCameraParam(w, nullptr);
            });
        }
    });
}

void WiFiCommands::WiFiSetCameraParamValule(int32_t type, uint64_t value) {
    context_.async([this, type, value] {
        // Type and value are kept as a pair for the busy retry in notificationCommon. A later call
        // overwrites them, so they describe the latest setting sent.
        backupType_ = type;
        backupValue_ = value;
        if (context_.postRequest(12, requestParam(type, value)) != 0) {
            context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
                d.myWiFiResultWiFiCameraParam(w, nullptr);
            });
        }
        sequences_.runNext();
    });
}

void WiFiCommands::WiFiStillCapture() {
    context_.async([this] {
        if (context_.postRequest(13, requestStillCapture) != 0) {
            context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
                d.myWiFiResultWiFiStillCaptureError(w, false, 0);
            });
        }
        sequences_.runNext();
    });
}

bool WiFiCommands::stopsHeartbeatWhileRecording(float version) {
    // True from 1.0 up to but not including 1.02, and for anything below 0.31. Version 0, the
    // value held until a version has been read, therefore counts as affected, while 0.31 or 0.9
    // does not.
    return (version >= 1.0f && version < 1.02f) || version < 0.31f;
}

void WiFiCommands::WiFiStartRec() {
    context_.async([this] {
        if (context_.postRequest(14, requestStartRec) != 0) {
            context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
                d.myWiFiResultWiFiStartRecError(w, false, 0);
            });
        }
        const WiFiDevice& device = context_.device();
        // For the dual-lens camera recording also changes the link's supervision: the heartbeat
        // may stop, and the live-view client's time-out is disabled. WiFiStopRec reverses both, so
        // changes here need a matching change there.
        if (device.product() == 2) {
            if (stopsHeartbeatWhileRecording(dscVersion_)) {
                context_.heartbeatStop();
            }
            if (device.lvc() != nullptr) {
                LVC_SetDisableTimeout(device.lvc(), 1);
            }
        }
        sequences_.runNext();
    });
}

void WiFiCommands::WiFiStopRec() {
    context_.async([this] {
        if (context_.postRequest(15, requestStopRec) != 0) {
            context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
                d.myWiFiResultWiFiStopRec(w, false);
            });
        }
        // Restores what WiFiStartRec may have switched off. There is no product check, so the
        // time-out is re-enabled for any live client and the heartbeat is started even if it was
        // not stopped.
        if (context_.device().lvc() != nullptr) {
            LVC_SetDisableTimeout(context_.device().lvc(), 0);
        }
        context_.heartbeatStart();
        sequences_.runNext();
    });
}

void WiFiCommands::WiFiDeleteFilesNum(const int32_t* indexes, int32_t count) {
    std::vector<int32_t> copy;
    // The caller's array is copied before the block is queued, since it need not outlive this
    // call. A null pointer or a count of zero or less gives an empty list, which is still posted
    // with count 0.
    if (indexes != nullptr && count > 0) {
        copy.assign(indexes, indexes + count);
    }
    context_.async([this, copy = std::move(copy)] {
        const int rc = context_.postRequest(18, [&copy] {
            return QWF_DeleteFiles(copy.data(), static_cast<int>(copy.size()),
                                   &zubwifi_commonresult_callback, 0);
        });
        if (rc != 0) {
            // Delete results go to the playback delegate, unlike the other commands here, which
            // use the interface delegate.
            context_.reportPb([&](WiFiPlaybackDelegate& d, WiFiInterface* w) {
                d.myWiFiResultWiFiDeleteFiles(w, false);
            });
        }
    });
}

void WiFiCommands::WifiGetDSCVersion() {
    context_.async([this] {
        if (context_.postRequest(19, requestVersion) != 0) {
            context_.report([&](WiFiInterfaceDelegate& d, WiFiInterface* w) {
                d.myWiFiResultWiFiDSCVersion(w, nullptr);
            });
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Answers

void WiFiCommands::notificationCommon(const Dictionary& d) {
    // Serves the requests whose answer is just a result code. The code is sorted into busy, state
    // failure or success, and the process code then picks the reaction. A state failure is
    // announced through stateCall first, ahead of the report specific to the request.
    const int32_t code = WiFiLinkContext::codeOf(d);
    if (code == WIFI_RESULT_STILL_WAITING) {
        return;  // the request stays pending: its real answer follows
    }
    const bool failed = WiFiLinkContext::isStateCode(code);
    if (failed) {
        context_.stateCall(code, 0);
    }
    const bool busy = WiFiLinkContext::isBusyCode(code);
    const bool ok = code == WIFI_RESULT_SUCCESS;
    switch (context_.device().process()) {
        case 1:
            if (busy) {
                // A busy connect has its own retry count and delay in WiFiConnection, so it does
                // not go through retryLater.
                connection_.retryConnect();
            }
            break;
        case 2:
            connection_.disconnectAnswered(busy);
            break;
        case 5:
            if (busy) {
                context_.retryLater(requestStatus);
            }
            break;
        case 10:
            if (busy) {
                // Mode and setting changes report just state failures from here; a successful
                // answer passes without a delegate call.
                context_.retryLater(requestMode(backupMode_));
            } else if (failed) {
                context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
                    dl.myWiFiResultWiFiCameraMode(w, -1);
                });
            }
            break;
        case 12:
            if (busy) {
                context_.retryLater(requestParam(backupType_, backupValue_));
            } else if (failed) {
                context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
                    dl.myWiFiResultWiFiCameraParam(w, nullptr);
                });
            }
            break;
        case 13:
            if (busy) {
                context_.retryLater(requestStillCapture);
            } else {
                // Capture, like start of recording below, reports whatever is not busy: success
                // gives true with error 0, anything else false with the raw code.
                context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
                    dl.myWiFiResultWiFiStillCaptureError(w, ok, ok ? 0 : code);
                });
            }
            break;
        case 14:
            if (busy) {
                context_.retryLater(requestStartRec);
            } else {
                context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
                    dl.myWiFiResultWiFiStartRecError(w, ok, ok ? 0 : code);
                });
            }
            break;
        case 15:
            if (busy) {
                context_.retryLater(requestStopRec);
            } else if (failed) {
                // Success is not reported here. The delegate learns of a finished stop from
                // WiFiConnection::notificationNotify, when a camera status shows that recording
                // has ended.
                context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
                    dl.myWiFiResultWiFiStopRec(w, false);
                });
            }
            break;
        default:
            break;
    }
}

// Matches whole values, not bits: 256 gives 2, but a combination such as 24 (16 + 8) gives -1.
int64_t WiFiCommands::modeFromOpMode(uint32_t opMode) {
    switch (opMode) {
        case 16:
            return 0;
        case 8:
            return 1;
        case 256:
            return 2;
        case 512:
            return 3;
        case 8192:
            return 4;
        case 16384:
            return 5;
        default:
            return -1;
    }
}

void WiFiCommands::notificationStatus(const Dictionary& d) {
    const int32_t code = WiFiLinkContext::codeOf(d);
    const int64_t process = context_.device().process();
    // Drops answers that arrive after another request has taken over the process code, and codes
    // outside 0 to 10.
    if ((process != 5 && process != 9) || code < 0 || code > 10) {
        return;
    }
    _CameraStatus_t status{};
    const bool hasStatus = WiFiLinkContext::recordOf(d, kWiFiKeyStatus, status);
    // The status request answers with the record, the mode request with the mode.
    auto answer = [&](bool success) {
        if (process == 5) {
            // The delegate gets a null record both on failure and when a successful answer carried
            // no usable status, so the zeroed local is not mistaken for real data.
            const _CameraStatus_t* record = success && hasStatus ? &status : nullptr;
            context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
                dl.myWiFiResultWiFiStatus(w, record);
            });
        } else {
            const int64_t mode = success && hasStatus ? modeFromOpMode(status.opMode) : -1;
            context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
                dl.myWiFiResultWiFiCameraMode(w, mode);
            });
        }
    };
    if (code == WIFI_RESULT_SUCCESS) {
        answer(true);
    } else if (WiFiLinkContext::isStateCode(code)) {
        context_.stateCall(code, 0);
        answer(false);
    } else if (WiFiLinkContext::isBusyCode(code)) {
        // One request serves both process codes, so the retry does not need to know which was
        // asked.
        context_.retryLater(requestStatus);
    }
}

void WiFiCommands::notificationGetParam(const Dictionary& d) {
    const int32_t code = WiFiLinkContext::codeOf(d);
    const Value::Array* values = d.get(kWiFiKeyValues).array();
    // The eleven values are read by position, so a shorter list is refused as a whole instead of
    // filling part of the settings.
    if (code == WIFI_RESULT_SUCCESS && values != nullptr && values->size() >= 11) {
        // The order here is the order of the callback's values: index 0 goes to stillMode, index 6
        // to movieTimelaps and index 10 to EVComp. Reordering either side without the other would
        // silently swap settings.
        uint32_t* fields[] = {
            &params_.stillMode,     &params_.stillSize,    &params_.stillWhiteBalance,
            &params_.movieMode,     &params_.movieSize,    &params_.movieWhiteBalance,
            &params_.movieTimelaps, &params_.movieLoopRec, &params_.movieMotionDetect,
            &params_.viewMode,      &params_.EVComp};
        for (size_t i = 0; i < 11; ++i) {
            *fields[i] = static_cast<uint32_t>((*values)[i].toInt(0));
        }
        context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
            // The pointer refers to the member, which the next successful answer overwrites; a
            // delegate that wants to keep the settings should copy them.
            dl.myWiFiResultWiFiCameraParam(w, &params_);
        });
    } else if (code == WIFI_RESULT_SUCCESS || code == WIFI_RESULT_NOT_SUPPORTED || code == -1) {
        // A success with missing or too few values also ends here, so the delegate still gets an
        // answer, with null settings.
        context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
            dl.myWiFiResultWiFiCameraParam(w, nullptr);
        });
    } else if (WiFiLinkContext::isStateCode(code)) {
        context_.stateCall(code, 0);
    } else if (WiFiLinkContext::isBusyCode(code)) {
        context_.retryLater(requestParams);
    }
}

void WiFiCommands::notificationProfile(const Dictionary& d) {
    const int32_t code = WiFiLinkContext::codeOf(d);
    if (code == WIFI_RESULT_SUCCESS) {
        _PrivateProfile_t profile{};
        const bool has = WiFiLinkContext::recordOf(d, kWiFiKeyProfile, profile);
        context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
            // The pointer refers to a local record whose password is cleared right after the
            // report, so the delegate has to copy what it needs during the call.
            dl.myWiFiResultWiFiProfile(w, has ? &profile : nullptr);
        });
        // The network password is a secret: wiped from this copy once it has been handed on.
        std::memset(profile.password, 0, sizeof(profile.password));
    } else if (WiFiLinkContext::isStateCode(code)) {
        context_.stateCall(code, 0);
        context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
            dl.myWiFiResultWiFiProfile(w, nullptr);
        });
    } else if (WiFiLinkContext::isBusyCode(code)) {
        context_.retryLater(requestProfile);
    }
}

// Reads digits, one dot and more digits, then stops: "1.02b" gives 1.02, "1.2.3" gives 1.2 and
// "1." gives 1. Text that does not begin with a digit, such as "v1.0" or ".5", gives 0.
float WiFiCommands::versionNumber(const std::string& text) {
    size_t i = 0;
    float value = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + static_cast<float>(text[i] - '0');
        digits = true;
        ++i;
    }
    if (!digits) {
        return 0;
    }
    if (i < text.size() && text[i] == '.') {
        std::string fraction = "0.";
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            fraction.push_back(text[i]);
        }
        // More than the two characters "0." means that at least one digit followed the dot.
        if (fraction.size() > 2) {
            value += std::strtof(fraction.c_str(), nullptr);
        }
    }
    return value;
}

void WiFiCommands::notificationDSCVersion(const Dictionary& d) {
    const int32_t code = WiFiLinkContext::codeOf(d);
    if (code == WIFI_RESULT_SUCCESS) {
        const std::string* text = d.get(kWiFiKeyVersion).string();
        // A missing text sets the version to 0, which stopsHeartbeatWhileRecording treats as an
        // affected version. The failure branches leave the earlier number in place.
        dscVersion_ = text != nullptr ? versionNumber(*text) : 0;
        context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
            dl.myWiFiResultWiFiDSCVersion(w, text != nullptr ? text->c_str() : nullptr);
        });
    } else if (WiFiLinkContext::isStateCode(code)) {
        context_.stateCall(code, 0);
        context_.report([&](WiFiInterfaceDelegate& dl, WiFiInterface* w) {
            dl.myWiFiResultWiFiDSCVersion(w, nullptr);
        });
    } else if (WiFiLinkContext::isBusyCode(code)) {
        context_.retryLater(requestVersion);
    }
}
