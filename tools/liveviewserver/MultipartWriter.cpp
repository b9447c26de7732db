/*
 * Builds a multipart reply in one growing buffer, with chained calls adding bytes in the order
 * they are to be sent. The response headers come first and make the next part the first one; each
 * part then adds its boundary line, headers, optional prefix and payload. The position of each
 * boundary line is kept, so the offsets can later serve as places to split the writes.
 */
#include "liveviewserver/MultipartWriter.h"

namespace liveviewserver {

MultipartWriter::MultipartWriter(int dialect, std::string boundary)
    : dialect_(dialect), boundary_(std::move(boundary)) {}

std::string MultipartWriter::prefix(size_t payloadBytes) {
    // Our own stand-in for the camera's 12 bytes: a tag, a counter and the payload length.
    std::string p = "ZPFX";
    // The length goes out high byte first: 300 becomes 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8) {
        p.push_back(static_cast<char>((payloadBytes >> shift) & 0xFF));
    }
    p += "\r\n\r\n";
    return p;
}

MultipartWriter& MultipartWriter::response(int status, std::string_view contentTypeValue) {
    bytes_ += "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") + "\r\n";
    // Any other status ends here with an empty body and leaves firstPart_ as it was.
    if (status != 200) {
        bytes_ += "Content-Length: 0\r\n\r\n";
        return *this;
    }
    bytes_ += "Content-Type: ";
    if (!contentTypeValue.empty()) {
        bytes_ += contentTypeValue;
    } else if (dialect_ == 2) {
        bytes_ += "multipart/x-mixed-replace; boundarydonotcross=" + boundary_;
    } else {
        bytes_ += "multipart/x-mixed-replace; boundary=" + boundary_;
    }
    bytes_ += "\r\nCache-Control: no-cache\r\n\r\n";
    firstPart_ = true;
    return *this;
}

MultipartWriter& MultipartWriter::part(std::string_view type, std::string_view payload) {
    // The declared length covers the prefix as well as the payload.
    size_t length = payload.size() + (dialect_ == 0 ? 0 : kPrefixBytes);
    return partWithLength(type, payload, std::to_string(length));
}

// The length text is written unchecked, so it may disagree with the payload; the prefix still
// carries the real size.
MultipartWriter& MultipartWriter::partWithLength(std::string_view type, std::string_view payload,
                                                 std::string_view lengthText) {
    // The boundary line comes before every part; after a body it follows CR LF.
    const size_t start = bytes_.size();
    if (!firstPart_) {
        bytes_ += "\r\n";
    }
    bytes_ += "--" + boundary_ + "\r\n";
    // The span includes the leading CR LF: with boundary "abc" the first is 7 bytes long, later
    // ones 9.
    delimiters_.emplace_back(start, bytes_.size() - start);
    firstPart_ = false;
    bytes_ += "Content-Type: ";
    bytes_ += type;
    bytes_ += "\r\nContent-Length: ";
    bytes_ += lengthText;
    bytes_ += "\r\n\r\n";
    if (dialect_ != 0) {
        bytes_ += prefix(payload.size());
    }
    bytes_ += payload;
    return *this;
}

MultipartWriter& MultipartWriter::raw(std::string_view bytes) {
    bytes_ += bytes;
    return *this;
}

// Gives one offset per delimiter byte: a span at 50 of length 3 yields 50, 51 and 52.
std::vector<size_t> MultipartWriter::delimiterByteOffsets() const {
    std::vector<size_t> offsets;
    for (auto [offset, length] : delimiters_) {
        for (size_t i = 0; i < length; ++i) {
            offsets.push_back(offset + i);
        }
    }
    return offsets;
}

}  // namespace liveviewserver
