#pragma once
// The 64 KB receive buffer of one live-view connection: header lines are cut from it, body bytes
// pass through it into part buffers. A line that does not end within the buffer is an error,
// never an overflow. Thread rule: one reading thread at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "camera/liveview/ByteSource.h"

namespace camera {

class SocketBuffer {
public:
    static constexpr size_t kCapacity = 65536;

    // Why the last attempt to get more bytes failed; Full: no room left for the rest of a line.
    enum class Failure { None, Closed, Timeout, Error, Aborted, Full };

    explicit SocketBuffer(ByteSource& source);

    const uint8_t* data() const { return buffer_.data() + readPos_; }
    size_t available() const { return fill_ - readPos_; }
    void consume(size_t count);
    // Moves the unread bytes to the front and receives once. False (failure() set) when nothing
    // came or the buffer is already full of unread bytes.
    bool receiveMore();
    Failure failure() const { return failure_; }
    // Bytes consumed since construction; lets callers tell progress from a stall.
    uint64_t consumedTotal() const { return consumedTotal_; }
    // Bytes that came in through this buffer rather than straight into a caller's memory.
    uint64_t bufferedTotal() const { return bufferedTotal_; }

    // One line without its CR LF or LF. With continuation, a following line that starts with a
    // space or tab joins it (its line end turned into spaces). With skipEmptyOnce, one empty
    // line before it is passed over. Empty optional when receiving failed or the line does not
    // fit in the buffer.
    std::optional<std::string> GetLine(bool continuation, bool skipEmptyOnce);

    // Copies count bytes to out (or drops them when out is null), buffered bytes first, then
    // straight from the source. False when the source failed first.
    bool read(uint8_t* out, size_t count);

    void clear();

private:
    std::optional<std::string> takeLine(bool continuation);

    ByteSource& source_;
    std::vector<uint8_t> buffer_;
    size_t fill_ = 0;
    size_t readPos_ = 0;
    uint64_t consumedTotal_ = 0;
    uint64_t bufferedTotal_ = 0;
    Failure failure_ = Failure::None;
};

}  // namespace camera
