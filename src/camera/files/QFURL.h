#pragma once
// A parsed http, https or file URL, built from its parts so that outside text can never change
// its scheme, host or port. The path is held decoded (raw bytes, any encoding) and is
// percent-encoded per segment when the URL is written out. Query parameters from "usr=" or
// "pwd=" on are credentials: they live apart in secretQuery, which only requestString() adds,
// so the written, stored and logged form of a URL never carries them.
// Thread rule: a value type.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QFURL {
public:
    // Parses an absolute URL. Refuses unknown schemes, user information ("@" in the authority),
    // bad ports, control bytes and a bad percent escape.
    static std::optional<QFURL> parse(std::string_view text);
    // file:// URL of a local path (bytes as they are on disk).
    static QFURL fileURL(std::string_view path);
    // Scheme, host and port of origin, with the given decoded path and raw queries.
    static QFURL withOrigin(const QFURL& origin, std::string path, std::string query = {},
                            std::string secretQuery = {});

    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }
    // 0 when the URL names no port.
    uint16_t port() const { return port_; }
    // The port a request goes to: the named one or the scheme's own.
    uint16_t effectivePort() const;
    const std::string& path() const { return path_; }
    const std::string& query() const { return query_; }
    const std::string& secretQuery() const { return secretQuery_; }
    bool isFile() const { return scheme_ == "file"; }

    void setPort(uint16_t port) { port_ = port; }
    void setPath(std::string path) { path_ = std::move(path); }
    void setQuery(std::string query) { query_ = std::move(query); }
    void setSecretQuery(std::string secret) { secretQuery_ = std::move(secret); }

    // Same scheme, host and effective port.
    bool sameOrigin(const QFURL& other) const;

    // The URL without credentials: what is stored, shown and logged.
    std::string toString() const;
    // The URL as sent, credentials included. Never log it.
    std::string requestString() const;

    // Percent-encodes every byte except unreserved characters and "/".
    static std::string encodePath(std::string_view path);
    // Answers nothing for a broken escape.
    static std::optional<std::string> decodePercent(std::string_view text);
    // The last path component ("" for none) and the extension after its last dot.
    static std::string lastPathComponent(std::string_view path);
    static std::string pathExtension(std::string_view path);
    // The path with its extension replaced (or added when it has none).
    static std::string replacingPathExtension(std::string_view path, std::string_view extension);
    static std::string lowercased(std::string_view text);

private:
    std::string build(bool withSecret) const;

    std::string scheme_;
    std::string host_;
    uint16_t port_ = 0;
    std::string path_;
    std::string query_;
    std::string secretQuery_;
};
