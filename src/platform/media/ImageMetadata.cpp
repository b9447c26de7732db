/*
 * Holds EXIF and XMP in Exiv2's own containers between reading a JPEG and writing one. Reading
 * copies the fields out of a temporary Exiv2 image; the setters and getters work on those copies,
 * and writing puts them into another image opened over the target's bytes. XMP has two forms, a
 * property set and a raw packet, and a flag decides which is written. Exiv2 reports errors by
 * exceptions, which are caught here and become a Status, an empty optional or a log line.
 */
#include "platform/media/ImageMetadata.h"

#include <fstream>
#include <mutex>

// Exiv2 0.27's interface is built on std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include "platform/AtomicFileWriter.h"
#include "platform/Log.h"

namespace platform::media {

namespace {

// Also keeps the casts of sizes to long in range where long has 32 bits.
constexpr size_t kMaxFileBytes = size_t(1) << 30;

void exivLogHandler(int level, const char* message) {
    if (level >= Exiv2::LogMsg::error && message) {
        Log::format("Exiv2: %s", message);
    }
}

// The XMP parser, log level and log handler are global to the process, so they are set up once
// however many objects and threads there are.
void setUpExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::error);
        Exiv2::LogMsg::setHandler(exivLogHandler);
        // ns() throws for a prefix Exiv2 does not know. Registering it then is what lets
        // "Xmp.GPano" keys be used; otherwise they would be refused as invalid.
        try {
            Exiv2::XmpProperties::ns("GPano");
        } catch (const std::exception&) {
            Exiv2::XmpProperties::registerNs("http://ns.google.com/photos/1.0/panorama/", "GPano");
        }
    });
}

Status metadataFailure(const std::string& what) {
    Log::line(what);
    return Status::Error(what);
}

// Opened at the end so that tellg() gives the length. An empty file, one above the limit, a failed
// tellg() (-1) and a short read all answer false.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    const std::streamoff length = in.tellg();
    if (length <= 0 || static_cast<size_t>(length) > kMaxFileBytes) {
        return false;
    }
    bytes.resize(static_cast<size_t>(length));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), length));
}

}  // namespace

// Keeps Exiv2's types out of the header.
struct ImageMetadata::Impl {
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    std::string xmpPacket;  // read: the file's packet; written as it stands when set
    // Chooses what a write uses: xmpPacket when true, the xmp properties when false.
    // setXmpPacket() sets it and clear() resets it.
    bool rawPacket = false;
    // The order of the last image read or the one asked for; used by writes and by exifBytes().
    // clear() does not touch it.
    bool bigEndian = false;
};

ImageMetadata::ImageMetadata() : impl_(std::make_unique<Impl>()) {
    setUpExiv2();
}
ImageMetadata::~ImageMetadata() = default;

void ImageMetadata::clear() {
    impl_->exif.clear();
    impl_->xmp.clear();
    impl_->xmpPacket.clear();
    impl_->rawPacket = false;
}

// Clears first, so a failed read leaves no fields of an earlier picture behind. The data need only
// live for the call, as everything kept is copied.
Status ImageMetadata::readBytes(const uint8_t* data, size_t size) {
    clear();
    if (!data || size == 0 || size > kMaxFileBytes) {
        return metadataFailure("no image data to read metadata from");
    }
    try {
        auto image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
        // The factory recognises other image formats too, so the type has to be checked.
        if (!image.get() || image->imageType() != Exiv2::ImageType::jpeg) {
            return metadataFailure("not a JPEG image");
        }
        image->readMetadata();
        impl_->exif = image->exifData();
        impl_->xmp = image->xmpData();
        // Without this Exiv2 answers its own serialisation of the properties.
        image->writeXmpFromPacket(true);
        // rawPacket is still false here: this text is for callers to look at, and a later write
        // uses the properties in xmp.
        impl_->xmpPacket = image->xmpPacket();
        impl_->bigEndian = image->byteOrder() == Exiv2::bigEndian;
    } catch (const std::exception& e) {
        // The failure may come after some fields were already copied.
        clear();
        return metadataFailure(std::string("cannot read image metadata: ") + e.what());
    }
    return Status::Ok();
}

