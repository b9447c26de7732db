#pragma once
// The still walker: reads a JPEG segment by segment up to the start of scan, takes the frame size
// from the baseline frame header and the camera's metadata from the EXIF block and its maker
// note. Every offset and count inside the EXIF data is checked before it is read.
// Thread rule: one thread per object.

#include <cstdint>
#include <set>
#include <vector>

#include "media/DvFileInfo.h"

namespace media {

class DvJpegInfo : public DvFileInfo {
public:
    int process() override;

    // Reads the camera's maker note from a memory block (offsets count from its start).
    void zub_maker_note(const uint8_t* data, size_t size);

protected:
    // The segment walk; answers the walk's result before the final "+1".
    int find_marker();
    // Reads the TIFF data of an EXIF block: its main directories and the Exif directory.
    void check_ifds(const uint8_t* data, size_t size);

private:
    enum class Directory { Main, Exif };
    // Reads one directory at offset; answers the offset of the next (0 when none or bad).
    uint32_t read_ifds(const uint8_t* data, size_t size, uint32_t offset, bool big,
                       Directory kind);
};

}  // namespace media
