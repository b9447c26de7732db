#pragma once
// The renderer's one exception: its shader program could not be built or lacks a required
// attribute or uniform. name() is where it was raised, reason() why. A value type.

#include <stdexcept>
#include <string>

namespace renderer {

class ExpanderException : public std::runtime_error {
public:
    ExpanderException(std::string name, std::string reason)
        : std::runtime_error(name + ": " + reason),
          name_(std::move(name)),
          reason_(std::move(reason)) {}

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }

private:
    std::string name_;
    std::string reason_;
};

}  // namespace renderer
