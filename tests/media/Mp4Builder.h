/*
 * Composes MP4 fragments as plain byte vectors. The integer and four-character helpers append to a
 * buffer, the box helpers put a header in front of a finished payload, and the track and movie
 * helpers nest those results from the innermost box outwards. Since a size is taken from the
 * payload as it stands, children have to be complete before their parent is built. Results are
 * returned by value and share no state; the scratch folder class is the one piece that owns
 * something on disk.
 */
#pragma once
// Test helpers: builds small MP4 box trees byte by byte (big-endian, 32-bit sizes unless asked),
// the camera's user-data boxes, pose sample blocks, and a scratch folder removed at the end.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace mp4test {

using Bytes = std::vector<uint8_t>;

inline void be16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

inline void be32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

inline void be64(Bytes& out, uint64_t v) {
    be32(out, static_cast<uint32_t>(v >> 32));
    be32(out, static_cast<uint32_t>(v));
}

inline void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        append(out, p);
    }
    return out;
}

// Writes exactly four bytes whatever the length: a short name is padded with spaces ("mp4" becomes
// "mp4 ") and a longer one is cut. The header arithmetic in box and box64 relies on this.
inline void type4(Bytes& out, const std::string& type) {
    for (size_t i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(i < type.size() ? type[i] : ' '));
    }
}

inline Bytes box(const std::string& type, const Bytes& payload) {
    Bytes out;
    // The size counts the header itself, four bytes of size and four of type, so an empty payload
    // gives 8.
    be32(out, static_cast<uint32_t>(8 + payload.size()));
    type4(out, type);
    append(out, payload);
    return out;
}

inline Bytes box64(const std::string& type, const Bytes& payload) {
    Bytes out;
    // A size field of 1 tells the reader that the real size follows the type as 64 bits, which
    // makes the header 16 bytes long.
    be32(out, 1);
    type4(out, type);
    be64(out, 16 + payload.size());
    append(out, payload);
    return out;
}

// A box whose header claims `size`, whatever the payload really holds.
inline Bytes rawBox(uint32_t size, const std::string& type, const Bytes& payload) {
    Bytes out;
    be32(out, size);
    type4(out, type);
    append(out, payload);
    return out;
}

// The literal is split because a hex escape takes as many hex digits as it finds: written in one
// piece, the "f" of "fmt" would become part of the escape.
inline const std::string kFmt = "\xA9" "fmt";
inline const std::string kInf = "\xA9" "inf";

inline Bytes u32Box(const std::string& type, uint32_t v) {
    Bytes p;
    be32(p, v);
    return box(type, p);
}

inline Bytes u16Box(const std::string& type, uint16_t v) {
    Bytes p;
    be16(p, v);
    return box(type, p);
}

// Negative values keep their two's complement bits, so -1 is written as FF FF FF FF.
inline Bytes rationalBox(const std::string& type, int32_t nume, int32_t deno) {
    Bytes p;
    be32(p, static_cast<uint32_t>(nume));
    be32(p, static_cast<uint32_t>(deno));
    return box(type, p);
}

inline Bytes textBox(const std::string& type, const std::string& text) {
    Bytes p(text.begin(), text.end());
    // The closing zero counts towards the box size: "abc" gives 8 + 4 = 12 bytes.
    p.push_back(0);
    return box(type, p);
}

inline Bytes levelBox(const std::string& type, int32_t xn, int32_t xd, int32_t yn, int32_t yd,
                      int32_t zn, int32_t zd) {
    Bytes p;
    for (int32_t v : {xn, xd, yn, yd, zn, zd}) {
        be32(p, static_cast<uint32_t>(v));
    }
    return box(type, p);
}

inline Bytes ftyp() {
    Bytes p;
    type4(p, "isom");
    be32(p, 0x200);
    type4(p, "isom");
    type4(p, "mp41");
    return box("ftyp", p);
}

inline Bytes mdat(size_t bytes = 16) { return box("mdat", Bytes(bytes, 0x5A)); }

inline Bytes mdhd(uint32_t creation, uint32_t timeScale) {
    Bytes p;
    be32(p, 0);  // version 0, flags
    be32(p, creation);
    // The same value fills the modification time, which follows the creation time in a version 0
    // header.
    be32(p, creation);
    be32(p, timeScale);
    be32(p, 0);  // duration
    be32(p, 0);  // language, quality
    return box("mdhd", p);
}

