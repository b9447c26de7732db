#pragma once
// Settings of the camera link's facade, read from the user defaults at each use:
//   camera addresses   the live-view client's keys (one address per camera, LiveViewSettings.h)
//   "CameraHTTPPort"      port of the cameras' web servers (80)
//   "CameraPlaybackPort"  port of the single-lens 4K camera's playback commands (9178)
//   "CameraUserName"      user name of the single-lens camera's requests ("knxnbxa")
//   "CameraConnectAnswerWaitMs"  longest wait for the answer to a connect (60000), scaled
//   "CameraProtocolTimeScale"  factor on the facade's waits and retry delays (1.0; tests shrink it)
// The camera password has no built-in value and is never stored in the defaults: it comes from
// the source the application installs (its credential store). It is never logged.
// Thread-safe.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class WiFiLinkSettings {
public:
    static constexpr const char* kHTTPPortKey = "CameraHTTPPort";
    static constexpr const char* kPlaybackPortKey = "CameraPlaybackPort";
    static constexpr const char* kUserNameKey = "CameraUserName";
    static constexpr const char* kConnectAnswerWaitKey = "CameraConnectAnswerWaitMs";
    static constexpr std::chrono::milliseconds kDefaultConnectAnswerWait{60000};
    static constexpr uint16_t kDefaultHTTPPort = 80;
    static constexpr uint16_t kDefaultPlaybackPort = 9178;
    static constexpr const char* kDefaultUserName = "knxnbxa";

    using PasswordSource = std::function<std::string()>;

    // Product 0 and 1: the single-lens address; anything else the dual-lens one.
    static std::string address(int64_t product);
    static uint16_t httpPort();
    static uint16_t playbackPort();
    static std::string userName();
    // "" when no source is installed or it has none.
    static std::string password();
    static void setPasswordSource(PasswordSource source);
    // Installs a source that reads the credential store's entry (kPasswordService,
    // kPasswordAccount) at each use; "" when it has none or the store cannot be reached.
    static void useSecureStore();
    static constexpr const char* kPasswordService = "camera";
    static constexpr const char* kPasswordAccount = "password";

    static double timeScale();
    // A documented wait, scaled.
    static std::chrono::milliseconds scaled(std::chrono::milliseconds documented);
    // The connect answer's bound, scaled.
    static std::chrono::milliseconds connectAnswerWait();
};
