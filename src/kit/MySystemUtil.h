#pragma once
// System checks: the operating-system version, the free space of a disk and the machine's
// memory. This system has no product-version file, so the version comes from one seam that
// answers as a current system; tests replace it, and the free space and the memory too. Holds no
// state apart from those seams; callable from any thread.

#include <cstdint>
#include <functional>
#include <string>

namespace kit {

class MySystemUtil {
public:
    // The version every check sees when no other source is installed.
    static constexpr const char* kCurrentSystemVersion = "14.0";

    static bool getVersionOver10_10();
    static bool overVersionMinor(long major, long minor);
    static bool isVersion10_11();
    // Splits at "."; each component's value is its leading decimal digits (0 without any).
    // A null pointer skips that store.
    static void shortedVersionNumberMajorMinor(const std::string& version, int32_t* major,
                                               int32_t* minor);

    // True when the bytes needed exceed the free space of the file system holding the path's
    // parent folder; an unreadable parent counts as 0 bytes free.
    static bool isDiskFullSize(const std::string& path, double bytesNeeded);
    // Free bytes available to this user on the file system of the path's parent folder; 0 when
    // it cannot be read.
    static double freeSizeOfParent(const std::string& path);

    // Physical memory in whole GiB, rounded down.
    static int32_t getMachineMemory();
    static int32_t memoryGiBFromBytes(uint64_t bytes);

    // An empty function restores the built-in answer.
    using VersionSource = std::function<std::string()>;
    static void setVersionSourceForTesting(VersionSource source);
    // Answers the machine's physical memory in bytes instead of the system; empty restores it.
    using MemorySource = std::function<uint64_t()>;
    static void setMachineMemorySourceForTesting(MemorySource source);
    // Answers the free bytes for a path instead of the file system; empty restores it.
    using FreeSpaceSource = std::function<double(const std::string& path)>;
    static void setFreeSpaceSourceForTesting(FreeSpaceSource source);

private:
    static std::string productVersion();
};

}  // namespace kit
