/*
 * Buffers the bytes of one connection between fill_ and readPos_, and serves them as lines or as
 * raw counts. takeLine looks for a line end and calls receiveMore until it finds one, while read
 * empties the buffer first and then bypasses it. Both paths leave the reason for a failed receive
 * in failure_, which callers consult after a false or empty result.
 */
#include "camera/liveview/SocketBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/Log.h"

namespace camera {
namespace {

SocketBuffer::Failure failureOf(ByteSource::Result result) {
    switch (result) {
        case ByteSource::Result::Ok:
            return SocketBuffer::Failure::None;
        case ByteSource::Result::Closed:
            return SocketBuffer::Failure::Closed;
        case ByteSource::Result::Timeout:
            return SocketBuffer::Failure::Timeout;
        case ByteSource::Result::Aborted:
            return SocketBuffer::Failure::Aborted;
        case ByteSource::Result::Error:
            break;
    }
    return SocketBuffer::Failure::Error;
}

}  // namespace

SocketBuffer::SocketBuffer(ByteSource& source) : source_(source), buffer_(kCapacity) {}

// Asking for more than is unread consumes just what is there. Going back to offset 0 once
// everything is read saves receiveMore a move and gives it the whole capacity.
void SocketBuffer::consume(size_t count) {
    count = std::min(count, available());
    readPos_ += count;
    consumedTotal_ += count;
    if (readPos_ == fill_) {
        readPos_ = fill_ = 0;
    }
}

bool SocketBuffer::receiveMore() {
    // The move changes what data() points to, so a pointer taken before this call must be fetched
    // again.
    if (readPos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + readPos_, fill_ - readPos_);
        fill_ -= readPos_;
        readPos_ = 0;
    }
    if (fill_ == kCapacity) {
        failure_ = Failure::Full;
        return false;
    }
    size_t got = 0;
    ByteSource::Result result = source_.receive(buffer_.data() + fill_, kCapacity - fill_, got);
    // Ok with zero bytes counts as an error; otherwise the loops that call this could spin without
    // progress.
    if (result != ByteSource::Result::Ok || got == 0) {
        failure_ = result == ByteSource::Result::Ok ? Failure::Error : failureOf(result);
        return false;
    }
    fill_ += got;
    bufferedTotal_ += got;
    failure_ = Failure::None;
    return true;
}

std::optional<std::string> SocketBuffer::takeLine(bool continuation) {
    size_t scanFrom = 0;  // relative to readPos_, which receiveMore may move
    for (;;) {
        const uint8_t* start = buffer_.data() + readPos_;
        const size_t avail = fill_ - readPos_;
        const void* found = scanFrom < avail ? std::memchr(start + scanFrom, '\n', avail - scanFrom)
                                             : nullptr;
        if (found == nullptr) {
            // The bytes seen so far hold no line end, so the next search starts behind them. The
            // offset is relative to readPos_ and stays right when the bytes move.
            scanFrom = avail;
            if (!receiveMore()) {
                if (failure_ == Failure::Full) {
                    platform::Log::format("Line too long: no line end in %zu bytes.", kCapacity);
                }
                return std::nullopt;
            }
            continue;
        }
        size_t newline = static_cast<const uint8_t*>(found) - start;
        size_t end = newline;
        if (end > 0 && start[end - 1] == '\r') {
            --end;
        }
        // An empty line is never continued, so the blank line that closes a header cannot swallow
        // a body starting with a space.
        if (continuation && end > 0) {
            // Whether the line continues depends on the byte after the line end, which may not
            // have arrived yet, so this can wait for the source.
            if (newline + 1 == avail && !receiveMore()) {
                // Nothing more to look at: the line stands as it is.
                failure_ = Failure::None;
            } else {
                start = buffer_.data() + readPos_;
                uint8_t next = start[newline + 1];
                if (next == ' ' || next == '\t') {
                    // "a", CR, LF, " b" has end 1 and newline 2: both bytes become spaces, the
                    // text reads "a   b", and the search goes on from offset 3.
                    for (size_t i = end; i <= newline; ++i) {
                        buffer_[readPos_ + i] = ' ';
                    }
                    scanFrom = newline + 1;
                    continue;
                }
            }
            start = buffer_.data() + readPos_;
        }
        std::string line(reinterpret_cast<const char*>(start), end);
        consume(newline + 1);
        return line;
    }
}

std::optional<std::string> SocketBuffer::GetLine(bool continuation, bool skipEmptyOnce) {
    std::optional<std::string> line = takeLine(continuation);
    if (line && line->empty() && skipEmptyOnce) {
        line = takeLine(continuation);
    }
    return line;
}

bool SocketBuffer::read(uint8_t* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        if (available() > 0) {
            size_t n = std::min(available(), count - done);
            if (out != nullptr) {
                std::memcpy(out + done, data(), n);
            }
            consume(n);
            done += n;
            continue;
        }
        // Reached only with an empty buffer, so the byte order holds. These bytes count as
        // consumed but not as buffered.
        if (out != nullptr) {
            // Large bodies go from the connection straight into the part.
            size_t got = 0;
            ByteSource::Result result = source_.receive(out + done, count - done, got);
            if (result != ByteSource::Result::Ok || got == 0) {
                failure_ = result == ByteSource::Result::Ok ? Failure::Error : failureOf(result);
                return false;
            }
            done += got;
            consumedTotal_ += got;
            continue;
        }
        if (!receiveMore()) {
            return false;
        }
    }
    return true;
}

void SocketBuffer::clear() {
    // The two totals keep running, so progress measured across a clear stays valid.
    fill_ = readPos_ = 0;
    failure_ = Failure::None;
}

}  // namespace camera
