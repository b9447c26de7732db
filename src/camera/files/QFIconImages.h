#pragma once
// The stand-in pictures that the browser shows for folders, other documents and files that
// cannot be decoded ("GenericFolderIcon.icns", "GenericDocumentIcon.icns", "ProblemReport.icns"),
// drawn by this program at 128 x 128.
// Thread rule: stateless; each call draws a new buffer.

#include <string_view>

#include "platform/PixelBuffer.h"

class QFIconImages {
public:
    // Null for a name it does not draw.
    static platform::PixelBufferRef named(std::string_view name);
};
