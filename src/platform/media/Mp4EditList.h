#pragma once
// Writes the edit list of one track of a finished MP4: the parts of the track to show, one after
// the other, each given by the times its samples were written with. Samples outside every part
// stay in the file, hidden: a pass-through copy keeps frames before a cut's start and reference
// frames past its end that the frames inside are predicted from. Parts that touch become one
// edit. The track's and the movie's durations follow the edits.
// Thread rule: no state; any thread, one edit of a file at a time.

#include <string>
#include <vector>

#include "platform/Status.h"
#include "platform/media/MediaTime.h"

namespace platform::media {

class Mp4EditList {
public:
    // [start, end) in the times given to the muxer (the track's presentation times before any
    // edit); an end rounds down to the movie's time scale, so a frame starting there stays out.
    struct Part {
        MediaTime start;
        MediaTime end;
    };

    // trackIndex counts the movie's tracks in file order. The track must carry the muxer's edit
    // list (one edit, after an empty one when its first sample is shown late), which tells where
    // its samples start, and the movie box must be the last box of the file.
    static Status setParts(const std::string& path, int trackIndex, const std::vector<Part>& parts);
};

}  // namespace platform::media
