#pragma once
// The header of one box of a CFile image: type, size, offset and header length (8, or 16 with a
// 64-bit size). Skip enters the container boxes and passes over everything else, so one flat
// loop visits every box of the movie box, its tracks and their sample tables in file order.
// Thread rule: one thread per object (the thread that uses its CFile).

#include <cstdint>
#include <memory>
#include <vector>

#include "media/CFile.h"

namespace media {

class CAtom {
public:
    static constexpr uint32_t FourCC(const char (&s)[5]) {
        return (uint32_t{static_cast<uint8_t>(s[0])} << 24) |
               (uint32_t{static_cast<uint8_t>(s[1])} << 16) |
               (uint32_t{static_cast<uint8_t>(s[2])} << 8) | uint32_t{static_cast<uint8_t>(s[3])};
    }
    static bool IsContainer(uint32_t type);

    CAtom() = default;
    // Takes the file's position as the box offset and reads the header there.
    explicit CAtom(std::shared_ptr<CFile> file);

    // False when the header is cut off or its size is smaller than the header; Skip then fails.
    bool ReadHeader();
    // The payload after the header; false when it is not all in the file.
    bool ReadData();
    // To the first child of a container, past the box otherwise; false when the target is not
    // inside the file or the header was bad.
    bool Skip();

    uint32_t GetType() const { return m_dwType; }
    uint64_t GetSize() const { return m_ullSize; }
    uint64_t GetOffset() const { return m_ullOffset; }
    const std::vector<uint8_t>& GetData() const { return m_pData; }
    bool IsExtendedSize() const { return m_bExtendedSize; }
    uint32_t GetHeaderLength() const { return m_bExtendedSize ? 16 : 8; }
    bool IsValid() const { return valid_; }

private:
    std::shared_ptr<CFile> m_pFile;
    uint32_t m_dwType = 0;
    uint64_t m_ullSize = 0;
    uint64_t m_ullOffset = 0;
    std::vector<uint8_t> m_pData;
    bool m_bExtendedSize = false;
    bool valid_ = false;
};

}  // namespace media
