#pragma once
// The plain callbacks that the facade hands to the flat camera interface and the live-view
// client. Each copies its arguments into one dictionary and posts one internal notification
// (names and keys in WiFiNotifications.h) on the default centre, synchronously on the calling
// thread; none keeps anything it was given.
// Thread rule: stateless; called on the protocol's, discovery's or live-view client's threads.

#include <cstdint>

#include "camera/protocol/QWFTypes.h"

void zubwifi_clientfound_callback(uint16_t port, const char* address, const char* product,
                                  uint64_t user);
void zubwifi_connect_commonresult_callback(int result, const uint64_t* params, uint64_t user);
void zubwifi_commonresult_callback(int result, uint64_t user);
void zubwifi_getcamparam_callback(int result, const uint64_t* params, uint64_t user);
void zubwifi_getcamerastatus_callback(int result, const _CameraStatus_t* status, uint64_t user);
void zubwifi_getprivateprofile_callback(int result, const _PrivateProfile_t* profile,
                                        uint64_t user);
void zubwifi_getdscversion_callback(int result, const char* version, uint64_t user);
void zubwifi_notifi_callback(int result, int notify, const _CameraStatus_t* status, uint64_t user);
// "CBRPARAM" carries the user value as a non-owning shared object of type void.
void lvc_callback(const uint8_t* bytes, int32_t size, void* user);
void lvc_callback_audio(const uint8_t* bytes, int32_t size, void* user);
void playback_callback(const uint8_t* bytes, int32_t size, void* user);
