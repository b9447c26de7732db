#pragma once
// Turns the camera's XML file list (root LIST, then ALLFile, then File elements whose children
// are the fields) into file-information dictionaries, by the field rules of the camera product.
// A record whose paths could steer a request or a local file elsewhere (control bytes, "\",
// "." or ".." segments, a thumbnail or screennail path without a leading "/", an empty name) is
// dropped with one log line, and so is a record that is never closed ("</File>"; one inside a
// comment or CDATA section closes nothing), whether the document is cut off inside it or the
// next record begins first; the records after it are read.
// Thread rule: stateless; parse() may run on any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "camera/files/QFURL.h"
#include "platform/Value.h"

class QFFileListParser {
public:
    struct Result {
        std::vector<platform::Dictionary> files;
        bool aborted = false;
        // The parser's complaint ("" when the document was well formed); the list may still
        // hold the records read before the fault.
        std::string error;
        size_t droppedRecords = 0;
    };

    // product: 0 single-lens, 1 single-lens 4K, 2 (and any other) dual-lens. shouldAbort is asked
    // before each child of LIST, each child of ALLFile and each field of a File.
    static Result parse(std::string_view body, const QFURL& listURL, int64_t product,
                        const std::function<bool()>& shouldAbort = {});

    // A signed decimal from the start of the text (blanks skipped, optional sign, digits up to
    // the first other character; 0 without digits), saturating at the 64-bit limits.
    static int64_t integerValue(std::string_view text);
    // The camera's FAT date-time in the local time zone, as seconds since 1970.
    static double fatDateTime(int64_t value);
    // The HTTP URL of a camera path on the list's host and port, with the list's query less
    // "custom=1&"; the list URL's credentials ride along in its secret query.
    static QFURL fileURLForCameraPath(const QFURL& listURL, std::string_view path);
    // True when a camera path is safe to use in a URL or as part of a local file name.
    static bool isSafeCameraPath(std::string_view path, bool requireLeadingSlash);
};
