#pragma once
// Measures the browser benchmarks share: the process's memory from /proc and percentiles.

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace browserbench {

// A line of /proc/self/status in KiB: "VmRSS:" now, "VmHWM:" at its peak.
inline long statusKiB(const std::string& key = "VmRSS:") {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            long kib = 0;
            status >> kib;
            return kib;
        }
    }
    return 0;
}

inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace browserbench
