/*
 * Converts between local paths and percent-encoded file URLs. toPath() does the parsing: it strips
 * the scheme and host, cuts off the query and fragment, then decodes. normalized() sends that
 * result back through fromPath(), so different spellings of one path end in the same text.
 */
#include "platform/FileURL.h"

#include <cctype>

#include "platform/PercentCoding.h"

namespace platform::FileURL {

namespace {

constexpr std::string_view kScheme = "file://";
constexpr std::string_view kLocalHost = "localhost";

// Only the text is lowered, so the prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string encodePath(std::string_view path) {
    return percentEncode(path, "/");
}

std::optional<std::string> decodePercent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Two characters must follow the percent sign: "%4" is refused, while "%41" gives 4 * 16 +
        // 1 = 65, the letter A.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

std::string fromPath(std::string_view path) {
    return std::string(kScheme) + encodePath(path);
}

std::optional<std::string> toPath(std::string_view urlOrPath) {
    if (urlOrPath.empty()) {
        return std::nullopt;
    }
    if (!startsWithNoCase(urlOrPath, kScheme)) {
        // Another scheme is no local file; a plain path never holds "://" before its first "/".
        const size_t scheme = urlOrPath.find("://");
        if (scheme != std::string_view::npos && urlOrPath.substr(0, scheme).find('/') ==
                                                    std::string_view::npos) {
            return std::nullopt;
        }
        // A plain path is not decoded, so a "%20" in it stays as three characters of the name.
        return std::string(urlOrPath);
    }
    std::string_view rest = urlOrPath.substr(kScheme.size());
    if (startsWithNoCase(rest, kLocalHost)) {
        rest.remove_prefix(kLocalHost.size());
    }
    // This also refuses a host that merely begins with the local name: "localhostx/a" leaves
    // "x/a", which has no leading slash.
    if (!rest.starts_with("/")) {
        return std::nullopt;  // a remote host, or no path
    }
    // The cut comes before decoding, so an escaped "%3F" or "%23" remains part of the file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::optional<std::string> path = decodePercent(rest);
    // C file functions end a path at the first zero byte, so a decoded "%00" would name a
    // different file.
    if (!path || path->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> normalized(std::string_view urlOrPath) {
    const std::optional<std::string> path = toPath(urlOrPath);
    if (!path || !path->starts_with("/")) {
        return std::nullopt;  // a relative path names no file URL
    }
    return fromPath(*path);
}

}  // namespace platform::FileURL
