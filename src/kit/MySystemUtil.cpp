/*
 * Answers version, disk-space and memory questions, each from a replaceable source or else from a
 * built-in answer. The version checks share one path: productVersion gives the text,
 * shortedVersionNumberMajorMinor splits it, and the check compares the two numbers. Each source is
 * copied under gMutex and called after the lock is released, so a source may itself call a setter
 * without deadlock.
 */
#include "kit/MySystemUtil.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <mutex>

namespace kit {
namespace {

std::mutex gMutex;  // guards gSource, gFreeSpace and gMemory
MySystemUtil::VersionSource gSource;
MySystemUtil::FreeSpaceSource gFreeSpace;
MySystemUtil::MemorySource gMemory;

int32_t leadingNumber(const std::string& text) {
    int64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            break;
        }
        value = value * 10 + (c - '0');
        // Checking after each digit keeps the 64-bit value from overflowing however long the text
        // is; "99999999999" stops early and gives INT32_MAX.
        if (value > INT32_MAX) {
            return INT32_MAX;
        }
    }
    return static_cast<int32_t>(value);
}

}  // namespace

std::string MySystemUtil::productVersion() {
    VersionSource source;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        source = gSource;
    }
    return source ? source() : std::string(kCurrentSystemVersion);
}

void MySystemUtil::setVersionSourceForTesting(VersionSource source) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSource = std::move(source);
}

void MySystemUtil::shortedVersionNumberMajorMinor(const std::string& version, int32_t* major,
                                                  int32_t* minor) {
    // For "10.11.6" dot is 2 and next is 5, so the parts are "10" and "11" and the rest is
    // ignored. Without a dot the whole text is the major part and the minor is 0.
    const size_t dot = version.find('.');
    const std::string first = version.substr(0, dot);
    std::string second;
    if (dot != std::string::npos) {
        const size_t next = version.find('.', dot + 1);
        second =
            version.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
    }
    if (major != nullptr) {
        *major = leadingNumber(first);
    }
    if (minor != nullptr) {
        *minor = leadingNumber(second);
    }
}

bool MySystemUtil::overVersionMinor(long major, long minor) {
    int32_t sysMajor = 0;
    int32_t sysMinor = 0;
    shortedVersionNumberMajorMinor(productVersion(), &sysMajor, &sysMinor);
    // The minor number counts only when the majors are equal: 14.0 passes a check for 10.10
    // although 0 is less than 10.
    return sysMajor > major || (sysMajor == major && sysMinor >= minor);
}

bool MySystemUtil::getVersionOver10_10() {
    return overVersionMinor(10, 10);
}

bool MySystemUtil::isVersion10_11() {
    int32_t sysMajor = 0;
    int32_t sysMinor = 0;
    shortedVersionNumberMajorMinor(productVersion(), &sysMajor, &sysMinor);
    return sysMajor == 10 && sysMinor == 11;
}

void MySystemUtil::setFreeSpaceSourceForTesting(FreeSpaceSource source) {
    std::lock_guard<std::mutex> lock(gMutex);
    gFreeSpace = std::move(source);
}

double MySystemUtil::freeSizeOfParent(const std::string& path) {
    FreeSpaceSource source;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        source = gFreeSpace;
    }
    if (source) {
        return source(path);
    }
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent part, so the current directory is measured.
    if (parent.empty()) {
        parent = ".";
    }
    struct statvfs info {};
    if (::statvfs(parent.c_str(), &info) != 0) {
        return 0.0;
    }
    // Both factors become double before the multiplication, so a large block count cannot overflow
    // an integer.
    return static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize);
}

bool MySystemUtil::isDiskFullSize(const std::string& path, double bytesNeeded) {
    // Strictly greater: a need that equals the free space still fits.
    return bytesNeeded > freeSizeOfParent(path);
}

int32_t MySystemUtil::memoryGiBFromBytes(uint64_t bytes) {
    // A shift by 30 divides by 1024 three times and drops the remainder, so one byte less than 16
    // GiB gives 15.
    return static_cast<int32_t>(bytes >> 30);
}

void MySystemUtil::setMachineMemorySourceForTesting(MemorySource source) {
    std::lock_guard<std::mutex> lock(gMutex);
    gMemory = std::move(source);
}

int32_t MySystemUtil::getMachineMemory() {
    MemorySource source;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        source = gMemory;
    }
    if (source) {
        return memoryGiBFromBytes(source());
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure, which the unsigned casts below would turn into a huge size.
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return memoryGiBFromBytes(static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize));
}

}  // namespace kit
