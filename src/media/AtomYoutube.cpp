/*
 * Edits the box tree of a movie file and cuts time ranges out of motion sample blocks. Each file
 * edit creates one Edit, whose open loads the file and walks it into a flat list of boxes linked
 * by parent index. The edit then either overwrites bytes in place or calls splice, which patches
 * the enclosing sizes and moves the tail, and it calls close only when all went well. Splice does
 * not refresh the box list, so offsets are stale afterwards and one Edit can carry only one
 * splice. The motion slicing works purely on byte vectors and touches no file.
 */
#include "media/AtomYoutube.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "media/CAtom.h"
#include "media/CFile.h"
#include "media/TrimFrames.h"
#include "platform/Log.h"

namespace media {

namespace {

using platform::Status;

constexpr uint32_t kMoov = CAtom::FourCC("moov");
constexpr uint32_t kMdat = CAtom::FourCC("mdat");
constexpr uint32_t kTrak = CAtom::FourCC("trak");
constexpr uint32_t kUdta = CAtom::FourCC("udta");
constexpr uint32_t kStsd = CAtom::FourCC("stsd");
constexpr uint32_t kStts = CAtom::FourCC("stts");
constexpr uint32_t kHdlr = CAtom::FourCC("hdlr");
constexpr uint32_t kPose = CAtom::FourCC("pose");
constexpr uint32_t kFmt = 0xA9666D74;  // ©fmt
constexpr uint32_t kInf = 0xA9696E66;  // ©inf

constexpr const char* kProductName = "ZELMAR Sphere Studio";
constexpr const char* kPlatformText = "(Mac) v";

const char kSphericalXml[] =
    "<rdf:SphericalVideo xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
    "xmlns:GSpherical=\"http://ns.google.com/videos/1.0/spherical/\">"
    "  <GSpherical:Spherical>true</GSpherical:Spherical>"
    "  <GSpherical:Stitched>true</GSpherical:Stitched>"
    "  <GSpherical:StitchingSoftware>Spherical Metadata Tool</GSpherical:StitchingSoftware>"
    "  <GSpherical:ProjectionType>equirectangular</GSpherical:ProjectionType>"
    "</rdf:SphericalVideo>";
// The box size constant depends on this length: 8 header bytes, 16 identifier bytes and 417 text
// bytes make 441. Changing the text means changing both numbers.
static_assert(sizeof(kSphericalXml) - 1 == 417, "the spherical document is 417 bytes");

const uint8_t kSphericalUuid[16] = {0xFF, 0xCC, 0x82, 0x63, 0xF8, 0x55, 0x4A, 0x93,
                                    0x88, 0x14, 0x58, 0x7A, 0x02, 0x52, 0x1F, 0xDD};

void put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// The bytes are widened to unsigned before shifting, so a first byte of 0x80 or more does not
// shift into a sign bit. The caller must guarantee four readable bytes.
uint32_t get32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The size counts these 8 header bytes as well as the payload that the caller appends next.
void header(std::vector<uint8_t>& out, uint32_t size, uint32_t type) {
    put32(out, size);
    put32(out, type);
}

// The terminating zero is part of the box and of its size: a five-letter text gives 8 + 5 + 1 = 14
// bytes.
void textBox(std::vector<uint8_t>& out, uint32_t type, const std::string& text) {
    header(out, static_cast<uint32_t>(8 + text.size() + 1), type);
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Taking the type as a five-element array makes the compiler reject a literal that is not exactly
// four characters long.
void u16Box(std::vector<uint8_t>& out, const char (&type)[5], uint16_t value) {
    header(out, 10, CAtom::FourCC(type));
    put16(out, value);
}

void rationalBox(std::vector<uint8_t>& out, const char (&type)[5], const dv_rational& r) {
    header(out, 16, CAtom::FourCC(type));
    put32(out, static_cast<uint32_t>(r.nume));
    put32(out, static_cast<uint32_t>(r.deno));
}

// Only 3 and 2 select special texts; any other camera type falls through to the last one. The
// first box distinguishes just 3 from the rest.
void makerBoxes(std::vector<uint8_t>& out, int cameraType) {
    textBox(out, kFmt, cameraType == 3 ? "Quorvel Co Ltd." : "TAVEN");
    textBox(out, kInf,
            cameraType == 3   ? "TAVEN ZELMAR QX848RT"
            : cameraType == 2 ? "TAVEN ZELMAR QX212 4K"
                              : "TAVEN ZELMAR QX212");
}

// One box of the flat walk, with the index of the container it lies in.
struct Box {
    uint32_t type = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t headerLength = 8;
    bool extended = false;
    // An index into the same list, or -1 at top level. A container is listed before its children,
    // so a parent index is lower than its child's.
    int parent = -1;
    uint64_t end() const { return offset + size; }
    uint64_t payload() const { return offset + headerLength; }
};

struct Layout {
    std::vector<Box> boxes;
    // Only the first top-level movie box is recorded. The two flags below are relative to it, and
    // both stay false when the file has no top-level media data.
    int moov = -1;
    bool mdatBeforeMoov = false;
    bool mdatAfterMoov = false;
};

class Edit {
public:
    Edit(const char* name, const std::filesystem::path& path) : name_(name), path_(path) {}

    // Needs only the name and path, so it may be called before open. It does not undo changes
    // already made to the loaded image; callers return its status without reaching close.
    Status fail(const std::string& message) const {
        platform::Log::format("AtomYoutube: %s: %s: %s", name_, path_.c_str(), message.c_str());
        return Status::Error(message);
    }

    Status open() {
        // CFile logs its own failures.
        file_ = std::make_shared<CFile>();
        Status s = file_->Open(path_);
        return s.ok() ? walk() : s;
    }

    Status close() { return file_->Close(); }

    CFile& file() { return *file_; }
    const Layout& layout() const { return layout_; }

    // Children of the first top-level movie box with the given type.
    std::vector<int> movieChildren(uint32_t type) const {
        std::vector<int> found;
        for (size_t i = 0; i < layout_.boxes.size(); ++i) {
            const Box& b = layout_.boxes[i];
            // The moov test matters because top-level boxes have parent -1, which would otherwise
            // equal a missing movie box's index and match.
            if (b.type == type && b.parent == layout_.moov && layout_.moov >= 0) {
                found.push_back(static_cast<int>(i));
            }
        }
        return found;
    }

    // Climbs the parent links, so nesting at any depth counts, but a box is not inside itself.
    bool isInside(int box, int ancestor) const {
        for (int p = layout_.boxes[box].parent; p >= 0; p = layout_.boxes[p].parent) {
            if (p == ancestor) {
                return true;
            }
        }
        return false;
    }

    // The first `wanted` payload bytes of a box; empty when fewer exist.
    std::vector<uint8_t> payload(const Box& b, uint64_t wanted) const {
        // Subtracting the header first relies on the box being at least as large as its header; a
        // smaller one would wrap to a huge unsigned number.
        if (b.size - b.headerLength < wanted) {
            return {};
        }
        return file_->ReadAt(b.payload(), static_cast<size_t>(wanted));
    }

    // Replaces [begin, end) inside box `edited` with bytes, growing the sizes of that box and of
    // every container around it, moving the tail through the staging file.
    Status splice(int edited, uint64_t begin, uint64_t end, const std::vector<uint8_t>& bytes) {
        if (layout_.moov < 0) {
            return fail("no movie box");
        }
        // This also refuses a file without top-level media data, and it applies even when the
        // replacement is the same length or shorter.
        if (!layout_.mdatBeforeMoov) {
            return fail("the movie box comes before the media data; boxes cannot grow");
        }
        if (layout_.mdatAfterMoov) {
            return fail("media data follows the movie box; boxes cannot grow");
        }
        // Signed, because a replacement may shrink the box: 50 bytes in place of 20 give +30,
        // while an insertion with begin equal to end adds its full length.
        const int64_t delta =
            static_cast<int64_t>(bytes.size()) - static_cast<int64_t>(end - begin);
        // The size fields of the edited box and its ancestors lie before begin, so they can be
        // patched in place before the tail moves. The sizes in the list keep their old values.
        for (int i = edited; i >= 0; i = layout_.boxes[i].parent) {
            const Box& b = layout_.boxes[i];
            const int64_t grown = static_cast<int64_t>(b.size) + delta;
            if (grown < static_cast<int64_t>(b.headerLength)) {
                return fail("a box would shrink below its header");
            }
            std::vector<uint8_t> field;
            // An extended box keeps its real size in the 64-bit field after the 32-bit size and
            // the type, hence offset + 8.
            if (b.extended) {
                put32(field, static_cast<uint32_t>(static_cast<uint64_t>(grown) >> 32));
                put32(field, static_cast<uint32_t>(grown));
                file_->SeekNForm(static_cast<int64_t>(b.offset + 8), 0);
            } else {
                // Switching to the extended form would need 8 more header bytes, which this method
                // does not insert, so growth past 32 bits fails.
                if (grown > 0xFFFFFFFFll) {
                    return fail("a grown box no longer fits a 32-bit size");
                }
                put32(field, static_cast<uint32_t>(grown));
                file_->SeekNForm(static_cast<int64_t>(b.offset), 0);
            }
            file_->WriteNCount(field.data(), field.size());
        }

        const std::filesystem::path stagingPath = path_.string() + ".work.tmp";
        CFile staging;
        Status s = staging.OpenNew(stagingPath);
        if (!s.ok()) {
            return s;
        }
        // Removes the staging file on every later return, failures included. It is declared after
        // staging and so is destroyed first, while the file object it refers to still exists.
        struct RemoveStaging {
            CFile& file;
            ~RemoveStaging() { (void)file.Remove(); }
        } removeStaging{staging};

        // The tail moves in chunks through one buffer.
        const uint64_t chunk = AtomYoutube::kTailChunkBytes;
        std::vector<uint8_t> buffer;
        // The last chunk is whatever remains: a tail of 250000 bytes moves as 102400, 102400 and
        // 45200. When end is already the file's end, nothing is staged.
        for (uint64_t at = end; at < file_->GetLength(); at += chunk) {
            const uint64_t n = std::min(chunk, file_->GetLength() - at);
            buffer.resize(static_cast<size_t>(n));
            if (!file_->ReadAt(at, buffer.data(), buffer.size())) {
                return fail("the tail could not be read");
            }
            staging.WriteNCount(buffer.data(), buffer.size());
        }
        const uint64_t staged = staging.GetLength();
        // Truncating discards both the replaced range and the tail, so it must wait until the
        // whole tail has been staged. The new bytes and then the tail are appended from here.
        file_->SetLength(begin);
        file_->SeekToEnd();
        file_->WriteNCount(bytes.data(), bytes.size());
        for (uint64_t at = 0; at < staged; at += chunk) {
            const uint64_t n = std::min(chunk, staged - at);
            buffer.resize(static_cast<size_t>(n));
            if (!staging.ReadAt(at, buffer.data(), buffer.size())) {
                return fail("the staged tail could not be read");
            }
            file_->WriteNCount(buffer.data(), buffer.size());
        }
        // The total length is the check on the writes above, whose results are not examined one by
        // one.
        if (file_->GetLength() != begin + bytes.size() + staged) {
            return fail("the staged tail did not come back whole");
        }
        return staging.Close();
    }

private:
    // Lists the boxes in file order, with a stack of the containers still open at the current
    // position. The top of the stack is the parent of the next box.
    Status walk() {
        CFile& f = *file_;
        f.SeekToBegin();
        std::vector<int> open;
        while (f.GetPosition() < f.GetLength()) {
            const uint64_t position = f.GetPosition();
            // Several containers can end at the same byte, so this loops. A container at 100 with
            // size 50 is closed when the position reaches 150.
            while (!open.empty() && position >= layout_.boxes[open.back()].end()) {
                open.pop_back();
            }
            CAtom atom(file_);
            if (!atom.IsValid()) {
                return fail("the box at " + std::to_string(position) +
                            " is cut off or smaller than its header");
            }
            Box b;
            b.type = atom.GetType();
            b.offset = atom.GetOffset();
            b.size = atom.GetSize();
            b.headerLength = atom.GetHeaderLength();
            b.extended = atom.IsExtendedSize();
            b.parent = open.empty() ? -1 : open.back();
            // Comparing with the remaining length instead of adding offset and size avoids
            // overflow on a huge 64-bit size. The container check below uses the same form.
            if (b.size > f.GetLength() - b.offset) {
                return fail("the box at " + std::to_string(position) +
                            " runs past the end of the file");
            }
            if (b.parent >= 0 && (b.size > layout_.boxes[b.parent].end() - b.offset)) {
                return fail("the box at " + std::to_string(position) + " runs past its container");
            }
            const int index = static_cast<int>(layout_.boxes.size());
            layout_.boxes.push_back(b);
            if (b.parent < 0 && b.type == kMoov && layout_.moov < 0) {
                layout_.moov = index;
            }
            // File order decides the flag: media data met before the movie box is found counts as
            // before it, any later one as after. Nested boxes of this type are ignored.
            if (b.parent < 0 && b.type == kMdat) {
                (layout_.moov < 0 ? layout_.mdatBeforeMoov : layout_.mdatAfterMoov) = true;
            }
            if (!atom.Skip()) {
                return fail("the box at " + std::to_string(position) +
                            " runs past the end of the file");
            }
            // Pushed only after its own parent has been set, so a container never becomes its own
            // parent. An empty one is popped on the next round.
            if (CAtom::IsContainer(b.type)) {
                open.push_back(index);
            }
        }
        return Status::Ok();
    }

    const char* name_;
    std::filesystem::path path_;
    std::shared_ptr<CFile> file_;
    Layout layout_;
};

// Fills the movie's user data with boxes and a closing "free" box, in place when the room is
// there and by growing the user data (or adding one) otherwise.
Status rewriteUserData(Edit& edit, const std::vector<uint8_t>& boxes) {
    const std::vector<int> udtas = edit.movieChildren(kUdta);
    if (!udtas.empty()) {
        // Takes the first user-data box, whereas the methods that append version boxes take the
        // last.
        const Box& udta = edit.layout().boxes[udtas.front()];
        const uint64_t room = udta.size - udta.headerLength;
        // The 8 extra bytes are the closing box's header, and the leftover must fit its 32-bit
        // size. With 200 bytes of room and 150 of boxes, the "free" box gets 50, of which 42 are
        // zero padding. Nothing moves in this case, so the position of the media data does not
        // matter.
        if (room >= boxes.size() + 8 && room - boxes.size() <= 0xFFFFFFFFull) {
            std::vector<uint8_t> area = boxes;
            header(area, static_cast<uint32_t>(room - boxes.size()), CAtom::FourCC("free"));
            area.resize(static_cast<size_t>(room), 0);
            edit.file().SeekNForm(static_cast<int64_t>(udta.payload()), 0);
            edit.file().WriteNCount(area.data(), area.size());
            return Status::Ok();
        }
        // Too little room, so the old content is replaced by the boxes and an empty "free" box.
        // With 155 bytes of room and 150 of boxes, 158 are needed and the file grows by 3.
        std::vector<uint8_t> area = boxes;
        header(area, 8, CAtom::FourCC("free"));
        return edit.splice(udtas.front(), udta.payload(), udta.end(), area);
    }
    if (edit.layout().moov < 0) {
        return edit.fail("no movie box");
    }
    // Without user data a new box is built around the same content and inserted at the end of the
    // movie box, which is therefore the box whose size grows.
    std::vector<uint8_t> udta;
    header(udta, static_cast<uint32_t>(8 + boxes.size() + 8), kUdta);
    udta.insert(udta.end(), boxes.begin(), boxes.end());
    header(udta, 8, CAtom::FourCC("free"));
    const Box& moov = edit.layout().boxes[edit.layout().moov];
    return edit.splice(edit.layout().moov, moov.end(), moov.end(), udta);
}

}  // namespace

std::vector<uint8_t> AtomYoutube::sverBox(const std::string& tver, const std::string& ope) {
    const std::string text = std::string(kProductName) + kPlatformText + tver + ope;
    std::vector<uint8_t> out;
    textBox(out, CAtom::FourCC("sver"), text);
    return out;
}

std::vector<uint8_t> AtomYoutube::sphericalBox() {
    std::vector<uint8_t> out;
    header(out, kSphericalBoxSize, CAtom::FourCC("uuid"));
    out.insert(out.end(), std::begin(kSphericalUuid), std::end(kSphericalUuid));
    // The text goes in without its terminating zero, unlike the boxes made by textBox.
    out.insert(out.end(), kSphericalXml, kSphericalXml + sizeof(kSphericalXml) - 1);
    return out;
}

// Builds the complete new content first and hands it to rewriteUserData, which replaces whatever
// the user data held; earlier boxes are not merged in.
Status AtomYoutube::modifyUdtaTagOpeImageAdjustCameraType(const std::filesystem::path& file,
                                                          const std::string& ope, bool imageAdjust,
                                                          int cameraType) {
    Edit edit("user-data rewrite", file);
    Status s = edit.open();
    if (!s.ok()) {
        return s;
    }
    std::vector<uint8_t> boxes;
    makerBoxes(boxes, cameraType);
    u16Box(boxes, "m cm", 0);
    u16Box(boxes, "m vr", 1);
    const std::vector<uint8_t> sver = sverBox(kVersionText, ope);
    boxes.insert(boxes.end(), sver.begin(), sver.end());
    // The size is the 8-byte header plus one 32-bit flag.
    header(boxes, 12, CAtom::FourCC("iadj"));
    put32(boxes, imageAdjust ? 1 : 0);
    s = rewriteUserData(edit, boxes);
    return s.ok() ? edit.close() : s;
}

Status AtomYoutube::modifyUdtaTagWithLensParamInfoOpe(const std::filesystem::path& file,
                                                      const dv_file_info& info,
                                                      const std::string& ope) {
    Edit edit("user-data rewrite with lens", file);
    Status s = edit.open();
    if (!s.ok()) {
        return s;
    }
    std::vector<uint8_t> boxes;
    // The field is used as the camera type number, so its values 3 and 2 pick the special texts.
    makerBoxes(boxes, info.IsQX212);
    // Only the low 16 bits fit the box: 0x12345 would be stored as 0x2345.
    u16Box(boxes, "m cm", static_cast<uint16_t>(info.CameraMode & 0xFFFF));
    u16Box(boxes, "m vr", static_cast<uint16_t>(info.VRmode & 0xFFFF));
    // Numerator and denominator are written unreduced, and a negative part keeps its
    // two's-complement bits, so -5 becomes 0xFFFFFFFB.
    rationalBox(boxes, "ptch", info.OpticalAxis.Pitch);
    rationalBox(boxes, "_yaw", info.OpticalAxis.Yaw);
    rationalBox(boxes, "roll", info.OpticalAxis.Roll);
    rationalBox(boxes, "_cx_", info.OpticalAxis.X);
    rationalBox(boxes, "_cy_", info.OpticalAxis.Y);
    rationalBox(boxes, "rads", info.OpticalAxis.Radius);
    // The size covers the header and three rationals of 8 bytes: 8 + 3 * 8 = 32.
    header(boxes, 32, CAtom::FourCC("Lvlm"));
    for (const dv_rational& r : {info.Lvlm.X, info.Lvlm.Y, info.Lvlm.Z}) {
        put32(boxes, static_cast<uint32_t>(r.nume));
        put32(boxes, static_cast<uint32_t>(r.deno));
    }
    const std::vector<uint8_t> sver = sverBox(kVersionText, ope);
    boxes.insert(boxes.end(), sver.begin(), sver.end());
    s = rewriteUserData(edit, boxes);
    return s.ok() ? edit.close() : s;
}

Status AtomYoutube::addSverTagTverOpe(const std::filesystem::path& file, const std::string& tver,
                                      const std::string& ope) {
    // Checked before the file is opened, so a missing version costs no load.
    if (tver.empty()) {
        return Status::Error("no version text");
    }
    Edit edit("version box", file);
    Status s = edit.open();
    if (!s.ok()) {
        return s;
    }
    const std::vector<int> udtas = edit.movieChildren(kUdta);
    if (udtas.empty()) {
        return edit.fail("the movie has no user data");
    }
    // Inserting at the box's end leaves the existing children untouched, so an earlier "sver"
    // stays and the new one follows it.
    const Box& udta = edit.layout().boxes[udtas.back()];
    s = edit.splice(udtas.back(), udta.end(), udta.end(), sverBox(tver, ope));
    return s.ok() ? edit.close() : s;
}

// Rebuilds the user data instead of appending, because boxes must be dropped and reordered. It
// copies the old bytes, indexes the children, assembles a new payload and replaces the old one in
// a single splice.
Status AtomYoutube::addSverPoseTagTverOpePose(const std::filesystem::path& file,
                                              const std::string& tver, const std::string& ope,
                                              const std::vector<uint8_t>& pose) {
    Edit edit("version and motion boxes", file);
    Status s = edit.open();
    if (!s.ok()) {
        return s;
    }
    // Keeps the box size, which is the block plus 8 header bytes, within 32 bits before it is
    // narrowed below.
    if (pose.size() > 0xFFFFFFFFull - 8) {
        return edit.fail("the pose block is too large for a box");
    }
    const std::vector<int> udtas = edit.movieChildren(kUdta);
    if (udtas.empty()) {
        return edit.fail("the movie has no user data");
    }
    const Box& udta = edit.layout().boxes[udtas.back()];
    // The user data read whole; the offsets below stay the file's.
    const std::vector<uint8_t> udtaBytes =
        edit.file().ReadAt(udta.offset, static_cast<size_t>(udta.size));
    if (udtaBytes.size() != udta.size) {
        return edit.fail("the user data could not be read");
    }
    // Turns a file offset into a pointer into the copy, so one set of offsets serves both the copy
    // and the splice.
    auto at = [&](uint64_t offset) { return udtaBytes.data() + (offset - udta.offset); };

    // The user data's children; bytes too few for a box stay at the end.
    struct Child {
        uint64_t offset, size;
        uint32_t type;
    };
    std::vector<Child> children;
    uint64_t p = udta.payload();
    // The size check inside keeps p from passing the end and advances it by at least 8 bytes a
    // round, so the subtraction cannot wrap and the loop terminates.
    while (udta.end() - p >= 8) {
        uint64_t size = get32(at(p));
        uint32_t headerLength = 8;
        // Size 1 announces a 64-bit size in the 8 bytes after the type, so a 16-byte header must
        // be present before those are read.
        if (size == 1) {
            if (udta.end() - p < 16) {
                return edit.fail("a user-data box header is cut off");
            }
            size = (uint64_t{get32(at(p + 8))} << 32) | get32(at(p + 12));
            headerLength = 16;
        } else if (size == 0) {
            // Size 0 means the box runs to the end of the user data.
            size = udta.end() - p;
        }
        if (size < headerLength || size > udta.end() - p) {
            return edit.fail("a user-data box has a bad size");
        }
        children.push_back({p, size, get32(at(p + 4))});
        p += size;
    }
    const uint64_t trailing = udta.end() - p;

    // Holds pointers into children, so that vector must not grow from here on.
    std::vector<const Child*> order;
    int first = -1;
    int last = -1;
    int fmt = -1;
    int inf = -1;
    for (size_t i = 0; i < children.size(); ++i) {
        // Only the first box of each of the two types is noted; later duplicates stay where they
        // fall in the order.
        if (children[i].type == kFmt && fmt < 0) {
            fmt = static_cast<int>(i);
        }
        if (children[i].type == kInf && inf < 0) {
            inf = static_cast<int>(i);
        }
    }
    // Needs both boxes, in either order, and moves the whole run between them to the front. With
    // A, ©fmt, B, ©inf, C, first is 1 and last is 3, giving ©fmt, B, ©inf, A, C. If one is
    // missing, the order is unchanged.
    if (fmt >= 0 && inf >= 0) {
        first = std::min(fmt, inf);
        last = std::max(fmt, inf);
        for (int i = first; i <= last; ++i) {
            order.push_back(&children[i]);
        }
        for (int i = 0; i < first; ++i) {
            order.push_back(&children[i]);
        }
        for (size_t i = static_cast<size_t>(last) + 1; i < children.size(); ++i) {
            order.push_back(&children[i]);
        }
    } else {
        for (const Child& c : children) {
            order.push_back(&c);
        }
    }
    std::vector<uint8_t> payload;
    for (const Child* c : order) {
        // Filtering during the copy removes every earlier motion box, even one inside the moved
        // run. Earlier "sver" boxes are kept.
        if (c->type != kPose) {
            payload.insert(payload.end(), at(c->offset), at(c->offset + c->size));
        }
    }
    const std::vector<uint8_t> sver = sverBox(tver, ope);
    payload.insert(payload.end(), sver.begin(), sver.end());
    header(payload, static_cast<uint32_t>(pose.size() + 8), kPose);
    payload.insert(payload.end(), pose.begin(), pose.end());
    payload.insert(payload.end(), at(p), at(p + trailing));
    s = edit.splice(udtas.back(), udta.payload(), udta.end(), payload);
    return s.ok() ? edit.close() : s;
}

Status AtomYoutube::addUuidTag(const std::filesystem::path& file) {
    Edit edit("spherical box", file);
    Status s = edit.open();
    if (!s.ok()) {
        return s;
    }
    const Layout& layout = edit.layout();
    int videoTrack = -1;
    for (size_t i = 0; i < layout.boxes.size() && videoTrack < 0; ++i) {
        const Box& b = layout.boxes[i];
        if (b.type != kStsd) {
            continue;
        }
        // In this box, version and flags, the entry count and the first entry's size take 12
        // bytes, so the first entry's format code is at 12 to 15. Later entries are not examined.
        const std::vector<uint8_t> payload = edit.payload(b, 16);
        if (payload.empty()) {
            continue;
        }
        if (std::memcmp(payload.data() + 12, "avc1", 4) != 0 &&
            std::memcmp(payload.data() + 12, "hvc1", 4) != 0) {
            continue;
        }
        // Climbs from the sample description to its track. If there is none above it, videoTrack
        // stays -1 and the outer search continues.
        for (int t = b.parent; t >= 0; t = layout.boxes[t].parent) {
            if (layout.boxes[t].type == kTrak) {
                videoTrack = t;
                break;
            }
        }
    }
    if (videoTrack < 0) {
        return edit.fail("no \"avc1\" or \"hvc1\" video track");
    }
    const Box& trak = layout.boxes[videoTrack];
    // Inserts at the track's end, making the new box its last child; the track and the movie box
    // around it both grow.
    s = edit.splice(videoTrack, trak.end(), trak.end(), sphericalBox());
    return s.ok() ? edit.close() : s;
}

// Overwrites four bytes of the first track that has both a video handler and an "stts" box. No
// size changes, so this works wherever the media data lies.
Status AtomYoutube::modifySTTSTagDuration(const std::filesystem::path& file, uint64_t duration) {
    Edit edit("frame-duration patch", file);
    if (duration > 0xFFFFFFFFull) {
        return edit.fail("the duration does not fit 32 bits");
    }
    Status s = edit.open();
    if (!s.ok()) {
        return s;
    }
    const Layout& layout = edit.layout();
    for (int track : edit.movieChildren(kTrak)) {
        bool video = false;
        int stts = -1;
        for (size_t i = 0; i < layout.boxes.size(); ++i) {
            const Box& b = layout.boxes[i];
            // The list is flat, so each track scans all boxes and keeps those with the track among
            // their ancestors.
            if (!edit.isInside(static_cast<int>(i), track)) {
                continue;
            }
            if (b.type == kHdlr) {
                const std::vector<uint8_t> payload = edit.payload(b, 12);
                // The handler type follows 8 bytes of version, flags and a reserved field. Once a
                // handler says video, a further one in the same track cannot reset it.
                video =
                    video || (!payload.empty() && std::memcmp(payload.data() + 8, "vide", 4) == 0);
            } else if (b.type == kStts && stts < 0) {
                stts = static_cast<int>(i);
            }
        }
        if (!video || stts < 0) {
            continue;
        }
        const Box& b = layout.boxes[stts];
        const std::vector<uint8_t> payload = edit.payload(b, 16);
        // The entry count is at payload offset 4 and the first entry starts at 8, with its sample
        // count first and its delta at 12. The 16 bytes read cover exactly that, and later entries
        // keep their deltas.
        if (payload.empty() || get32(payload.data() + 4) == 0) {
            return edit.fail("the video track's \"stts\" has no entry");
        }
        std::vector<uint8_t> value;
        put32(value, static_cast<uint32_t>(duration));
        edit.file().SeekNForm(static_cast<int64_t>(b.payload() + 12), 0);
        edit.file().WriteNCount(value.data(), value.size());
        return edit.close();
    }
    return edit.fail("no video track with an \"stts\" box");
}

std::optional<std::vector<uint8_t>> AtomYoutube::makeGyroDataFrameCountFpsStartEnd(
    const std::vector<uint8_t>& pose, uint64_t frameCount, double fps, double start, double end) {
    // Block 0 ends at 20 + 24 N; block 1's header needs 16 more bytes.
    if (frameCount > (pose.size() / 24) || pose.size() < 36 + 24 * frameCount) {
        platform::Log::format(
            "AtomYoutube: a pose block of %zu bytes is too short for %llu samples and two blocks",
            pose.size(), static_cast<unsigned long long>(frameCount));
        return std::nullopt;
    }
    if (!std::isfinite(fps) || !std::isfinite(start) || !std::isfinite(end)) {
        platform::Log::line("AtomYoutube: a motion slice needs a finite rate and range");
        return std::nullopt;
    }
    const auto total = static_cast<int64_t>(frameCount);
    // Frames and the first frame are clamped to the block first, so the products cannot overflow.
    const TrimFrames range = TrimFrames::ofRange(start, end, fps);
    const int64_t frames = std::min(range.count, total);
    const int64_t first = std::min(range.first, total);
    // The value is read as signed and a negative one becomes 0, which makes the slice empty
    // instead of giving negative positions.
    const int64_t unit =
        std::max<int64_t>(0, static_cast<int64_t>(static_cast<int32_t>(readValueOffset(pose, 8))));
    int64_t n = frames * unit;
    int64_t s = first * unit;
    // Positions now count samples, so the start is capped at the block's total to keep total - s
    // from going negative.
    s = std::min(s, total);
    // The second block may be cut short; keep only samples both blocks hold.
    const uint64_t block1 = 20 + 24 * frameCount;
    const auto held1 = static_cast<int64_t>((pose.size() - block1 - 16) / 24);
    // The smallest limit wins. With 100 samples, unit 1, a start of 10 and 30 frames, n begins at
    // 30; if block 1 holds only 25 samples, 25 - 10 leaves 15. A result of 0 still yields a block,
    // with both counts zero.
    n = std::min({n, total - s, std::max<int64_t>(0, held1 - s)});

    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(36 + 48 * n));
    // Each header is copied except its last four bytes, the sample count, which is replaced by n.
    // Both blocks must carry the same n and start at the same s to stay in step.
    out.insert(out.end(), pose.begin(), pose.begin() + 16);
    put32(out, static_cast<uint32_t>(n));
    const auto samples0 = pose.begin() + static_cast<std::ptrdiff_t>(20 + 24 * s);
    out.insert(out.end(), samples0, samples0 + static_cast<std::ptrdiff_t>(24 * n));
    const auto header1 = pose.begin() + static_cast<std::ptrdiff_t>(block1);
    out.insert(out.end(), header1, header1 + 12);
    put32(out, static_cast<uint32_t>(n));
    const auto samples1 = header1 + static_cast<std::ptrdiff_t>(16 + 24 * s);
    out.insert(out.end(), samples1, samples1 + static_cast<std::ptrdiff_t>(24 * n));
    return out;
}

uint32_t AtomYoutube::readValueOffset(const std::vector<uint8_t>& bytes, uint64_t offset) {
    // Testing the offset first keeps the subtraction from wrapping, and avoids the overflow that
    // offset + 4 could have.
    if (offset > bytes.size() || bytes.size() - offset < 4) {
        return 0;
    }
    return get32(bytes.data() + offset);
}

}  // namespace media
