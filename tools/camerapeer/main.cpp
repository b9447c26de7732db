// A simulated camera on 127.0.0.1 that the application (or a test) can be pointed at.
//   camerapeer [--camera 410|420|430] [--fps N] [--config DIR]
// Prints the user defaults that point the application at it, one "key=value" a line; with
// --config they are also written into DIR's settings file (start the application with
// XDG_CONFIG_HOME=DIR). Runs until interrupted.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "CameraPeer.h"
#include "platform/UserDefaults.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) {
    stopRequested = 1;
}

std::string text(const platform::Value& v) {
    return v.isNumber() && v.type() == platform::Value::Type::Double ? std::to_string(v.toDouble())
           : v.isNumber()                                            ? std::to_string(v.toInt())
                                                                     : v.toString();
}

}  // namespace

int main(int argc, char** argv) {
    camerapeer::PeerOptions options;
    std::string config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--camera" && hasValue) {
            options.camera = std::atoi(argv[++i]);
        } else if (arg == "--fps" && hasValue) {
            options.framesPerSecond = std::atoi(argv[++i]);
        } else if (arg == "--config" && hasValue) {
            config = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: camerapeer [--camera 410|420|430] [--fps N] [--config DIR]\n");
            return 2;
        }
    }
    if (options.camera != 410 && options.camera != 420 && options.camera != 430) {
        std::fprintf(stderr, "camerapeer: the camera is 410, 420 or 430\n");
        return 2;
    }
    camerapeer::CameraPeer peer(options);
    const platform::Status started = peer.start();
    if (!started) {
        std::fprintf(stderr, "camerapeer: %s\n", started.message().c_str());
        return 1;
    }
    const platform::Dictionary defaults = peer.userDefaults();
    if (!config.empty()) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        for (const auto& [key, value] : defaults) {
            const platform::Status s = platform::UserDefaults::standard().set(key, value);
            if (!s) {
                std::fprintf(stderr, "camerapeer: %s\n", s.message().c_str());
                return 1;
            }
        }
    }
    for (const auto& [key, value] : defaults) {
        std::printf("%s=%s\n", key.c_str(), text(value).c_str());
    }
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (stopRequested == 0) {
        pause();
    }
    return 0;
}
