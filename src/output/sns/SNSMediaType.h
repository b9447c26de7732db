#pragma once
// The media type that an upload of a local file declares, from the file's extension (the
// services take the type of what is sent; an unknown extension is plain bytes).
// Thread rule: a pure function.

#include <string>

namespace SNSMediaType {

// "/a/b.MP4" → "video/mp4", "x.jpg" → "image/jpeg", "x.bin" → "application/octet-stream".
std::string forPath(const std::string& path);

}  // namespace SNSMediaType
