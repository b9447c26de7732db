/*
 * Builds the request URLs for listing, fetching, previewing and playing files on the camera's HTTP
 * server. Each URL builder first obtains an origin (scheme, host and port) from the link settings,
 * then adds path and query through QFURL::withOrigin. An empty origin is passed straight back, so
 * callers must be ready for nullopt. Account data goes into the separate last argument, and just
 * for product 0.
 */
#include "camera/interface/WiFiCameraURLs.h"

#include "camera/interface/WiFiLinkSettings.h"
#include "platform/Log.h"

namespace {

// The search text must not be empty, or the loop would match without end. The position moves past
// the inserted text, so a replacement that contains the search text, such as LoopRecording
// becoming SCN/LoopRecording, is not matched a second time.
std::string replacingAll(std::string text, std::string_view from, std::string_view to) {
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
    return text;
}

}  // namespace

std::optional<QFURL> WiFiCameraURLs::origin(int64_t product, uint16_t port, bool namePort) {
    const std::string host = WiFiLinkSettings::address(product);
    std::string text = "http://" + host;
    // Port 80 is the HTTP default and is left out unless namePort asks for it, so product 1's list
    // spells out ":80" while its file bodies do not.
    if (namePort || port != 80) {
        text += ":" + std::to_string(port);
    }
    text += "/";
    auto url = QFURL::parse(text);
    // The parsed host must equal the setting as written: a value such as "a/b" would parse with
    // host "a" and is refused here.
    if (!url || url->host() != host) {
        platform::Log::line("WiFiInterface: the camera address setting is not a host");
        return std::nullopt;
    }
    return url;
}

std::string WiFiCameraURLs::credentials(const std::string& key) {
    return "usr=" + WiFiLinkSettings::userName() + "&pwd=" + WiFiLinkSettings::password() + "&" +
           key;
}

std::optional<QFURL> WiFiCameraURLs::fileList(int64_t product, const std::string& key,
                                              bool withKey) {
    const uint16_t port = WiFiLinkSettings::httpPort();
    if (product == 0) {
        auto o = origin(0, port, false);
        if (!o) {
            return o;
        }
        return QFURL::withOrigin(*o, "/", "custom=1&", credentials(withKey ? key : ""));
    }
    if (product == 1) {
        auto o = origin(1, port, true);
        if (!o) {
            return o;
        }
        return QFURL::withOrigin(*o, "/", "custom=1");
    }
    auto o = origin(2, port, false);
    if (!o) {
        return o;
    }
    return QFURL::withOrigin(*o, "/", "cmd=filelist");
}

std::optional<QFURL> WiFiCameraURLs::lastFile() {
    auto o = origin(2, WiFiLinkSettings::httpPort(), false);
    if (!o) {
        return o;
    }
    return QFURL::withOrigin(*o, "/", "cmd=filelist&last=1&type=basic");
}

std::optional<QFURL> WiFiCameraURLs::fileBody(int64_t product, const std::string& accessPath,
                                              const std::string& key) {
    // Unknown products fold into 2, so they get the dual-lens host and no credentials.
    const int64_t p = product == 0 || product == 1 ? product : 2;
    auto o = origin(p, WiFiLinkSettings::httpPort(), false);
    if (!o) {
        return o;
    }
    return QFURL::withOrigin(*o, accessPath, "", p == 0 ? credentials(key) : "");
}

std::optional<QFURL> WiFiCameraURLs::screennail(int64_t product, const std::string& path,
                                                long index, const std::string& key) {
    const int64_t p = product == 0 || product == 1 ? product : 2;
    auto o = origin(p, WiFiLinkSettings::httpPort(), false);
    if (!o) {
        return o;
    }
    if (p == 0) {
        return QFURL::withOrigin(*o, scnPath(path), "", credentials(key));
    }
    if (p == 1) {
        return QFURL::withOrigin(*o, path);
    }
    return QFURL::withOrigin(*o, path, "cmd=get&type=SCN&dcfIdx=" + std::to_string(index));
}

std::optional<QFURL> WiFiCameraURLs::lensCalibration() {
    auto o = origin(2, WiFiLinkSettings::httpPort(), false);
    if (!o) {
        return o;
    }
    return QFURL::withOrigin(*o, "/", "cmd=get&type=lensCalib");
}

std::optional<QFURL> WiFiCameraURLs::playback(const std::string& accessPath,
                                              std::string_view command) {
    auto o = origin(1, WiFiLinkSettings::playbackPort(), true);
    if (!o) {
        return o;
    }
    return QFURL::withOrigin(*o, accessPath, "cmd=" + std::string(command));
}

std::string WiFiCameraURLs::scnPath(const std::string& path) {
    std::string p;
    // LoopRecording is tested before DCIM and just one of the two is rewritten:
    // "/DCIM/LoopRecording/A.MP4" becomes "/DCIM/SCN/LoopRecording/A.SCN", while "/DCIM/100/A.JPG"
    // becomes "/SCN/100/A.SCN".
    if (path.find("LoopRecording") != std::string::npos) {
        p = replacingAll(path, "LoopRecording", "SCN/LoopRecording");
    } else if (path.find("DCIM") != std::string::npos) {
        p = replacingAll(path, "DCIM", "SCN");
    } else {
        p = path;
    }
    // Too short to end in ".EXT": nothing to cut.
    if (p.size() >= 4) {
        p.resize(p.size() - 4);
    }
    return p + ".SCN";
}
