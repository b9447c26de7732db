/*
 * Supplies the shared strings by which a notification's sender and receiver agree on its name and
 * on the entries of its dictionary. As inline constexpr variables they have one definition across
 * all files that include them. Both sides should use the constants, because several texts differ
 * from their identifiers.
 */
#pragma once
// Names and user-info keys of the camera link's internal notifications: the protocol and
// live-view callbacks post them, and only WiFiInterface observes them.
// Thread rule: constants.

inline constexpr const char* MSG_WiFiClientFound = "WiFiClientFound";
inline constexpr const char* MSG_WiFiConnect = "WiFiConnect";
inline constexpr const char* MSG_WiFiGetParams = "WiFiGetParams";
// The text keeps the MSG_ prefix, unlike the other names here.
inline constexpr const char* MSG_WiFiCommonReply = "MSG_WiFiCommonReply";
inline constexpr const char* MSG_WiFiGetStatus = "WiFiGetStatus";
inline constexpr const char* MSG_WiFiGetProfile = "WiFiGetProfile";
// The text lacks the "Get" of the identifier.
inline constexpr const char* MSG_WiFiGetDSCVersion = "WiFiDSCVersion";
inline constexpr const char* MSG_WiFiNotification = "WiFiNotification";
inline constexpr const char* MSG_WiFiLiveView = "WiFiLiveView";
inline constexpr const char* MSG_WiFiLiveViewAudio = "WiFiLiveViewAudio";
inline constexpr const char* MSG_WiFiPlayBack = "WiFiPlayBack";

// WiFiLinkContext::codeOf reads the answer code from this entry as an integer, handing over -1 as
// the fallback.
inline constexpr const char* kWiFiKeyError = "ERROR";
inline constexpr const char* kWiFiKeyParam = "PARAM";
inline constexpr const char* kWiFiKeyValues = "VALUES";
inline constexpr const char* kWiFiKeyStatus = "STATUS";
inline constexpr const char* kWiFiKeyProfile = "PROFILE";
inline constexpr const char* kWiFiKeyNotify = "NOTIFY";
inline constexpr const char* kWiFiKeyVersion = "VERSION";
inline constexpr const char* kWiFiKeyPort = "PORT";
inline constexpr const char* kWiFiKeyIP = "IP";
inline constexpr const char* kWiFiKeyProduct = "PRODUCT";
// Holds raw bytes; the live view's frame handler and its sound handler both read their payload
// from it.
inline constexpr const char* kWiFiKeyBuff = "BUFF";
inline constexpr const char* kWiFiKeyCbrParam = "CBRPARAM";
