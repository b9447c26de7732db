#pragma once
// The page that renders exports: the player hands it the source frames of one or both slots and
// takes the rendered pixels back through MyAVPlayer::setRecBuffFrameTimeAudio (movies, BGRA),
// MyAVPlayer::setRecPlanarBuffFrameTimeAudio (movies, YUV planes rendered into
// MyAVPlayer::recPlanarOutputBuffer) or MyAVPlayer::saveJPEG (stills). Every operation has an
// empty default; the player holds the delegate weakly, so a page that has gone is simply skipped.
// Thread rule: the movie hook runs on the export thread, the still hook on the main queue, the
// planar question on the thread that prepares the export.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/media/MediaTime.h"

namespace media {

class MyAVPlayer;

// The sound that belongs to one exported frame: every 16-bit interleaved stereo sample at
// 44.1 kHz from the end of the previous frame's block up to this frame's time, with the time of
// its first sample on the output's timeline. Shared and immutable.
struct MyAVPlayerAudio {
    std::vector<int16_t> samples;
    int frameCount = 0;
    int channels = 2;
    int sampleRate = 44100;
    platform::media::MediaTime time;
};
using MyAVPlayerAudioRef = std::shared_ptr<const MyAVPlayerAudio>;

class MyAVPlayerDelegate {
public:
    virtual ~MyAVPlayerDelegate() = default;

    // Asked once when a movie export is prepared: true gives the movie hook the sources as the
    // decoder's YUV 4:2:0 planes (planar buffers with their matrix and range) instead of BGRA.
    virtual bool myPlayerWantsPlanarRecFrames(MyAVPlayer& /*player*/) { return false; }

    // One source frame of slot 0 (and of slot 1 when two slots are exported, else null), both
    // locked for reading during the call, with the audio of the frame or null.
    virtual void myPlayerExecuteRecBuf1Time2Buf2Audio(MyAVPlayer& /*player*/,
                                                      platform::media::MediaTime /*time1*/,
                                                      const platform::PixelBufferRef& /*buf1*/,
                                                      platform::media::MediaTime /*time2*/,
                                                      const platform::PixelBufferRef& /*buf2*/,
                                                      const MyAVPlayerAudioRef& /*audio*/) {}

    // The stills of slots 0 and 1 (null for an empty or movie slot), locked for reading.
    virtual void myPlayerExecuteImageRecBuf2(MyAVPlayer& /*player*/,
                                             const platform::PixelBufferRef& /*buf1*/,
                                             const platform::PixelBufferRef& /*buf2*/) {}
};

}  // namespace media
