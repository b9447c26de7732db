/*
 * Keeps an edited file as an ordered list of pieces whose lengths add up to length_, each either a
 * range of the opened file or bytes in memory. The calls that change content go through replace,
 * which cuts the list at both ends of the range with splitAt and swaps what lies between, then
 * sets modified_. Reads walk the same list and gather from disk or memory. Close does nothing
 * until modified_ is set, then writes the pieces out in order, in place for a file from OpenNew
 * and through a replacement file otherwise.
 */
#include "media/CFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/AtomicFileWriter.h"
#include "platform/FileIo.h"
#include "platform/Log.h"

namespace media {

namespace {

// Reads errno at once: callers of fail build this text as an argument, before the logging inside
// fail can change errno.
std::string errnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool writeAll(int fd, const uint8_t* data, size_t size, off_t at) {
    return platform::pwriteAll(fd, static_cast<uint64_t>(at), data, size);
}

bool readSource(int fd, uint64_t at, uint8_t* out, size_t size) {
    return platform::preadAll(fd, at, out, size);
}

platform::Status fail(const std::filesystem::path& path, std::string message) {
    platform::Log::format("CFile: %s: %s", path.c_str(), message.c_str());
    return platform::Status::Error(std::move(message));
}

}  // namespace

CFile::~CFile() {
    if (ownFd_ >= 0) {
        ::close(ownFd_);
    }
    if (sourceFd_ >= 0) {
        ::close(sourceFd_);
    }
}

platform::Status CFile::Open(const std::filesystem::path& path) {
    if (path.empty()) {
        return fail(path, "no file");
    }
    m_pFileName = path;
    // O_NONBLOCK keeps the open from waiting on a FIFO for a writer; the fstat below then turns
    // away whatever is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return fail(path, errnoText("cannot open"));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(path, "not a regular file");
    }
    if (st.st_size == 0) {
        ::close(fd);
        return fail(path, "the file is empty");
    }
    if (sourceFd_ >= 0) {
        ::close(sourceFd_);
    }
    sourceFd_ = fd;
    // The permission bits are kept for the replacement file that Close writes.
    mode_ = st.st_mode & 07777;
    length_ = static_cast<uint64_t>(st.st_size);
    pieces_.clear();
    // One piece stands for the whole file, so opening reads none of its content.
    pieces_.push_back(Piece{0, length_, false, {}});
    loaded_ = true;
    modified_ = false;
    m_CurrentPos = 0;
    return platform::Status::Ok();
}

platform::Status CFile::OpenNew(const std::filesystem::path& path) {
    m_pFileName = path;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail(path, errnoText("cannot create"));
    }
    ownFd_ = fd;
    pieces_.clear();
    length_ = 0;
    loaded_ = true;
    modified_ = false;
    m_CurrentPos = 0;
    return platform::Status::Ok();
}

platform::Status CFile::Close() {
    if (!loaded_ || !modified_) {
        return platform::Status::Ok();
    }
    platform::Status status = ownFd_ >= 0 ? writeOwnFile() : replaceAtomically();
    // After a failure modified_ stays set, so Close can be called again. After a success the
    // pieces still refer to sourceFd_, which stays open on the content it was opened with.
    if (status.ok()) {
        modified_ = false;
    }
    return status;
}

platform::Status CFile::writeOwnFile() {
    uint64_t at = 0;
    for (const Piece& piece : pieces_) {
        // A staging file has no source: every piece is in memory.
        if (!piece.inMemory ||
            !writeAll(ownFd_, piece.bytes.data(), piece.bytes.size(), static_cast<off_t>(at))) {
            return fail(m_pFileName, errnoText("write failed"));
        }
        at += piece.length;
    }
    // The file is written in place, so an image that has shrunk since an earlier Close would
    // otherwise keep its old tail.
    if (::ftruncate(ownFd_, static_cast<off_t>(length_)) != 0) {
        return fail(m_pFileName, errnoText("write failed"));
    }
    return platform::Status::Ok();
}

