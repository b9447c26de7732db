#pragma once
// Reads one live-view connection: the HTTP response header, then part headers and part bodies
// in the camera's dialect (product 0: boundary-delimited parts, the first part after a connect
// dropped; products 1 and 2: Content-Length framed parts behind a 14-byte prefix). Complete
// parts go to a delivery function. Bad input fails the header or part with one log line;
// nothing is ever read outside the buffers.
// Thread rule: one reading thread at a time.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "camera/liveview/RepeatedLog.h"
#include "camera/liveview/SocketBuffer.h"

namespace camera {

class MultipartReader {
public:
    // Parts announced larger than this are refused before any byte is read.
    static constexpr int64_t kMaxPartBytes = 10'000'000;
    static constexpr size_t kMaxBoundaryBytes = 256;

    // Ok; Failed: the input was wrong but the connection can go on; Lost: the connection is
    // of no further use (closed, failed, stopped, or its framing can no longer be trusted).
    enum class Result { Ok, Failed, Lost };

    using Deliver = std::function<void(std::vector<uint8_t>&& part)>;
    using StopRequested = std::function<bool()>;

    // log: the client's log, which collapses repeated lines; null logs every line.
    MultipartReader(int product, bool audio, SocketBuffer& buffer, RepeatedLog* log = nullptr);

    // Starts a connection: no boundary yet; dropFirstPart drops the first part (product 0).
    void beginConnection(bool dropFirstPart);

    // 0: the response header, 1: a part header.
    Result GetHeaders(int part);
    Result RecvContents(const Deliver& deliver);

    // The whole per-connection loop of the receiver thread: response header, then parts, until
    // the connection is lost, a failure ends it (products 0 and 1) or stop is requested.
    void readStream(const StopRequested& stopRequested, const Deliver& deliver);

    // Splits at the first of the delimiter characters, skipping all delimiters that follow.
    static std::pair<std::string_view, std::string_view> GetKey(std::string_view text,
                                                                std::string_view delimiters);

    int status() const { return status_; }
    const std::string& boundary() const { return boundary_; }
    bool hasContentLength() const { return hasContentLength_; }
    int64_t contentLength() const { return contentLength_; }

private:
    enum class LineAction { Continue, EndHeader, Fail, Refuse };

    LineAction headerLine(std::string_view line);
    void takeBoundary(std::string_view params);
    Result RecvContents_KT410(const Deliver& deliver);
    Result RecvContents_KT420(const Deliver& deliver);
    bool readLineFeed();
    // Appends count bytes to the part as they arrive; false when the source failed first.
    bool appendPart(size_t count);
    // Moves count bytes that are already buffered into the part.
    void appendBuffered(size_t count);
    void deliverPart(const Deliver& deliver);
    bool SearchNextBoundary();
    // The result of a failed receive: a timeout leaves product 2 on its connection.
    Result receiveFailure() const;

    const int product_;
    const bool audio_;
    SocketBuffer& buffer_;
    RepeatedLog& log_;
    std::string boundary_;
    std::string delimiter_;  // "\n--" + boundary_
    int64_t contentLength_ = 0;
    bool hasContentLength_ = false;
    bool dropFirstPart_ = false;
    int status_ = 0;
    // The part being read: it grows with its bytes, never with the announced length, and keeps
    // its room from one part that was not delivered to the next.
    std::vector<uint8_t> part_;
};

}  // namespace camera
