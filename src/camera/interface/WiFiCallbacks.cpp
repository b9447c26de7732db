/*
 * Turns the camera protocol's callbacks into notifications. Each callback fills a dictionary with
 * its result, its payload and the caller's user value, and hands it to post, which logs exceptions
 * from observers instead of passing them on. Payloads are copied into the dictionary first, so
 * observers do not read the protocol's own memory. In the reply callbacks a null payload leaves
 * its key out, so observers must check for the key before using it.
 */
#include "camera/interface/WiFiCallbacks.h"

#include <cstring>
#include <exception>
#include <memory>

#include "camera/interface/WiFiNotifications.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

using platform::Dictionary;
using platform::Value;

namespace {

// data must point to at least size readable bytes.
Value bytesOf(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    return Value(Value::Bytes(p, p + size));
}

// A fixed 16-byte field copied whole, whatever the text inside.
Value field16(const char* text) {
    // Does not stop at a terminator, so text must have 16 readable bytes, and a full 16-character
    // text ends without a zero.
    Value::Bytes b(16, 0);
    std::memcpy(b.data(), text, 16);
    return Value(std::move(b));
}

void post(const char* name, const Dictionary& info) {
    // Nothing may escape into the protocol's C callers.
    try {
        platform::NotificationCenter::defaultCenter().post(name, nullptr, info);
    } catch (const std::exception& e) {
        platform::Log::format("WiFiCallbacks: %s observer failed: %s", name, e.what());
    } catch (...) {
        // Catches exceptions not derived from std::exception, which carry no text to log.
        platform::Log::format("WiFiCallbacks: %s observer failed", name);
    }
}

void postBuffer(const char* name, const uint8_t* bytes, int32_t size, void* user) {
    Dictionary info;
    // The buffer key is present even without data, holding empty bytes. The size test also keeps a
    // negative size from turning into a huge unsigned length in bytesOf.
    info.set(kWiFiKeyBuff,
             bytes != nullptr && size > 0 ? bytesOf(bytes, size) : Value(Value::Bytes()));
    // The empty deleter means the dictionary does not own user: the object behind it must outlive
    // every observer that uses it.
    info.set(kWiFiKeyCbrParam, Value::fromObject(std::shared_ptr<void>(user, [](void*) {})));
    post(name, info);
}

}  // namespace

void zubwifi_clientfound_callback(uint16_t port, const char* address, const char* product,
                                  uint64_t user) {
    Dictionary info;
    info.set(kWiFiKeyPort, Value(static_cast<int64_t>(port)));
    // Without an address the product is dropped as well, so neither key is set.
    if (address != nullptr) {
        info.set(kWiFiKeyIP, field16(address));
        if (product != nullptr) {
            info.set(kWiFiKeyProduct, field16(product));
        } else {
            // Sixteen zeros stand for a missing product, so observers that find an address also
            // find a 16-byte product.
            info.set(kWiFiKeyProduct, Value(Value::Bytes(16, 0)));
        }
    }
    info.set(kWiFiKeyParam, Value(user));
    post(MSG_WiFiClientFound, info);
}

void zubwifi_connect_commonresult_callback(int result, const uint64_t* params, uint64_t user) {
    Dictionary info;
    info.set(kWiFiKeyError, Value(result));
    if (params != nullptr) {
        // Reads only the first element and stores it as a single number, whereas the parameter
        // reply below stores an array under the same key.
        info.set(kWiFiKeyValues, Value(params[0]));
    }
    info.set(kWiFiKeyParam, Value(user));
    post(MSG_WiFiConnect, info);
}

void zubwifi_commonresult_callback(int result, uint64_t user) {
    post(MSG_WiFiCommonReply,
         Dictionary{{kWiFiKeyError, Value(result)}, {kWiFiKeyParam, Value(user)}});
}

void zubwifi_getcamparam_callback(int result, const uint64_t* params, uint64_t user) {
    Dictionary info;
    info.set(kWiFiKeyError, Value(result));
    if (params != nullptr) {
        Value::Array values;
        // params must hold PARAM_COUNT elements; parameter i ends up at index i of the array.
        for (int i = 0; i < PARAM_COUNT; ++i) {
            values.emplace_back(params[i]);
        }
        info.set(kWiFiKeyValues, Value(std::move(values)));
    }
    info.set(kWiFiKeyParam, Value(user));
    post(MSG_WiFiGetParams, info);
}

void zubwifi_getcamerastatus_callback(int result, const _CameraStatus_t* status, uint64_t user) {
    Dictionary info;
    info.set(kWiFiKeyError, Value(result));
    if (status != nullptr) {
        // The struct travels as its raw bytes, so observers must read it back with the same layout
        // and size.
        info.set(kWiFiKeyStatus, bytesOf(status, sizeof(*status)));
    }
    info.set(kWiFiKeyParam, Value(user));
    post(MSG_WiFiGetStatus, info);
}

void zubwifi_getprivateprofile_callback(int result, const _PrivateProfile_t* profile,
                                        uint64_t user) {
    Dictionary info;
    info.set(kWiFiKeyError, Value(result));
    if (profile != nullptr) {
        // Also a raw struct image, sized by the type and not by the sender.
        info.set(kWiFiKeyProfile, bytesOf(profile, sizeof(*profile)));
    }
    info.set(kWiFiKeyParam, Value(user));
    post(MSG_WiFiGetProfile, info);
}

void zubwifi_getdscversion_callback(int result, const char* version, uint64_t user) {
    Dictionary info;
    info.set(kWiFiKeyError, Value(result));
    if (version != nullptr) {
        // version must end with a zero, since its length is found by searching for one.
        info.set(kWiFiKeyVersion, Value(std::string(version)));
    }
    info.set(kWiFiKeyParam, Value(user));
    post(MSG_WiFiGetDSCVersion, info);
}

void zubwifi_notifi_callback(int result, int notify, const _CameraStatus_t* status, uint64_t user) {
    Dictionary info;
    info.set(kWiFiKeyError, Value(result));
    info.set(kWiFiKeyNotify, Value(notify));
    // A notification may come without a status; its notify code is posted all the same.
    if (status != nullptr) {
        info.set(kWiFiKeyStatus, bytesOf(status, sizeof(*status)));
    }
    info.set(kWiFiKeyParam, Value(user));
    post(MSG_WiFiNotification, info);
}

// The three stream callbacks differ only in the notification name. postBuffer copies the bytes on
// each call, so every frame costs one copy.
void lvc_callback(const uint8_t* bytes, int32_t size, void* user) {
    postBuffer(MSG_WiFiLiveView, bytes, size, user);
}

void lvc_callback_audio(const uint8_t* bytes, int32_t size, void* user) {
    postBuffer(MSG_WiFiLiveViewAudio, bytes, size, user);
}

void playback_callback(const uint8_t* bytes, int32_t size, void* user) {
    postBuffer(MSG_WiFiPlayBack, bytes, size, user);
}
