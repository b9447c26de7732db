/*
 * Turns a project record into the bytes of a project file and back. Encoder lays down the header
 * with its template entries, then fills entries by index and appends fractions and longer texts to
 * a growing value area. Decoder follows the stored offsets with bounds checks and keeps its first
 * error, so decode reads the whole record and asks once at the end. Saving runs encode, a trial
 * decode and then the atomic write; loading checks the size, reads and decodes. Fields are found
 * by position, so kTemplate, the indices in encode and the layouts in decode must change together.
 */
#include "media/ProjectFile.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/AtomicFileWriter.h"
#include "platform/Log.h"

namespace media {
namespace {

// The first 36 bytes are the title with its NUL (32), then format marker, version, order letter
// and input count. The 38 entries of 12 bytes end at 36 + 456 = 492, which is kHeaderSize.
constexpr size_t kEntriesOffset = 36;
constexpr size_t kEntrySize = 12;

// Encoder takes these types from kTemplate, while Decoder goes by the type found in the file, so a
// number may also arrive as a byte or a short.
enum EntryType : uint16_t {
    kByte = 0,
    kText = 1,
    kShort = 2,
    kLong = 3,
    kRational = 4,
    kUndefinedText = 5,
    kSignedLong = 6,
    kSignedRational = 7,
};

// Tags repeat between sections (0x2000 stands at entries 22 and 31), so a tag alone does not name
// a field. Decoder does not look at tags.
struct TemplateEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t value;  // the template's own value (constants), else 0
};

// The fixed order of the 38 entries: output section, then the two input sections.
constexpr TemplateEntry kTemplate[ProjectFile::kEntryCount] = {
    {0x0001, kLong, 0},           {0x0002, kLong, 16},          {0x1000, kText, 0},
    {0x1001, kLong, 0},           {0x1002, kLong, 0},           {0x1003, kLong, 0},
    {0x1004, kRational, 0},       {0x1005, kRational, 0},       {0x1006, kLong, 0},
    {0x1007, kLong, 0},           {0x1008, kLong, 0},           {0x1009, kLong, 0},
    {0x100a, kLong, 0},           {0x100b, kLong, 0},           {0x100c, kLong, 0},
    {0x100d, kLong, 0},           {0x100e, kText, 0},           {0x100f, kText, 0},
    {0x1010, kLong, 0},           {0x1011, kSignedRational, 0}, {0x0001, kLong, 1},
    {0x0002, kLong, 7},           {0x2000, kText, 0},           {0x3000, kRational, 0},
    {0x3001, kRational, 0},       {0x4000, kRational, 0},       {0x4001, kSignedRational, 0},
    {0x4002, kSignedRational, 0}, {0x4003, kSignedRational, 0}, {0x0001, kLong, 1},
    {0x0002, kLong, 7},           {0x2000, kText, 0},           {0x3000, kRational, 0},
    {0x3001, kRational, 0},       {0x4000, kRational, 0},       {0x4001, kSignedRational, 0},
    {0x4002, kSignedRational, 0}, {0x4003, kSignedRational, 0},
};

// The buffer must already reach past the written bytes; neither put helper grows it.
void putU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void putU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Each byte is widened before its shift, because a byte promoted to int could overflow the sign
// bit when shifted by 24.
uint32_t getU32(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<uint32_t>(in[at]) | static_cast<uint32_t>(in[at + 1]) << 8 |
           static_cast<uint32_t>(in[at + 2]) << 16 | static_cast<uint32_t>(in[at + 3]) << 24;
}

// Entries may be filled in any order, since a value's offset is simply the buffer's length when it
// is appended. Filling the same fraction twice would leave the first eight bytes behind
// unreferenced.
class Encoder {
public:
    Encoder() : bytes_(ProjectFile::kHeaderSize, 0) {
        std::memcpy(bytes_.data(), ProjectFile::kHeaderText,
                    std::strlen(ProjectFile::kHeaderText) + 1);
        // The record's own formatMarker and version are not written, so a record read from an
        // older file is saved in the current layout.
        bytes_[32] = 1;
        bytes_[33] = 2;
        for (size_t i = 0; i < ProjectFile::kEntryCount; ++i) {
            const size_t at = entryOffset(i);
            putU16(bytes_, at, kTemplate[i].tag);
            putU16(bytes_, at + 2, kTemplate[i].type);
            // A count of 1 suits numbers and fractions; text() replaces it with the text's length.
            putU32(bytes_, at + 4, 1);
            putU32(bytes_, at + 8, kTemplate[i].value);
        }
    }

    void header(uint8_t orderLetter, uint8_t inputCount) {
        bytes_[34] = orderLetter;
        bytes_[35] = inputCount;
    }

