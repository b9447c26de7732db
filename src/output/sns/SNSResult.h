#pragma once
// One outcome handed to an upload controller's delegate: success, the service layer's response
// dictionary (progress: "current"/"total"; error: "code"/"message") and a readable error text.
// Thread rule: a plain value.

#include <optional>
#include <string>

#include "platform/Value.h"

struct SNSResult {
    bool result = false;
    std::optional<platform::Dictionary> responce;
    std::optional<std::string> error;
};