inline Bytes hdlr(const std::string& handler) {
    Bytes p;
    be32(p, 0);
    be32(p, 0);
    type4(p, handler);
    for (int i = 0; i < 12; ++i) {
        p.push_back(0);
    }
    p.push_back(0);
    return box("hdlr", p);
}

// One sample entry in the visual layout: 8 + 16 bytes come before the width, and 50 follow the
// height, 78 in all. Code that reads the size back depends on these offsets, so the zero runs must
// keep their lengths.
inline Bytes stsd(const std::string& format, uint16_t width, uint16_t height) {
    Bytes entry;
    for (int i = 0; i < 6; ++i) {
        entry.push_back(0);
    }
    be16(entry, 1);  // data reference index
    for (int i = 0; i < 16; ++i) {
        entry.push_back(0);
    }
    be16(entry, width);
    be16(entry, height);
    for (int i = 0; i < 50; ++i) {
        entry.push_back(0);
    }
    Bytes p;
    be32(p, 0);
    be32(p, 1);
    append(p, box(format, entry));
    return box("stsd", p);
}

// One run of equal durations: the defaults with a delta of 1024 describe 10 samples, 10240 ticks.
inline Bytes stts(uint32_t delta, uint32_t count = 10) {
    Bytes p;
    be32(p, 0);
    be32(p, 1);
    be32(p, count);
    be32(p, delta);
    return box("stts", p);
}

inline Bytes videoTrak(const std::string& format, uint16_t width, uint16_t height,
                       uint32_t timeScale, uint32_t delta, bool withStts = true,
                       uint32_t creation = 1000) {
    Bytes stbl = stsd(format, width, height);
    if (withStts) {
        append(stbl, stts(delta));
    }
    const Bytes minf = cat({box("vmhd", Bytes(12, 0)), box("stbl", stbl)});
    const Bytes mdia = cat({mdhd(creation, timeScale), hdlr("vide"), box("minf", minf)});
    return box("trak", box("mdia", mdia));
}

inline Bytes audioTrak(uint32_t timeScale = 48000, uint32_t delta = 1024) {
    const Bytes stbl = cat({stsd("mp4a", 0, 0), stts(delta)});
    const Bytes minf = cat({box("smhd", Bytes(8, 0)), box("stbl", stbl)});
    // The creation time differs from videoTrak's default of 1000, so a value read back tells which
    // track it came from.
    const Bytes mdia = cat({mdhd(2000, timeScale), hdlr("soun"), box("minf", minf)});
    return box("trak", box("mdia", mdia));
}

// ftyp, mdat, moov{tracks, udta{userData}}.
inline Bytes movie(const Bytes& tracks, const Bytes& userData) {
    return cat({ftyp(), mdat(), box("moov", cat({tracks, box("udta", userData)}))});
}

// A pose sample block: leading word, then for each type a sensor block header {type, unit, deno,
// n} (the first header's values apply to all) and n samples of three rationals.
struct Sample {
    int32_t v[6];
};

// The types list needs at least one entry per block, as it is indexed alongside. One block of two
// samples takes 4 + 16 + 2 * 24 = 68 bytes.
inline Bytes poseBlock(int32_t unit, int32_t deno, const std::vector<std::vector<Sample>>& blocks,
                       const std::vector<int32_t>& types, int32_t leading = 7) {
    Bytes out;
    be32(out, static_cast<uint32_t>(leading));
    for (size_t k = 0; k < blocks.size(); ++k) {
        be32(out, static_cast<uint32_t>(types[k]));
        be32(out, static_cast<uint32_t>(unit));
        be32(out, static_cast<uint32_t>(deno));
        be32(out, static_cast<uint32_t>(blocks[k].size()));
        for (const Sample& s : blocks[k]) {
            for (int32_t v : s.v) {
                be32(out, static_cast<uint32_t>(v));
            }
        }
    }
    return out;
}

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zss-media.XXXXXX").string();
        // mkdtemp replaces the six X in place, hence the writable string, and creates the folder
        // under a name not yet in use, so tests running side by side stay apart.
        path_ = ::mkdtemp(tmpl.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace mp4test
