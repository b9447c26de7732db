#pragma once
// One message of the protocol threads: an id and four word parameters. A pointer travels as a
// word; who owns it is part of the message's meaning. Copyable value; not shared between threads.

#include <cstdint>

class CMsg {
public:
    static constexpr int64_t kQuit = -1000;

    CMsg(int64_t id, uint64_t param1 = 0, uint64_t param2 = 0, uint64_t param3 = 0,
         uint64_t param4 = 0)
        : id(id), param1(param1), param2(param2), param3(param3), param4(param4) {}
    CMsg(const CMsg& other) = default;
    CMsg& operator=(const CMsg& other) = default;
    virtual ~CMsg() = default;

    int64_t id;
    uint64_t param1;
    uint64_t param2;
    uint64_t param3;
    uint64_t param4;
};