platform::Status CFile::replaceAtomically() {
    platform::AtomicFileWriter writer(m_pFileName, mode_);
    platform::Status status = writer.open();
    std::vector<uint8_t> chunk;
    for (const Piece& piece : pieces_) {
        if (!status) {
            break;
        }
        if (piece.inMemory) {
            status = writer.write(piece.bytes.data(), piece.bytes.size());
            continue;
        }
        // The buffer is never larger than the piece needs: 2.5 MiB goes across as 1, 1 and 0.5
        // MiB, while a 300-byte piece takes 300 bytes.
        chunk.resize(static_cast<size_t>(std::min<uint64_t>(kCopyChunkBytes, piece.length)));
        for (uint64_t done = 0; status && done < piece.length;) {
            const auto n =
                static_cast<size_t>(std::min<uint64_t>(chunk.size(), piece.length - done));
            if (!readSource(sourceFd_, piece.source + done, chunk.data(), n)) {
                status = platform::Status::Error(errnoText("the file changed while it was edited"));
                break;
            }
            status = writer.write(chunk.data(), n);
            done += n;
        }
    }
    // Commit is reached only when the open and every piece went through; any earlier error leaves
    // the loops with its status and is reported below.
    if (status) {
        status = writer.commit();
    }
    if (!status) {
        return fail(m_pFileName, status.message());
    }
    return platform::Status::Ok();
}

platform::Status CFile::Remove() {
    if (ownFd_ >= 0) {
        ::close(ownFd_);
        // Marks the descriptor as closed, so the destructor does not close the same number again.
        ownFd_ = -1;
    }
    if (::unlink(m_pFileName.c_str()) != 0) {
        return fail(m_pFileName, errnoText("cannot delete"));
    }
    return platform::Status::Ok();
}

// With one piece of 100 bytes, splitAt(40) leaves pieces of 40 and 60 bytes and answers 1. An
// offset already on a boundary splits nothing, and the end of the image answers pieces_.size(),
// the place to append.
size_t CFile::splitAt(uint64_t offset) {
    uint64_t start = 0;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        Piece& piece = pieces_[i];
        if (offset == start) {
            return i;
        }
        if (offset < start + piece.length) {
            const uint64_t head = offset - start;
            Piece tail;
            tail.inMemory = piece.inMemory;
            tail.length = piece.length - head;
            if (piece.inMemory) {
                tail.bytes.assign(piece.bytes.begin() + static_cast<std::ptrdiff_t>(head),
                                  piece.bytes.end());
                piece.bytes.resize(static_cast<size_t>(head));
            } else {
                // A range of the file is split by moving offsets only; nothing is read.
                tail.source = piece.source + head;
            }
            piece.length = head;
            pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            return i + 1;
        }
        start += piece.length;
    }
    return pieces_.size();
}

void CFile::replace(uint64_t at, uint64_t removed, const uint8_t* bytes, size_t count) {
    const size_t first = splitAt(at);
    // The order matters: this second split falls at or after the first, so it inserts only behind
    // index first, which stays right. Replacing 10 bytes at 40 of a 100-byte file with 4 gives 40
    // source bytes, 4 in memory and 50 source bytes from offset 50, 94 in all.
    const size_t last = splitAt(at + removed);
    pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(first),
                  pieces_.begin() + static_cast<std::ptrdiff_t>(last));
    if (count > 0) {
        if (first > 0 && pieces_[first - 1].inMemory) {
            // Grows the piece before rather than adding many small ones.
            Piece& before = pieces_[first - 1];
            before.bytes.insert(before.bytes.end(), bytes, bytes + count);
            before.length += count;
        } else {
            Piece piece;
            piece.inMemory = true;
            piece.length = count;
            piece.bytes.assign(bytes, bytes + count);
            pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(first), std::move(piece));
        }
    }
    length_ = length_ - removed + count;
    modified_ = true;
}

bool CFile::ReadAt(uint64_t offset, void* destination, size_t count) const {
    // Comparing count with what is left, rather than adding it to offset, cannot overflow.
    if (!loaded_ || offset > length_ || count > length_ - offset) {
        return false;
    }
    auto* out = static_cast<uint8_t*>(destination);
    uint64_t start = 0;
    for (const Piece& piece : pieces_) {
        if (count == 0) {
            break;
        }
        const uint64_t end = start + piece.length;
        // After each copy offset equals the end of that piece, so the next one is read from its
        // beginning. In the 94-byte image described at replace, 10 bytes at 35 come as 5, 4 and 1.
        // When a disk read fails, the destination may already be partly filled.
        if (offset < end) {
            const uint64_t within = offset - start;
            const auto n = static_cast<size_t>(std::min<uint64_t>(count, piece.length - within));
            if (piece.inMemory) {
                std::memcpy(out, piece.bytes.data() + within, n);
            } else if (!readSource(sourceFd_, piece.source + within, out, n)) {
                return false;
            }
            out += n;
            offset += n;
            count -= n;
        }
        start = end;
    }
    return count == 0;
}

