#pragma once
// Local files as the pages hand them to each other: a "file://" URL whose path is
// percent-encoded, and back. Readers take either form, since older settings and callers hold a
// plain path. Thread rule: pure functions.

#include <optional>
#include <string>
#include <string_view>

namespace platform::FileURL {

// "file:///a%20b" of "/a b": every byte but the unreserved ones and "/" percent-encoded.
std::string fromPath(std::string_view path);

// The local path of a file URL ("file://" or "file://localhost" before the path, decoded), or
// a plain path as it stands. None for empty text, another scheme or a broken escape.
std::optional<std::string> toPath(std::string_view urlOrPath);

// The percent-encoded file URL of a file URL or an absolute plain path (the stored form); none
// as toPath, and for a relative path.
std::optional<std::string> normalized(std::string_view urlOrPath);

// Percent-encodes every byte except unreserved characters and "/".
std::string encodePath(std::string_view path);
// Decodes every "%XX"; none for a broken escape.
std::optional<std::string> decodePercent(std::string_view text);

}  // namespace platform::FileURL
