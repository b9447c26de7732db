/*
 * Takes URL text apart, keeps the parts separate and writes them out again. parse works from
 * scheme to authority, then fragment, path and query, and gives up at the first fault. The path is
 * decoded once there and encoded once in build, so code in between must handle it in decoded form.
 * Credentials are split from the query in parse, and build joins them again only for
 * requestString.
 */
#include "camera/files/QFURL.h"

#include <cctype>

#include "platform/FileURL.h"

namespace {

// Where the credentials begin: the first query parameter named usr or pwd.
size_t credentialStart(std::string_view query) {
    // A name counts only at the start of a parameter: "a=1&pwd=x" gives 4, while "xpwd=1" gives no
    // match.
    for (size_t p = 0; p < query.size(); ++p) {
        if (p != 0 && query[p - 1] != '&') {
            continue;
        }
        std::string_view rest = query.substr(p);
        if (rest.starts_with("usr=") || rest.starts_with("pwd=")) {
            return p;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::optional<QFURL> QFURL::parse(std::string_view text) {
    // Unsigned, because bytes from 0x80 up could be negative as plain char and would then be
    // refused as control bytes. An escaped space, "%20", passes, since decoding comes later.
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7f) {
            return std::nullopt;
        }
    }
    size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0) {
        return std::nullopt;
    }
    QFURL url;
    url.scheme_ = lowercased(text.substr(0, schemeEnd));
    if (url.scheme_ != "http" && url.scheme_ != "https" && url.scheme_ != "file") {
        return std::nullopt;
    }
    std::string_view rest = text.substr(schemeEnd + 3);
    size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    // The delimiter stays in rest, which is therefore empty or begins with "/", "?" or "#".
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    if (authority.find('@') != std::string_view::npos) {
        return std::nullopt;
    }

    std::string_view host = authority;
    std::string_view port;
    // An IPv6 address has colons of its own, so the port is looked for only after the bracket:
    // "[::1]:8080" gives host "::1" and port "8080".
    if (authority.starts_with("[")) {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') {
                return std::nullopt;
            }
            port = after.substr(1);
        }
    } else if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    // "host:" with nothing after the colon counts as naming no port.
    if (!port.empty()) {
        // Five digits make at most 99999, so the sum below cannot overflow.
        if (port.size() > 5) {
            return std::nullopt;
        }
        unsigned value = 0;
        for (char c : port) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        // Zero is refused because port_ uses 0 for "no port named".
        if (value == 0 || value > 65535) {
            return std::nullopt;
        }
        url.port_ = static_cast<uint16_t>(value);
    }
    url.host_ = lowercased(host);
    if (url.isFile()) {
        if (!url.host_.empty() && url.host_ != "localhost") {
            return std::nullopt;
        }
        // "localhost" and an empty host mean the same for a file, so both are stored as empty and
        // compare equal.
        url.host_.clear();
        url.port_ = 0;
    } else if (url.host_.empty()) {
        return std::nullopt;
    }

    // The fragment goes before the query is looked for, so the "?" in "/a#b?c" starts no query.
    size_t fragment = rest.find('#');
    if (fragment != std::string_view::npos) {
        rest = rest.substr(0, fragment);
    }
    size_t queryStart = rest.find('?');
    std::string_view rawPath = rest.substr(0, queryStart);
    // Decoded only after the split, so an escaped "%3F" becomes a "?" in the path and does not
    // begin a query.
    auto path = decodePercent(rawPath);
    if (!path) {
        return std::nullopt;
    }
    url.path_ = path->empty() ? "/" : *path;
    if (queryStart != std::string_view::npos) {
        std::string_view query = rest.substr(queryStart + 1);
        size_t secret = credentialStart(query);
        if (secret == std::string_view::npos) {
            url.query_ = std::string(query);
        } else {
            // The first part keeps its closing "&", so build can simply append the second:
            // "a=1&pwd=x" becomes "a=1&" and "pwd=x". Ordinary parameters after the first
            // credential also go to the secret part.
            url.query_ = std::string(query.substr(0, secret));
            url.secretQuery_ = std::string(query.substr(secret));
        }
    }
    return url;
}

QFURL QFURL::fileURL(std::string_view path) {
    QFURL url;
    url.scheme_ = "file";
    url.path_ = std::string(path);
    return url;
}

QFURL QFURL::withOrigin(const QFURL& origin, std::string path, std::string query,
                        std::string secretQuery) {
    QFURL url;
    url.scheme_ = origin.scheme_;
    url.host_ = origin.host_;
    url.port_ = origin.port_;
    // Without the leading slash the path would run into the host: "cam" and "x" would be written
    // "camx".
    url.path_ = path.starts_with("/") ? std::move(path) : "/" + path;
    url.query_ = std::move(query);
    url.secretQuery_ = std::move(secretQuery);
    return url;
}

uint16_t QFURL::effectivePort() const {
    if (port_ != 0) {
        return port_;
    }
    if (scheme_ == "http") {
        return 80;
    }
    if (scheme_ == "https") {
        return 443;
    }
    return 0;
}

bool QFURL::sameOrigin(const QFURL& other) const {
    return scheme_ == other.scheme_ && host_ == other.host_ &&
           effectivePort() == other.effectivePort();
}

std::string QFURL::build(bool withSecret) const {
    std::string out = scheme_ + "://";
    if (!isFile()) {
        // Puts back the brackets that parse removed; otherwise the address's colons would read as
        // a port.
        out += host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
        if (port_ != 0) {
            out += ":" + std::to_string(port_);
        }
    }
    out += encodePath(path_);
    std::string query = query_;
    if (withSecret) {
        query += secretQuery_;
    }
    if (!query.empty()) {
        out += "?" + query;
    }
    return out;
}

std::string QFURL::toString() const { return build(false); }

std::string QFURL::requestString() const { return build(true); }

std::string QFURL::encodePath(std::string_view path) {
    return platform::FileURL::encodePath(path);
}

std::optional<std::string> QFURL::decodePercent(std::string_view text) {
    return platform::FileURL::decodePercent(text);
}

std::string QFURL::lastPathComponent(std::string_view path) {
    // Stops at one character so that "/" survives and gives an empty name; "/a/b/" gives "b".
    while (path.size() > 1 && path.ends_with("/")) {
        path.remove_suffix(1);
    }
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string QFURL::pathExtension(std::string_view path) {
    std::string name = lastPathComponent(path);
    size_t dot = name.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".jpg" has none, "a.tar.gz" has "gz".
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    return name.substr(dot + 1);
}

std::string QFURL::replacingPathExtension(std::string_view path, std::string_view extension) {
    std::string ext = pathExtension(path);
    std::string out(path);
    if (!ext.empty()) {
        // The extra 1 removes the dot: "/d/A.JPG" is cut to "/d/A", and "THM" then makes
        // "/d/A.THM".
        out.resize(out.size() - ext.size() - 1);
    }
    return out + "." + std::string(extension);
}

std::string QFURL::lowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // std::tolower is undefined for negative values other than EOF, hence the unsigned cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}
