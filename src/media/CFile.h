#pragma once
// A whole-file image held in memory with one read and write position, for editing finished
// movies. Open loads an existing, non-empty file; Close writes the image back only when it
// changed, through a temporary file in the same folder (exclusive create, fsync, rename), so the
// original is never left half-written. OpenNew makes a fresh staging file of our own
// (exclusive create, never through a symlink), which Close writes in place and Remove deletes.
// Thread rule: one thread per object.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/Status.h"

namespace media {

class CFile {
public:
    // Leaves bytes it adds uninitialised unless given a value, so loading a large movie does not
    // clear its memory first.
    template <class T>
    struct UninitialisedAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = UninitialisedAllocator<U>;
        };
        UninitialisedAllocator() = default;
        template <class U>
        UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
        template <class U>
        void construct(U* p) noexcept {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    using Buffer = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile();

    platform::Status Open(const std::filesystem::path& path);
    platform::Status OpenNew(const std::filesystem::path& path);
    platform::Status Close();
    platform::Status Remove();

    const std::filesystem::path& GetFileName() const { return m_pFileName; }
    uint64_t GetLength() const { return loaded_ ? m_pData.size() : 0; }
    void SetLength(uint64_t length);
    uint64_t GetPosition() const { return loaded_ ? m_CurrentPos : 0; }

    // origin 0 from the start, 1 from the current position, 2 from the end; the result is
    // clamped to [0, length]. Any other origin changes nothing and answers 0.
    uint64_t SeekNForm(int64_t offset, int origin);
    uint64_t SeekToBegin() { return SeekNForm(0, 0); }
    uint64_t SeekToEnd();

    // Copies what is there (up to count) and advances by that many.
    uint32_t ReadNCount(void* destination, uint32_t count);
    // Overwrites count bytes at the position (growing the image with zeros as needed).
    void WriteNCount(const void* source, size_t count);
    // Removes count bytes at the position; false (nothing removed) when they are not all there.
    bool RemoveData(uint64_t count);
    void InsertNCount(const void* source, size_t count);

    bool IsModified() const { return modified_; }
    const Buffer& bytes() const { return m_pData; }

private:
    platform::Status replaceAtomically();
    platform::Status writeOwnFile();

    std::filesystem::path m_pFileName;
    uint64_t m_CurrentPos = 0;
    Buffer m_pData;
    bool loaded_ = false;
    bool modified_ = false;
    mode_t mode_ = 0644;
    int ownFd_ = -1;  // the staging file made by OpenNew
};

}  // namespace media