    void value(size_t entry, uint32_t v) { putU32(bytes_, entryOffset(entry) + 8, v); }

    // The offset is taken before the buffer grows. After an output path of 8 characters, stored as
    // 9 bytes at 492, the next fraction lands at 501: values are not aligned, so they must be read
    // byte by byte.
    void rational(size_t entry, uint32_t nume, uint32_t deno) {
        value(entry, static_cast<uint32_t>(bytes_.size()));
        const size_t at = bytes_.size();
        bytes_.resize(at + 8);
        putU32(bytes_, at, nume);
        putU32(bytes_, at + 4, deno);
    }

    // Up to four bytes (with the NUL) stand in the entry; longer texts go to the value area.
    void text(size_t entry, const std::string& s) {
        const size_t at = entryOffset(entry);
        // Clearing the four bytes gives a short text its NUL and padding, and leaves an empty text
        // with a zero value.
        putU32(bytes_, at + 8, 0);
        if (s.empty()) {
            putU32(bytes_, at + 4, 0);
            return;
        }
        const uint32_t count = static_cast<uint32_t>(s.size() + 1);
        putU32(bytes_, at + 4, count);
        // "abc" counts 4 with its NUL and stays in the entry; "abcd" counts 5 and moves to the
        // value area. Decoder::text must keep the same limit.
        if (count <= 4) {
            std::memcpy(&bytes_[at + 8], s.data(), s.size());
            return;
        }
        value(entry, static_cast<uint32_t>(bytes_.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        bytes_.push_back(0);
    }

    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    static size_t entryOffset(size_t i) { return kEntriesOffset + i * kEntrySize; }
    std::vector<uint8_t> bytes_;
};

// Reads entries by their own type and refuses anything that points outside the file.
class Decoder {
public:
    // Only a reference is kept, so the bytes must outlive the decoder. They must also hold the
    // full header, because read() does not check its entry's position.
    explicit Decoder(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // A signed long comes back as its raw bits. Narrow types use the low bytes, so a kShort entry
    // holding 0xABCD0005 gives 5.
    uint32_t integer(size_t entry) {
        const Entry e = read(entry);
        switch (e.type) {
            case kLong:
            case kSignedLong:
                return e.value;
            case kByte:
                return e.value & 0xFF;
            case kShort:
                return e.value & 0xFFFF;
            default:
                fail(entry, "is not a number");
                return 0;
        }
    }

    std::pair<uint32_t, uint32_t> rational(size_t entry) {
        const Entry e = read(entry);
        if (e.type != kRational && e.type != kSignedRational) {
            fail(entry, "is not a fraction");
            return {0, 0};
        }
        if (!fits(e.value, 8)) {
            fail(entry, "points past the end of the file");
            return {0, 0};
        }
        return {getU32(bytes_, e.value), getU32(bytes_, e.value + 4)};
    }

    std::string text(size_t entry) {
        const Entry e = read(entry);
        if (e.type != kText && e.type != kUndefinedText) {
            fail(entry, "is not a text");
            return {};
        }
        if (e.count == 0) {
            return {};
        }
        const uint8_t* start = nullptr;
        if (e.count <= 4) {
            start = &bytes_[entryOffset(entry) + 8];
        } else if (fits(e.value, e.count)) {
            start = &bytes_[e.value];
        } else {
            fail(entry, "has a text past the end of the file");
            return {};
        }
        // The count bounds the search, so a text without a NUL ends at its count and cannot run
        // past the checked range.
        const size_t length = strnlen(reinterpret_cast<const char*>(start), e.count);
        return std::string(reinterpret_cast<const char*>(start), length);
    }

private:
    struct Entry {
        uint16_t type;
        uint32_t count;
        uint32_t value;
    };

    static size_t entryOffset(size_t i) { return kEntriesOffset + i * kEntrySize; }

    Entry read(size_t entry) const {
        const size_t at = entryOffset(entry);
        return {static_cast<uint16_t>(bytes_[at + 2] | bytes_[at + 3] << 8), getU32(bytes_, at + 4),
                getU32(bytes_, at + 8)};
    }

    // The first test keeps the subtraction from wrapping, and no sum is formed that could
    // overflow. In a 500-byte file, eight bytes fit at offset 492 but not at 493.
    bool fits(uint64_t offset, uint64_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }

    // The first failure is kept. Later reads still run and give zeros or empty texts, which decode
    // throws away.
    void fail(size_t entry, const char* what) {
        if (error_.empty()) {
            error_ = "entry " + std::to_string(entry) + " " + what;
        }
    }

    const std::vector<uint8_t>& bytes_;
    std::string error_;
};

ProjectRational_t unsignedOf(std::pair<uint32_t, uint32_t> r) {
    return {r.first, r.second};
}

// Reads the stored bits as two's complement, so 0xFFFFFFFF becomes -1; encode casts the other way.
ProjectSignedRational_t signedOf(std::pair<uint32_t, uint32_t> r) {
    return {static_cast<int32_t>(r.first), static_cast<int32_t>(r.second)};
}

// The input sections of the current layout begin at these entries: path, start, duration,
// distance, pan, tilt, roll.
constexpr size_t kInputEntries[2] = {22, 31};

void decodeInput(Decoder& d, size_t first, ProjectInput_t& input) {
    input.path = d.text(first);
    input.start = unsignedOf(d.rational(first + 1));
    input.duration = unsignedOf(d.rational(first + 2));
    input.distance = unsignedOf(d.rational(first + 3));
    input.pan = signedOf(d.rational(first + 4));
    input.tilt = signedOf(d.rational(first + 5));
    input.roll = signedOf(d.rational(first + 6));
}

}  // namespace

ProjectRational_t ProjectFile::timeFromSeconds(double seconds) {
    // Written as a negation so that NaN ends here too, along with zero and negative times.
    if (!(seconds > 0.0)) {
        return {0, 1000000};
    }
    // The fraction of a microsecond is cut off, not rounded. 4294.967295 seconds is the last time
    // that fits; 5000 seconds would need 5,000,000,000 and is stored as 5,000,000 over 1000.
    const double micro = std::trunc(seconds * 1000000.0);
    if (micro <= 4294967295.0) {
        return {static_cast<uint32_t>(micro), 1000000};
    }
    // The cap, about 49.7 days, keeps the cast within 32 bits even for infinity.
    const double milli = std::min(std::trunc(seconds * 1000.0), 4294967295.0);
    return {static_cast<uint32_t>(milli), 1000};
}

// Does not validate the record: inputCount is written as given, and both input sections are filled
// whatever it says. CreateProjectFile relies on decode to refuse a bad result.
std::vector<uint8_t> ProjectFile::encode(const ProjectFileData_t& r) {
    Encoder e;
    e.header(r.orderFlag == 1 ? 'M' : 'I', r.inputCount);
    e.text(2, r.outputPath);
    e.value(3, r.sizeIndex);
    e.value(4, r.audio);
    e.value(5, r.uploadTarget);
    e.rational(6, r.trimStart.nume, r.trimStart.deno);
    e.rational(7, r.trimEnd.nume, r.trimEnd.deno);
    e.value(8, r.sharpness.word());
    e.value(9, r.contrast.word());
    e.value(10, r.brightness.word());
    e.value(11, r.saturation.word());
    e.value(12, r.blending);
    e.value(13, r.expander);
    e.value(14, r.direction);
    e.value(18, r.reverse);
    e.rational(19, static_cast<uint32_t>(r.stitchposition.nume),
               static_cast<uint32_t>(r.stitchposition.deno));
    e.value(15, r.uploadType);
    e.text(16, r.uploadTitle);
    e.text(17, r.uploadDescription);
    for (int i = 0; i < 2; ++i) {
        const ProjectInput_t& in = r.inputs[i];
        const size_t first = kInputEntries[i];
        e.text(first, in.path);
        e.rational(first + 1, in.start.nume, in.start.deno);
        e.rational(first + 2, in.duration.nume, in.duration.deno);
        e.rational(first + 3, in.distance.nume, in.distance.deno);
        e.rational(first + 4, static_cast<uint32_t>(in.pan.nume),
                   static_cast<uint32_t>(in.pan.deno));
        e.rational(first + 5, static_cast<uint32_t>(in.tilt.nume),
                   static_cast<uint32_t>(in.tilt.deno));
        e.rational(first + 6, static_cast<uint32_t>(in.roll.nume),
                   static_cast<uint32_t>(in.roll.deno));
    }
    return e.take();
}

bool ProjectFile::decode(const std::vector<uint8_t>& bytes, ProjectFileData_t& record,
                         std::string& error) {
    // Must come before the other tests and the Decoder, which index header bytes directly.
    if (bytes.size() < kHeaderSize) {
        error = "shorter than its header";
        return false;
    }
    if (bytes.size() > kMaxFileSize) {
        error = "larger than " + std::to_string(kMaxFileSize) + " bytes";
        return false;
    }
    if (std::memcmp(bytes.data(), kHeaderText, std::strlen(kHeaderText) + 1) != 0) {
        error = "not a project file";
        return false;
    }
    if (bytes[32] != 1) {
        error = "unknown format marker";
        return false;
    }
    const uint8_t version = bytes[33];
    if (version > 2) {
        error = "unknown version " + std::to_string(version);
        return false;
    }
    if (bytes[35] > 2) {
        error = "more than two inputs";
        return false;
    }

    // Work is done on a copy, so a failure leaves the caller's record untouched and littleplanet,
    // which is not stored, keeps its value.
    ProjectFileData_t r = record;
    r.orderFlag = bytes[34];
    r.inputCount = bytes[35];
    r.formatMarker = bytes[32];
    r.version = version;
    // Where each field stands: the current layout, or the older one with 17 output entries.
    struct Layout {
        size_t sharpness, reverse, uploadType, title, description, stitch, inputs[2];
    };
    // The older inputs start one entry earlier, at 21 and 30. Its uploadType comes from entry 5,
    // which also gives uploadTarget, and its stitch index of 0 is not read. Versions 0 and 1 both
    // use it.
    constexpr Layout kCurrent{8, 18, 15, 16, 17, 19, {22, 31}};
    constexpr Layout kOlder{8, 15, 5, 17, 18, 0, {21, 30}};
    const Layout& at = version == 2 ? kCurrent : kOlder;

    Decoder d(bytes);
    r.outputPath = d.text(2);
    r.sizeIndex = d.integer(3);
    r.audio = d.integer(4);
    r.uploadTarget = d.integer(5);
    r.trimStart = unsignedOf(d.rational(6));
    r.trimEnd = unsignedOf(d.rational(7));
    r.sharpness = EffectWord_t::fromWord(d.integer(at.sharpness));
    r.contrast = EffectWord_t::fromWord(d.integer(at.sharpness + 1));
    r.brightness = EffectWord_t::fromWord(d.integer(at.sharpness + 2));
    r.saturation = EffectWord_t::fromWord(d.integer(at.sharpness + 3));
    r.blending = d.integer(at.sharpness + 4);
    r.expander = d.integer(at.sharpness + 5);
    r.direction = d.integer(at.sharpness + 6);
    r.reverse = d.integer(at.reverse);
    r.uploadType = d.integer(at.uploadType);
    r.uploadTitle = d.text(at.title);
    r.uploadDescription = d.text(at.description);
    // The older layout has no stitch position.
    r.stitchposition =
        version == 2 ? signedOf(d.rational(at.stitch)) : ProjectSignedRational_t{0, 1};
    // Both sections are decoded even when inputCount is lower, so a malformed unused section still
    // refuses the file.
    decodeInput(d, at.inputs[0], r.inputs[0]);
    decodeInput(d, at.inputs[1], r.inputs[1]);
    if (!d.ok()) {
        error = d.error();
        return false;
    }
    record = std::move(r);
    return true;
}

// Returns -1 so that callers can log and leave in one statement. A success does not clear
// lastError_, so the return code decides whether it applies.
int ProjectFile::fail(std::string message) {
    lastError_ = std::move(message);
    platform::Log::format("ProjectFile : %s", lastError_.c_str());
    return -1;
}

int ProjectFile::CreateProjectFile(const char* path, const ProjectFileData_t* record) {
    if (path == nullptr || *path == '\0' || record == nullptr) {
        return fail("no path or no record to write");
    }
    buffer_ = encode(*record);
    // What the reader would refuse is never written, so a good file is not replaced by it.
    ProjectFileData_t readBack;
    // This catches a record with more than two inputs, or texts that push the file over the size
    // limit.
    if (std::string error; !decode(buffer_, readBack, error)) {
        return fail(std::string("cannot save ") + path + ": the project would be " + error +
                    " and could not be opened again (shorten its texts)");
    }
    if (platform::Status s =
            platform::AtomicFileWriter::writeFile(path, buffer_.data(), buffer_.size());
        !s) {
        return fail(s.message());
    }
    return 0;
}

int ProjectFile::ReadProjectFile(const char* path, ProjectFileData_t* record) {
    if (path == nullptr || *path == '\0' || record == nullptr) {
        return fail("no path or no record to read into");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail(std::string("cannot open ") + path);
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) {
        return fail(std::string("unreadable project ") + path);
    }
    // Tested before the resize, so an oversized file costs no memory.
    if (static_cast<uint64_t>(size) > kMaxFileSize) {
        return fail(std::string(path) + ": larger than " + std::to_string(kMaxFileSize) +
                    " bytes");
    }
    in.seekg(0);
    buffer_.resize(static_cast<size_t>(size));
    // An empty file skips the read and is refused by decode as shorter than its header.
    if (size > 0 && !in.read(reinterpret_cast<char*>(buffer_.data()), size)) {
        return fail(std::string("cannot read ") + path);
    }
    std::string error;
    if (!decode(buffer_, *record, error)) {
        return fail(std::string(path) + ": " + error);
    }
    return 0;
}

}  // namespace media
