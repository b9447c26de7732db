#pragma once
// Where the live-view reader gets its bytes: a camera connection, or a memory buffer in tests
// and fuzzing. Thread rule: used by one reading thread at a time.

#include <cstddef>
#include <cstdint>

namespace camera {

class ByteSource {
public:
    enum class Result { Ok, Closed, Timeout, Error, Aborted };

    virtual ~ByteSource() = default;
    // Receives at least one and at most capacity bytes (Ok, count set), or says why none came.
    virtual Result receive(uint8_t* data, size_t capacity, size_t& count) = 0;
};

}  // namespace camera