std::vector<uint8_t> CFile::ReadAt(uint64_t offset, size_t count) const {
    std::vector<uint8_t> out(count);
    if (!ReadAt(offset, out.data(), count)) {
        out.clear();
    }
    return out;
}

uint64_t CFile::MemoryBytes() const {
    uint64_t n = 0;
    for (const Piece& piece : pieces_) {
        // Counts capacity, not size, because a vector that has grown or been cut keeps its spare
        // room.
        n += piece.inMemory ? piece.bytes.capacity() : 0;
    }
    return n;
}

void CFile::SetLength(uint64_t length) {
    loaded_ = true;
    if (length < length_) {
        replace(length, length_ - length, nullptr, 0);
    } else if (length > length_) {
        const std::vector<uint8_t> zeros(static_cast<size_t>(length - length_), 0);
        replace(length_, 0, zeros.data(), zeros.size());
    }
    // A cut may leave the position past the new end, and the subtractions from length_ elsewhere
    // rely on it never being there.
    m_CurrentPos = std::min<uint64_t>(m_CurrentPos, length_);
}

uint64_t CFile::SeekNForm(int64_t offset, int origin) {
    if (!loaded_) {
        return 0;
    }
    const auto length = static_cast<int64_t>(length_);
    int64_t base;
    switch (origin) {
        case 0:
            base = 0;
            break;
        case 1:
            base = static_cast<int64_t>(m_CurrentPos);
            break;
        case 2:
            base = length;
            break;
        default:
            return 0;
    }
    int64_t target;
    // Compares without adding, so a huge offset cannot overflow: at 90 of 100, an offset of 20
    // gives 90 > 80 and stops at 100.
    if (offset > 0 && base > length - offset) {
        target = length;
    } else if (offset < 0 && base + offset < 0) {
        target = 0;
    } else {
        target = std::clamp<int64_t>(base + offset, 0, length);
    }
    m_CurrentPos = static_cast<uint64_t>(target);
    return m_CurrentPos;
}

uint64_t CFile::SeekToEnd() {
    m_CurrentPos = length_;
    return GetPosition();
}

uint32_t CFile::ReadNCount(void* destination, uint32_t count) {
    if (!loaded_ || m_CurrentPos >= length_) {
        return 0;
    }
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, length_ - m_CurrentPos));
    if (!ReadAt(m_CurrentPos, destination, n)) {
        return 0;
    }
    m_CurrentPos += n;
    return n;
}

void CFile::WriteNCount(const void* source, size_t count) {
    loaded_ = true;
    if (count == 0) {
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(source);
    // Rewriting identical bytes leaves modified_ alone and puts no piece in memory, so such a
    // write alone gives Close nothing to do.
    if (m_CurrentPos + count <= length_) {
        const std::vector<uint8_t> there = ReadAt(m_CurrentPos, count);
        if (there.size() == count && std::memcmp(there.data(), bytes, count) == 0) {
            m_CurrentPos += count;  // same bytes: nothing changes
            return;
        }
    }
    // Only the part that overlaps the image is removed: 10 bytes written at 95 of 100 replace 5
    // and bring the length to 105.
    replace(m_CurrentPos, std::min<uint64_t>(count, length_ - m_CurrentPos), bytes, count);
    m_CurrentPos += count;
}

bool CFile::RemoveData(uint64_t count) {
    if (!loaded_ || m_CurrentPos > length_ || count > length_ - m_CurrentPos) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    // The position stays put and now points at the bytes that followed the removed ones.
    replace(m_CurrentPos, count, nullptr, 0);
    return true;
}

void CFile::InsertNCount(const void* source, size_t count) {
    loaded_ = true;
    if (count == 0) {
        return;
    }
    replace(m_CurrentPos, 0, static_cast<const uint8_t*>(source), count);
    // Moves past the new bytes, so successive inserts land in call order.
    m_CurrentPos += count;
}

}  // namespace media
