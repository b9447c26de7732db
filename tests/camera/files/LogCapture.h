/*
 * Registers itself as the log's sink, gathers each line under a mutex because writers may be on
 * other threads, and returns them joined as one string.
 */
#pragma once
// Collects the diagnostic lines written while it lives.

#include <mutex>
#include <string>
#include <vector>

#include "platform/Log.h"

class LogCapture {
public:
    LogCapture() {
        platform::Log::setSinkForTesting([this](std::string_view line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~LogCapture() { platform::Log::setSinkForTesting({}); }
    // The sink holds this object's address, so a copy would receive no lines.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string all() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        for (const auto& line : lines_) {
            out += line + "\n";
        }
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};
