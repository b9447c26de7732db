#pragma once
// An editable image of a file, with one read and write position, for editing finished movies.
// The image is a list of pieces: ranges of the file as it was opened, read from disk when asked
// for, and the bytes an edit wrote, held in memory. So an edit of a movie of any size holds only
// what it changes (the movie box and what follows it), however large the media data is.
// Open takes an existing, non-empty file; Close writes the image back only when it changed,
// through a temporary file in the same folder (exclusive create, fsync, rename), copying the
// unchanged ranges in fixed chunks, so the original is never left half-written. OpenNew makes a
// fresh staging file of our own (exclusive create, never through a symlink), which Close writes
// in place and Remove deletes.
// Thread rule: one thread per object.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/Status.h"

namespace media {

class CFile {
public:
    // Unchanged ranges move between files in chunks of this size.
    static constexpr size_t kCopyChunkBytes = size_t{1} << 20;

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile();

    platform::Status Open(const std::filesystem::path& path);
    platform::Status OpenNew(const std::filesystem::path& path);
    platform::Status Close();
    platform::Status Remove();

    const std::filesystem::path& GetFileName() const { return m_pFileName; }
    uint64_t GetLength() const { return loaded_ ? length_ : 0; }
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

    // count bytes at offset, without moving the position; false when they are not all there.
    bool ReadAt(uint64_t offset, void* destination, size_t count) const;
    std::vector<uint8_t> ReadAt(uint64_t offset, size_t count) const;

    bool IsModified() const { return modified_; }
    // Bytes the image holds in memory (what the edits wrote).
    uint64_t MemoryBytes() const;

private:
    struct Piece {
        uint64_t source = 0;  // offset in the opened file, for a piece that is not in memory
        uint64_t length = 0;
        bool inMemory = false;
        std::vector<uint8_t> bytes;
    };

    // Replaces [at, at + removed) with the bytes (at <= length, removed <= length - at).
    void replace(uint64_t at, uint64_t removed, const uint8_t* bytes, size_t count);
    // Splits the piece holding offset so that one begins there; answers that piece's index.
    size_t splitAt(uint64_t offset);
    platform::Status writeImage(int fd, uint64_t start) const;
    platform::Status replaceAtomically();
    platform::Status writeOwnFile();

    std::filesystem::path m_pFileName;
    uint64_t m_CurrentPos = 0;
    std::vector<Piece> pieces_;
    uint64_t length_ = 0;
    bool loaded_ = false;
    bool modified_ = false;
    mode_t mode_ = 0644;
    int sourceFd_ = -1;  // the opened file, read for the unchanged pieces
    int ownFd_ = -1;     // the staging file made by OpenNew
};

}  // namespace media
