#pragma once
// Fuzz helpers: one scratch file per process that each input overwrites, and seeding of an
// empty corpus folder given on the command line.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace fuzzmedia {

inline constexpr size_t kMaxInput = 1 << 20;

class FuzzFile {
public:
    explicit FuzzFile(const std::string& name) {
        // A memory file system keeps the per-input rewrite cheap where there is one.
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string tmpl = (base / "zss-fuzz.XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
        path_ = dir_ / name;
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    ~FuzzFile() {
        ::close(fd_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& folder() const { return dir_; }
    const std::filesystem::path& write(const uint8_t* data, size_t size) {
        (void)::ftruncate(fd_, 0);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        return path_;
    }

private:
    std::filesystem::path dir_;
    std::filesystem::path path_;
    int fd_ = -1;
};

// Quiets the log and writes seeds into the first empty folder among the arguments.
inline void initialise(int* argc, char*** argv,
                       const std::vector<std::pair<std::string, std::vector<uint8_t>>>& seeds) {
    platform::Log::setSinkForTesting([](std::string_view) {});
    for (int i = 1; i < *argc; ++i) {
        const std::string arg = (*argv)[i];
        if (arg.empty() || arg[0] == '-') {
            continue;
        }
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec) && std::filesystem::is_empty(arg, ec)) {
            for (const auto& [name, bytes] : seeds) {
                std::ofstream f(std::filesystem::path(arg) / name, std::ios::binary);
                f.write(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size()));
            }
            return;
        }
    }
}

}  // namespace fuzzmedia