Status ImageMetadata::readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        clear();
        return metadataFailure("cannot read " + path);
    }
    return readBytes(bytes.data(), bytes.size());
}

// Exiv2 adds the field if it is absent and parses the text into the field's type. An invalid key
// throws; that is logged, and the caller gets no result to check.
void ImageMetadata::setExifString(const std::string& key, const std::string& value) {
    try {
        impl_->exif[key] = value;
    } catch (const std::exception& e) {
        Log::format("cannot set %s: %s", key.c_str(), e.what());
    }
}

// The argument's C++ type sets the EXIF type: uint16_t gives an unsigned short here, uint32_t an
// unsigned long in setExifLong().
void ImageMetadata::setExifShort(const std::string& key, uint16_t value) {
    try {
        impl_->exif[key] = value;
    } catch (const std::exception& e) {
        Log::format("cannot set %s: %s", key.c_str(), e.what());
    }
}

void ImageMetadata::setExifLong(const std::string& key, uint32_t value) {
    try {
        impl_->exif[key] = value;
    } catch (const std::exception& e) {
        Log::format("cannot set %s: %s", key.c_str(), e.what());
    }
}

// Stores one pair as given, without reducing it: 10/600 stays 10/600. Assigning a whole value
// object replaces the field's former type and contents.
void ImageMetadata::setExifRational(const std::string& key, int32_t numerator,
                                    int32_t denominator) {
    try {
        Exiv2::RationalValue value;
        value.value_.push_back({numerator, denominator});
        impl_->exif[key] = value;
    } catch (const std::exception& e) {
        Log::format("cannot set %s: %s", key.c_str(), e.what());
    }
}

void ImageMetadata::setExifURational(const std::string& key, uint32_t numerator,
                                     uint32_t denominator) {
    try {
        Exiv2::URationalValue value;
        value.value_.push_back({numerator, denominator});
        impl_->exif[key] = value;
    } catch (const std::exception& e) {
        Log::format("cannot set %s: %s", key.c_str(), e.what());
    }
}

// The bytes are marked "undefined" and have no byte order, so the order chosen for the EXIF block
// does not swap them.
void ImageMetadata::setExifBytes(const std::string& key, const std::vector<uint8_t>& bytes) {
    try {
        Exiv2::DataValue value(bytes.data(), static_cast<long>(bytes.size()),
                               Exiv2::invalidByteOrder, Exiv2::undefined);
        impl_->exif[key] = value;
    } catch (const std::exception& e) {
        Log::format("cannot set %s: %s", key.c_str(), e.what());
    }
}

// An absent field and a key Exiv2 rejects both count as nothing to remove.
void ImageMetadata::removeExif(const std::string& key) {
    try {
        auto it = impl_->exif.findKey(Exiv2::ExifKey(key));
        if (it != impl_->exif.end()) {
            impl_->exif.erase(it);
        }
    } catch (const std::exception&) {
    }
}

