#pragma once
// Reads and writes a stitching project file ("QXVR"): a 492-byte tagged header of 38 entries
// followed by a value area, all numbers little-endian. One object per operation.
// Thread rule: one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "media/ProjectFileData.h"

namespace media {

class ProjectFile {
public:
    static constexpr const char* kHeaderText = "ZELMAR VIZEZA ZIVA PROJECT FILE";
    static constexpr const char* kExtension = "QXVR";
    static constexpr size_t kHeaderSize = 492;
    static constexpr size_t kEntryCount = 38;
    // Far above any real project (five texts and eighteen rationals); the writer refuses what
    // the reader would, so the bound holds for both.
    static constexpr size_t kMaxFileSize = 1 << 20;

    // 0 on success; -1 for a missing argument or a failed write. The previous file at the path
    // stays intact unless the whole new one was written.
    int CreateProjectFile(const char* path, const ProjectFileData_t* record);
    // 0 on success (the record's output, effect, upload and input fields replaced); -1 for an
    // unreadable, oversized, truncated or malformed file (the record untouched).
    int ReadProjectFile(const char* path, ProjectFileData_t* record);

    // Why the last operation failed, for the log and tests.
    const std::string& lastError() const { return lastError_; }

    // Seconds as stored: microseconds over 1,000,000, or milliseconds over 1000 where
    // microseconds would overflow 32 bits (past about 71 minutes).
    static ProjectRational_t timeFromSeconds(double seconds);

    // The bytes a write produces, for the writer and its tests.
    static std::vector<uint8_t> encode(const ProjectFileData_t& record);
    // Parses bytes; false with a reason for a malformed file.
    static bool decode(const std::vector<uint8_t>& bytes, ProjectFileData_t& record,
                       std::string& error);

private:
    int fail(std::string message);

    std::vector<uint8_t> buffer_;  // the value buffer of one write or read
    std::string lastError_;
};

}  // namespace media
