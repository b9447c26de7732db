/*
 * Loads picture files into memory and turns JPEG bytes into a size or a pixel buffer. The bytes
 * that readFile collects can be handed to readSize or decode, and each of those builds its own
 * decoder, so calls share no state. Failure is a false or null answer; readFile and decode also
 * give a reason when the caller passes a string for it.
 */
#include "camera/files/QFJpegDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/media/JpegDecoder.h"

namespace {

// A file of exactly this size is still accepted.
constexpr off_t kMaxFileBytes = 256LL * 1024 * 1024;

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// Closes the file on every return from readFile; a failed open leaves -1, which is not closed.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

// width and height must not be null, and are written only on success.
bool QFJpegDecoder::readSize(const uint8_t* data, size_t size, int* width, int* height) {
    platform::media::JpegDecoder decoder;
    platform::media::JpegInfo info;
    if (!decoder.readInfo(data, size, info).ok()) {
        return false;
    }
    *width = info.width;
    *height = info.height;
    return true;
}

platform::PixelBufferRef QFJpegDecoder::decode(const uint8_t* data, size_t size, int minWidth,
                                               int minHeight, std::string* error) {
    platform::media::JpegDecoder decoder;
    // A thumbnail with a short last scan is still worth showing.
    decoder.setAcceptWarnings(true);
    platform::PixelBufferRef image;
    if (platform::Status status = decoder.decode(data, size, image, minWidth, minHeight); !status) {
        setError(error, status.message());
        return nullptr;
    }
    return image;
}

bool QFJpegDecoder::readFile(const std::string& path, std::vector<uint8_t>* bytes,
                             std::string* error) {
    FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st {};
    // Checking the open descriptor, not the path, ties the type and size to the very file that is
    // read. A directory can be opened for reading, so the regular-file test is what turns it away.
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, "the file cannot be read");
        return false;
    }
    if (st.st_size > kMaxFileBytes) {
        setError(error, "the file is too large for a picture");
        return false;
    }
    bytes->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes->size()) {
        ssize_t n = ::read(file.fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            setError(error, "the file cannot be read");
            return false;
        }
        // The file became shorter after its size was taken; the resize below then cuts off the
        // unread tail.
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    bytes->resize(done);
    return true;
}