std::optional<std::string> ImageMetadata::exifString(const std::string& key) const {
    try {
        auto it = impl_->exif.findKey(Exiv2::ExifKey(key));
        if (it == impl_->exif.end()) {
            return std::nullopt;
        }
        return it->toString();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Reads the first component only; the count is checked because an empty value has none.
std::optional<int64_t> ImageMetadata::exifInteger(const std::string& key) const {
    try {
        auto it = impl_->exif.findKey(Exiv2::ExifKey(key));
        if (it == impl_->exif.end() || it->count() == 0) {
            return std::nullopt;
        }
        return static_cast<int64_t>(it->toLong(0));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Numbers are laid out in the object's byte order: a short of 258 gives 1, 2 in big-endian and 2,
// 1 in little-endian. A field that exists but is empty gives an empty vector, not none.
std::optional<std::vector<uint8_t>> ImageMetadata::exifBytes(const std::string& key) const {
    try {
        auto it = impl_->exif.findKey(Exiv2::ExifKey(key));
        if (it == impl_->exif.end()) {
            return std::nullopt;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(it->size()));
        if (!bytes.empty()) {
            it->copy(bytes.data(), impl_->bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian);
        }
        return bytes;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Changes the property set only. After setXmpPacket() the raw packet is what gets written, until
// clear() or a new read.
void ImageMetadata::setXmpString(const std::string& key, const std::string& value) {
    try {
        impl_->xmp[key] = value;
    } catch (const std::exception& e) {
        Log::format("cannot set %s: %s", key.c_str(), e.what());
    }
}

// Looks in the property set, so it finds nothing inside a packet given to setXmpPacket(), which is
// not parsed here.
std::optional<std::string> ImageMetadata::xmpString(const std::string& key) const {
    try {
        auto it = impl_->xmp.findKey(Exiv2::XmpKey(key));
        if (it == impl_->xmp.end()) {
            return std::nullopt;
        }
        return it->toString();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<int> ImageMetadata::exifType(const std::string& key) const {
    try {
        auto it = impl_->exif.findKey(Exiv2::ExifKey(key));
        if (it == impl_->exif.end()) {
            return std::nullopt;
        }
        return static_cast<int>(it->typeId());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ImageMetadata::setXmpPacket(const std::string& packet) {
    impl_->xmp.clear();
    impl_->xmpPacket = packet;
    impl_->rawPacket = true;
}

// The reference is into this object and its text changes with the next read, clear() or
// setXmpPacket(). Properties set by setXmpString() do not show in it.
const std::string& ImageMetadata::xmpPacket() const {
    return impl_->xmpPacket;
}

void ImageMetadata::setExifBigEndian(bool bigEndian) {
    impl_->bigEndian = bigEndian;
}

// out must not be the same vector as jpeg, because it is cleared before jpeg is looked at. On any
// failure out is left empty.
Status ImageMetadata::writeToBytes(const std::vector<uint8_t>& jpeg,
                                   std::vector<uint8_t>& out) const {
    out.clear();
    if (jpeg.empty() || jpeg.size() > kMaxFileBytes) {
        return metadataFailure("no JPEG to write metadata into");
    }
    try {
        auto image = Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(jpeg.size()));
        if (!image.get() || image->imageType() != Exiv2::ImageType::jpeg) {
            return metadataFailure("not a JPEG image");
        }
        image->readMetadata();
        const Exiv2::ByteOrder order = impl_->bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian;
        if (!image->exifData().empty() && image->byteOrder() != order) {
            // Exiv2 keeps an existing block's byte order; drop the block to change it.
            image->clearExifData();
            image->writeMetadata();
            // Reading again brings the image's state in line with bytes that no longer hold EXIF,
            // so the new order can take effect below.
            image->readMetadata();
        }
        image->setByteOrder(order);
        // Replaces the whole block rather than merging: fields in the JPEG that this object lacks
        // are gone afterwards.
        image->setExifData(impl_->exif);
        if (impl_->rawPacket) {
            // Written byte for byte: Exiv2 would re-serialise properties its own way.
            image->clearXmpData();
            image->setXmpPacket(impl_->xmpPacket);
            image->writeXmpFromPacket(true);
        } else {
            image->setXmpData(impl_->xmp);
        }
        image->writeMetadata();
        // The edited file now lies in the image's own memory stream, from which it is copied out.
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0) {
            return metadataFailure("cannot read back the edited JPEG");
        }
        const long size = io.size();
        out.resize(static_cast<size_t>(size));
        io.seek(0, Exiv2::BasicIo::beg);
        const long got = io.read(out.data(), size);
        io.close();
        if (got != size) {
            out.clear();
            return metadataFailure("cannot read back the edited JPEG");
        }
    } catch (const std::exception& e) {
        out.clear();
        return metadataFailure(std::string("cannot write image metadata: ") + e.what());
    }
    return Status::Ok();
}

// All editing happens in memory, so an unreadable file or a failed edit returns before the file on
// disk is touched.
Status ImageMetadata::writeToFile(const std::string& path) const {
    std::vector<uint8_t> jpeg;
    if (!readWholeFile(path, jpeg)) {
        return metadataFailure("cannot read " + path);
    }
    std::vector<uint8_t> edited;
    Status status = writeToBytes(jpeg, edited);
    if (!status) {
        return status;
    }
    return AtomicFileWriter::writeFile(path, edited.data(), edited.size());
}

}  // namespace platform::media

#pragma GCC diagnostic pop
