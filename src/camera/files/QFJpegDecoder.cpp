#include "camera/files/QFJpegDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <vector>

#include <turbojpeg.h>

namespace {

struct TjFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjFree>;

constexpr int64_t kMaxDecodedPixels = 128LL * 1024 * 1024;
constexpr off_t kMaxFileBytes = 256LL * 1024 * 1024;

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

bool QFJpegDecoder::readSize(const uint8_t* data, size_t size, int* width, int* height) {
    if (data == nullptr || size < 4 || size > static_cast<size_t>(ULONG_MAX)) {
        return false;
    }
    TjHandle tj(tjInitDecompress());
    if (!tj) {
        return false;
    }
    int w = 0;
    int h = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(tj.get(), data, static_cast<unsigned long>(size), &w, &h, &subsampling,
                            &colorspace) != 0 ||
        w <= 0 || h <= 0) {
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

platform::PixelBufferRef QFJpegDecoder::decode(const uint8_t* data, size_t size, int minWidth,
                                               int minHeight, std::string* error) {
    int width = 0;
    int height = 0;
    if (!readSize(data, size, &width, &height)) {
        setError(error, "not a JPEG image");
        return nullptr;
    }
    TjHandle tj(tjInitDecompress());
    if (!tj) {
        setError(error, "the JPEG decoder could not start");
        return nullptr;
    }
    int outWidth = width;
    int outHeight = height;
    if (minWidth > 0 || minHeight > 0) {
        int count = 0;
        tjscalingfactor* factors = tjGetScalingFactors(&count);
        double best = 2.0;
        for (int i = 0; factors != nullptr && i < count; ++i) {
            const tjscalingfactor f = factors[i];
            const double ratio = static_cast<double>(f.num) / f.denom;
            const int w = TJSCALED(width, f);
            const int h = TJSCALED(height, f);
            if (ratio <= 1.0 && w >= minWidth && h >= minHeight && ratio < best) {
                best = ratio;
                outWidth = w;
                outHeight = h;
            }
        }
    }
    if (static_cast<int64_t>(outWidth) * outHeight > kMaxDecodedPixels) {
        setError(error, "JPEG image too large (" + std::to_string(width) + " x " +
                            std::to_string(height) + ")");
        return nullptr;
    }
    platform::PixelBufferRef image = platform::PixelBuffer::create(outWidth, outHeight);
    if (!image) {
        setError(error, "no memory for the decoded image");
        return nullptr;
    }
    platform::PixelBuffer::ScopedLock lock(image);
    if (tjDecompress2(tj.get(), data, static_cast<unsigned long>(size), lock.data(), outWidth,
                      static_cast<int>(image->bytesPerRow()), outHeight, TJPF_BGRA, 0) != 0 &&
        tjGetErrorCode(tj.get()) != TJERR_WARNING) {
        // A warning (a truncated scan, say) still leaves a picture; only fatal errors fail.
        setError(error, std::string("JPEG decode failed: ") + tjGetErrorStr2(tj.get()));
        return nullptr;
    }
    return image;
}

bool QFJpegDecoder::readFile(const std::string& path, std::vector<uint8_t>* bytes,
                             std::string* error) {
    FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st {};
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
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    bytes->resize(done);
    return true;
}
