#pragma once
// Builds the bytes a camera sends on its live-view connection, in each of the three dialects:
// dialect 0 frames parts by boundary lines, dialects 1 and 2 by Content-Length with a 12-byte
// prefix before each payload. Records where every boundary sequence lies so tests can split
// writes at each of its bytes.
// Thread rule: a value type.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace liveviewserver {

class MultipartWriter {
public:
    static constexpr size_t kPrefixBytes = 12;

    explicit MultipartWriter(int dialect, std::string boundary = "zssframe");

    // The response's status line and header. contentType empty: the dialect's usual
    // multipart type line with the boundary.
    MultipartWriter& response(int status = 200, std::string_view contentTypeValue = {});
    // One part; dialects 1 and 2 put a 12-byte prefix before the payload.
    MultipartWriter& part(std::string_view type, std::string_view payload);
    // One part whose announced length is given, whatever the payload.
    MultipartWriter& partWithLength(std::string_view type, std::string_view payload,
                                    std::string_view lengthText);
    MultipartWriter& raw(std::string_view bytes);

    const std::string& bytes() const { return bytes_; }
    // [offset, length) of each boundary sequence ("\r\n--boundary\r\n" or its dialect form).
    const std::vector<std::pair<size_t, size_t>>& delimiters() const { return delimiters_; }
    // Every byte offset inside a boundary sequence.
    std::vector<size_t> delimiterByteOffsets() const;

    const std::string& boundary() const { return boundary_; }
    int dialect() const { return dialect_; }

    static std::string prefix(size_t payloadBytes);

private:
    int dialect_;
    std::string boundary_;
    std::string bytes_;
    bool firstPart_ = true;
    std::vector<std::pair<size_t, size_t>> delimiters_;
};

}  // namespace liveviewserver
