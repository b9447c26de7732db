/*
 * Parses the big-endian header of one box at the file's current position and moves that position
 * on, so the next CAtom built on the same CFile starts where this one left it. ReadHeader stops at
 * the payload; Skip or a successful ReadData then moves on to the next box to visit. Both refuse
 * to work unless ReadHeader has set valid_.
 */
#include "media/CAtom.h"

#include <cassert>

namespace media {

namespace {

uint64_t readBe(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}

}  // namespace

bool CAtom::IsContainer(uint32_t type) {
    static const uint32_t kContainers[] = {FourCC("moov"), FourCC("trak"), FourCC("mdia"),
                                           FourCC("minf"), FourCC("stbl"), FourCC("dinf"),
                                           FourCC("edts"), FourCC("clip"), FourCC("matt")};
    for (uint32_t c : kContainers) {
        if (c == type) {
            return true;
        }
    }
    return false;
}

CAtom::CAtom(std::shared_ptr<CFile> file) : m_pFile(std::move(file)) {
    assert(m_pFile != nullptr && "pFP != nil");
    m_ullOffset = m_pFile->GetPosition();
    ReadHeader();
}

bool CAtom::ReadHeader() {
    assert(m_pFile != nullptr && "m_pFile != nil");
    valid_ = false;
    m_bExtendedSize = false;
    const uint64_t length = m_pFile->GetLength();
    uint8_t head[16] = {};
    // Takes 16 bytes when the file has them, so a 64-bit size needs no second read; a last box of
    // 8 bytes is still readable.
    if (m_ullOffset > length || length - m_ullOffset < 8 ||
        !m_pFile->ReadAt(m_ullOffset, head, length - m_ullOffset >= 16 ? 16 : 8)) {
        m_pFile->SeekToEnd();
        return false;
    }
    const uint8_t* p = head;
    m_ullSize = readBe(p, 4);
    m_dwType = static_cast<uint32_t>(readBe(p + 4, 4));
    if (m_ullSize == 1) {
        if (length - m_ullOffset < 16) {
            m_pFile->SeekToEnd();
            return false;
        }
        m_ullSize = readBe(p + 8, 8);
        m_bExtendedSize = true;
    } else if (m_ullSize == 0) {
        m_ullSize = length - m_ullOffset;  // reaches to the end of the file
    }
    // Needs m_bExtendedSize settled first, since GetHeaderLength depends on it.
    m_pFile->SeekNForm(static_cast<int64_t>(m_ullOffset + GetHeaderLength()), 0);
    // A stored size of 2 to 7, or a 64-bit one below 16, cannot cover its own header; ReadData's
    // subtraction would wrap on it.
    valid_ = m_ullSize >= GetHeaderLength();
    return valid_;
}

bool CAtom::ReadData() {
    assert(m_pFile != nullptr && "m_pFile != nil");
    m_pData.clear();
    const uint64_t length = m_pFile->GetLength();
    if (!valid_ || m_ullOffset > length || m_ullSize > length - m_ullOffset) {
        return false;
    }
    const uint64_t start = m_ullOffset + GetHeaderLength();
    m_pData.resize(static_cast<size_t>(m_ullSize - GetHeaderLength()));
    if (!m_pFile->ReadAt(start, m_pData.data(), m_pData.size())) {
        m_pData.clear();
        return false;
    }
    m_pFile->SeekNForm(static_cast<int64_t>(m_ullOffset + m_ullSize), 0);
    return true;
}

bool CAtom::Skip() {
    assert(m_pFile != nullptr && "m_pFile != nil");
    if (!valid_) {
        return false;
    }
    const uint64_t length = m_pFile->GetLength();
    const uint64_t target =
        IsContainer(m_dwType) ? m_ullOffset + GetHeaderLength() : m_ullOffset + m_ullSize;
    // The first test catches a 64-bit size so large that adding it to the offset wraps round.
    if (target < m_ullOffset || target > length) {
        m_pFile->SeekToEnd();
        return false;
    }
    return m_pFile->SeekNForm(static_cast<int64_t>(target), 0) == target;
}

}  // namespace media
