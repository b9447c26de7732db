/*
 * Rewrites the edit list of one track in an existing MP4 so that only the given parts play, in the
 * order given. The movie box is loaded into an Mp4MovieBox, and the old list is read for the media
 * time that stands for time 0. The parts are then turned into entries counted from there. Two time
 * scales meet here: an entry's duration counts in the movie's, its media time in the track's. The
 * track's duration is stored before the movie's, which is the maximum over the tracks, and
 * writeBack() comes last, so a refusal on the way returns before it.
 */
#include "platform/media/Mp4EditList.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <optional>

#include "platform/Log.h"
#include "platform/media/Mp4MovieBox.h"

namespace platform::media {

namespace {

// Packs a box type big-endian, as the file stores it: "elst" gives 0x656C7374. The casts to
// uint8_t keep a char above 0x7F from being sign-extended into the other bytes.
constexpr uint32_t fourCC(const char (&s)[5]) {
    return (uint32_t{static_cast<uint8_t>(s[0])} << 24) |
           (uint32_t{static_cast<uint8_t>(s[1])} << 16) |
           (uint32_t{static_cast<uint8_t>(s[2])} << 8) | uint32_t{static_cast<uint8_t>(s[3])};
}

Status fail(const std::string& path, const std::string& message) {
    Log::format("MP4 edit list: %s: %s", path.c_str(), message.c_str());
    return Status::Error(message);
}

// A full box's duration field: where it sits after the version byte, in each version.
struct DurationField {
    // Counted from the start of the file, so it holds only as long as no box before it changes
    // size.
    uint64_t offset = 0;  // in the file
    bool wide = false;
};

// atV0 and atV1 are payload offsets, counted from the version byte, for version 0 and version 1. A
// payload too short for the field gives nullopt, so a returned offset can be read without another
// check. Version 1 needs 8 bytes from there, version 0 needs 4.
std::optional<DurationField> durationField(const Mp4MovieBox& movie, const Mp4MovieBox::Box& box,
                                           uint64_t atV0, uint64_t atV1) {
    const uint64_t payload = box.size - box.length;
    if (payload < 4) {
        return std::nullopt;
    }
    const bool wide = *movie.at(box.payload()) == 1;
    const uint64_t at = wide ? atV1 : atV0;
    if (payload < at + (wide ? 8 : 4)) {
        return std::nullopt;
    }
    return DurationField{box.payload() + at, wide};
}

uint64_t readField(const Mp4MovieBox& movie, const DurationField& f) {
    return f.wide ? Mp4MovieBox::be64(movie.at(f.offset)) : Mp4MovieBox::be32(movie.at(f.offset));
}

// A version 0 field holds 32 bits. A larger value is refused instead of being cut, and the field
// stays unchanged.
bool writeField(Mp4MovieBox& movie, const DurationField& f, uint64_t value) {
    if (f.wide) {
        Mp4MovieBox::put64(movie.at(f.offset), value);
        return true;
    }
    if (value > 0xFFFFFFFFull) {
        return false;
    }
    Mp4MovieBox::put32(movie.at(f.offset), static_cast<uint32_t>(value));
    return true;
}

}  // namespace

// Part times count from the track's presented time 0, not from its first media sample. The list
// found must have one edit, or an empty edit and then one. A track that this method has already
// cut into two separate edits is therefore refused.
Status Mp4EditList::setParts(const std::string& path, int trackIndex,
                             const std::vector<Part>& parts) {
    if (parts.empty()) {
        return fail(path, "no part of the track to show");
    }
    Mp4MovieBox movie;
    Status s = movie.load(path, true);
    if (!s) {
        return fail(path, s.message());
    }
    const auto mvhdBox = movie.child(movie.movie(), fourCC("mvhd"));
    const auto trakBox = movie.child(movie.movie(), fourCC("trak"), trackIndex);
    if (!mvhdBox || !trakBox) {
        return fail(path, "no such track");
    }
    const Mp4MovieBox::Box trak = *trakBox;
    const auto tkhdBox = movie.child(trak, fourCC("tkhd"));
    const auto edtsBox = movie.child(trak, fourCC("edts"));
    const auto mdiaBox = movie.child(trak, fourCC("mdia"));
    if (!tkhdBox || !edtsBox || !mdiaBox) {
        return fail(path, "the track has no edit list");
    }
    const Mp4MovieBox::Box edts = *edtsBox;
    const auto elstBox = movie.child(edts, fourCC("elst"));
    const auto mdhdBox = movie.child(*mdiaBox, fourCC("mdhd"));
    if (!elstBox || !mdhdBox) {
        return fail(path, "the track has no edit list");
    }
    const Mp4MovieBox::Box elst = *elstBox;
    // mvhd and mdhd: version and flags, two dates, the time scale, the duration.
    const auto movieScale = durationField(movie, *mvhdBox, 12, 20);
    const auto trackScale = durationField(movie, *mdhdBox, 12, 20);
    if (!movieScale || !trackScale || !durationField(movie, *tkhdBox, 20, 28)) {
        return fail(path, "a movie or track header is cut off");
    }
    const uint32_t movieTimescale = Mp4MovieBox::be32(movie.at(movieScale->offset));
    const uint32_t trackTimescale = Mp4MovieBox::be32(movie.at(trackScale->offset));
    if (movieTimescale == 0 || trackTimescale == 0) {
        return fail(path, "the movie or the track has no time scale");
    }

    // elst: version and flags, the entry count, then per entry its duration, media time and
    // rate (32-bit fields, or 64-bit duration and media time in version 1). The muxer writes
    // one edit, after an empty one when the track's first sample is shown after time 0.
    const uint64_t payload = elst.size - elst.length;
    if (payload < 8) {
        return fail(path, "the edit list is cut off");
    }
    const bool wide = *movie.at(elst.payload()) == 1;
    const uint64_t entrySize = wide ? 20 : 12;
    const uint32_t count = Mp4MovieBox::be32(movie.at(elst.payload() + 4));
    // The count is limited before it is multiplied, and the size check covers both entries that
    // field() may read.
    if (count < 1 || count > 2 || payload < 8 + count * entrySize) {
        return fail(path, "the track's edit list is not the muxer's single edit");
    }
    // Takes offsets in the version 0 layout, 0 for the duration and 4 for the media time, and
    // doubles them for version 1. The 32-bit values are sign-extended, so an empty edit's media
    // time reads as -1 in both versions.
    auto field = [&](uint32_t entry, uint64_t at) {
        const uint64_t offset = elst.payload() + 8 + entry * entrySize + (wide ? at * 2 : at);
        return wide ? static_cast<int64_t>(Mp4MovieBox::be64(movie.at(offset)))
                    : static_cast<int64_t>(
                          static_cast<int32_t>(Mp4MovieBox::be32(movie.at(offset))));
    };
    int64_t emptyTicks = 0;  // track time scale
    if (count == 2) {
        if (field(0, 4) != -1 || field(0, 0) < 0) {
            return fail(path, "the track's edit list is not the muxer's single edit");
        }
        emptyTicks = av_rescale(field(0, 0), trackTimescale, movieTimescale);
    }
    // Media time of the written time 0.
    const int64_t origin = field(count - 1, 4) - emptyTicks;
    if (field(count - 1, 4) < 0) {
        return fail(path, "the track's edit list shows nothing");
    }

    struct Entry {
        uint64_t duration;  // movie time scale
        int64_t mediaTime;  // track time scale
    };
    std::vector<Entry> entries;
    bool needWide = false;
    uint64_t total = 0;
    // Parts that touch are one edit, so that a player that reads only the first edit shows
    // them too.
    std::vector<Part> merged;
    // Only neighbours in the given order are joined: 0 to 2 s and then 2 to 5 s become one edit of
    // 5 s. Joining also avoids rounding twice at the seam.
    for (const Part& part : parts) {
        if (!part.start.isValid() || !part.end.isValid()) {
            return fail(path, "a part without a start or an end");
        }
        if (!merged.empty() && merged.back().end == part.start) {
            merged.back().end = part.end;
        } else {
            merged.push_back(part);
        }
    }
    for (const Part& part : merged) {
        const int64_t start = av_rescale_rnd(part.start.value, trackTimescale, part.start.timescale,
                                             AV_ROUND_NEAR_INF);
        // The end is rounded down and the start up, so an entry never lasts longer than its part.
        // At a movie scale of 1000, 1001/30000 to 2002/30000 s runs from 34 to 66, a length of 32.
        // A part shorter than one movie tick can come out as 0 and is refused.
        const int64_t length =
            av_rescale_rnd(part.end.value, movieTimescale, part.end.timescale, AV_ROUND_DOWN) -
            av_rescale_rnd(part.start.value, movieTimescale, part.start.timescale, AV_ROUND_UP);
        if (length <= 0 || origin + start < 0) {
            return fail(path, "a part shows nothing");
        }
        entries.push_back({static_cast<uint64_t>(length), origin + start});
        total += static_cast<uint64_t>(length);
        // The media time is signed in version 0, so its limit is half the duration's. One entry
        // over a limit makes the whole list version 1, as the version applies to the box.
        needWide = needWide || length > 0xFFFFFFFFll || origin + start > 0x7FFFFFFFll;
    }
    // Box header, then version, flags and count, then the entries: 28 bytes for one narrow entry,
    // 36 for a wide one.
    std::vector<uint8_t> box(8 + 8 + entries.size() * (needWide ? 20 : 12));
    Mp4MovieBox::put32(box.data(), static_cast<uint32_t>(box.size()));
    Mp4MovieBox::put32(box.data() + 4, fourCC("elst"));
    Mp4MovieBox::put32(box.data() + 8, needWide ? 0x01000000u : 0u);
    Mp4MovieBox::put32(box.data() + 12, static_cast<uint32_t>(entries.size()));
    uint8_t* p = box.data() + 16;
    for (const Entry& e : entries) {
        if (needWide) {
            Mp4MovieBox::put64(p, e.duration);
            Mp4MovieBox::put64(p + 8, static_cast<uint64_t>(e.mediaTime));
            p += 16;
        } else {
            Mp4MovieBox::put32(p, static_cast<uint32_t>(e.duration));
            Mp4MovieBox::put32(p + 4, static_cast<uint32_t>(e.mediaTime));
            p += 8;
        }
        Mp4MovieBox::put32(p, 0x00010000u);  // played at normal speed
        p += 4;
    }
    // The track header lies before the edits in the track, so its place does not move.
    const auto trackDuration = durationField(movie, *tkhdBox, 20, 28);
    if (!writeField(movie, *trackDuration, total)) {
        return fail(path, "the track's duration does not fit its field");
    }
    // The enclosing boxes go along because their sizes include the list's, which may have grown or
    // shrunk.
    s = movie.replace(elst, box, {trak, edts});
    if (!s) {
        return fail(path, s.message());
    }
    // The movie lasts as long as its longest track.
    uint64_t longest = 0;
    // Track durations are all in the movie's time scale, so they compare directly. This track
    // already counts with its new total. A track whose header is absent or cut off is passed over.
    for (int i = 0;; ++i) {
        const auto t = movie.child(movie.movie(), fourCC("trak"), i);
        if (!t) {
            break;
        }
        const auto h = movie.child(*t, fourCC("tkhd"));
        if (!h) {
            continue;
        }
        if (const auto d = durationField(movie, *h, 20, 28)) {
            longest = std::max(longest, readField(movie, *d));
        }
    }
    // Looked up again, since the box found at the start predates the replacement.
    const auto mvhd = movie.child(movie.movie(), fourCC("mvhd"));
    const auto movieDuration = mvhd ? durationField(movie, *mvhd, 16, 24) : std::nullopt;
    if (!movieDuration || !writeField(movie, *movieDuration, longest)) {
        return fail(path, "the movie's duration does not fit its field");
    }
    s = movie.writeBack();
    return s ? Status::Ok() : fail(path, s.message());
}

}  // namespace platform::media
