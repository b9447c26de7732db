#pragma once
// The camera's HTTP request URLs per product (0 single-lens, 1 single-lens 4K, anything else
// dual-lens), built from their parts so that a camera path can never change the host or port.
// The single-lens camera's user name, password and key go into the URL's secret query, which
// only the request itself carries (never the logged or stored form).
// Thread rule: stateless.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "camera/files/QFURL.h"

class WiFiCameraURLs {
public:
    // List (and the file manager's base); withKey adds the camera key for product 0.
    static std::optional<QFURL> fileList(int64_t product, const std::string& key, bool withKey);
    static std::optional<QFURL> lastFile();
    static std::optional<QFURL> fileBody(int64_t product, const std::string& accessPath,
                                         const std::string& key);
    // Product 0: path is the screennail path; others: the access path and the file index.
    static std::optional<QFURL> screennail(int64_t product, const std::string& path, long index,
                                           const std::string& key);
    static std::optional<QFURL> lensCalibration();
    // command: "getinfo", "seek&frame=0" or "stop".
    static std::optional<QFURL> playback(const std::string& accessPath, std::string_view command);

    // The single-lens camera's screennail path: DCIM or LoopRecording folders moved under SCN
    // and the extension replaced by ".SCN"; a path too short for an extension just gains it.
    static std::string scnPath(const std::string& path);

private:
    static std::optional<QFURL> origin(int64_t product, uint16_t port, bool namePort);
    static std::string credentials(const std::string& key);
};
