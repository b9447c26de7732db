/*
 * Encodes pictures and 16-bit audio into an H.264 or HEVC movie with AAC sound, built in a
 * temporary file that finish commits to the target path. The caller's thread converts each picture
 * into a free frame of a small ring and queues its index; a second thread encodes it and hands the
 * index back. Audio is encoded on the caller's thread, and both threads meet at the muxer behind
 * muxMutex. Calls run start, appends with rising video times, then finish; cancel, or an error
 * passed to fail, stops the thread and abandons the file.
 */
#include "platform/media/MovieWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/AtomicFileWriter.h"
#include "platform/BoundedQueue.h"
#include "platform/media/AvError.h"
#include "platform/media/AvHandles.h"
#include "platform/media/BandConverter.h"
#include "platform/media/MediaInput.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace platform::media {

namespace {
// Converted frames in flight between the caller's conversion and the encoding thread.
constexpr int kFramesInFlight = 3;

// Gives the FFmpeg coefficient set for the matrix of a source frame. A matrix without a case of
// its own is read as BT.601.
int swsColorspace(YuvMatrix matrix) {
    switch (matrix) {
        case YuvMatrix::BT709:
            return SWS_CS_ITU709;
        case YuvMatrix::BT2020:
            return SWS_CS_BT2020;
        case YuvMatrix::SMPTE240M:
            return SWS_CS_SMPTE240M;
        case YuvMatrix::FCC:
            return SWS_CS_FCC;
        case YuvMatrix::BT601:
        default:
            return SWS_CS_ITU601;
    }
}
}  // namespace

// The state of one movie. start makes a new one each time, so queues, counters and scalers never
// carry over. The encoding thread works on this object by reference, so it must be joined before
// the object is replaced or destroyed.
struct MovieWriter::Impl {
    MovieWriterSettings settings;
    std::unique_ptr<AtomicFileWriter> file;
    OutputFormatHandle format;
    CodecContextHandle video;
    CodecContextHandle audio;
    // Both streams belong to format and die with it, so neither pointer may be used after format
    // is reset.
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    // The caller converts into a free frame of the ring while the encoding thread encodes the
    // frames queued before it.
    std::array<FrameHandle, kFramesInFlight> videoFrames;
    // The queues carry indexes into videoFrames. An index sits in one queue or is held by one
    // thread, so the pixels of a frame need no lock of their own.
    BoundedQueue<int> freeFrames{kFramesInFlight};
    BoundedQueue<int> toEncode{kFramesInFlight};
    std::thread encoder;
    std::mutex encodeMutex;  // guards encodeStatus
    // Holds the first error of the encoding thread. encodeLoop stops encoding once it is set, so
    // no later error replaces it.
    Status encodeStatus = Status::Ok();
    std::mutex muxMutex;  // the muxer takes packets from both threads
    FrameHandle audioFrame;
    PacketHandle packet;        // the audio encoder's, on the caller's thread
    PacketHandle videoPacket;   // the video encoder's, on the encoding thread
    PacketHandle pendingVideo;  // held back until the next one gives its duration
    bool hasPendingVideo = false;
    SwsHandle sws;
    // The source size sws was built for; a frame of another size makes appendVideoBytes set it up
    // again.
    int swsWidth = 0, swsHeight = 0;
    // Planar frames that need scaling or another matrix or range have their own scaler, so an
    // export that mixes them with BGRA frames does not set one up again for each.
    SwsHandle planarSws;
    int planarWidth = 0, planarHeight = 0;
    YuvMatrix planarMatrix = YuvMatrix::BT709;
    YuvRange planarRange = YuvRange::Limited;
    // Frames of the movie's own size are converted in bands on several threads.
    std::unique_ptr<BandConverter> bands;
    SwrHandle swr;
    // Collects converted samples until there are enough for a full encoder frame, since blocks
    // from the caller may have any length.
    AudioFifoHandle fifo;
    // One pointer per channel into planeStore, filled in before each conversion.
    std::vector<uint8_t*> planes;  // staging planes for converted audio
    std::vector<std::vector<float>> planeStore;
    // INT64_MIN means that no audio has arrived. The first block sets the start, and from then on
    // the value only advances by the samples sent.
    int64_t nextAudioPts = INT64_MIN;  // in samples
    // INT64_MIN until a frame is queued, so that a first frame with a negative time is accepted
    // too.
    int64_t lastVideoPts = INT64_MIN;  // in encoder ticks
    int64_t frameCount = 0;
    // True from the moment the header is written until finish or close. The append calls and
    // finish refuse to work while it is false.
    bool writing = false;
    // The error that ended the movie. Later appends and finish return it again, so the cause is
    // not lost.
    Status status = Status::Ok();

    // For errors that end the whole movie. Those that refuse a single frame are returned directly
    // and leave the writer running.
    Status fail(Status s) {
        status = s;
        close();
        return s;
    }
    // The order matters: the encoding thread uses the video codec and the muxer, so it is stopped
    // before they are released. Call this from the caller's thread only, because a thread cannot
    // join itself. Repeating the call finds empty handles and no thread to join.
    void close() {
        writing = false;
        stopEncoder();
        format.reset();
        video.reset();
        audio.reset();
        if (file) {
            file->abandon();
        }
    }
    Status openVideo();
    Status openAudio();
    Status writePacket(AVPacket* pkt, AVCodecContext* codec, AVStream* stream);
    Status drain(AVCodecContext* codec, AVStream* stream);
    Status encodeVideo(AVFrame* frame);
    Status encodeAudioFromFifo(bool flushAll);
    Status writeVideoPacket(AVPacket* pkt, bool last, int64_t lastDuration);
    Status admitFrameTime(MediaTime time, int64_t& pts);
    Status takeFreeFrame(int& slot);
    Status queueFrame(int slot, int64_t pts);
    Status preparePlanarScaler(const PixelBuffer& frame);
    Status appendPlanar(const PixelBuffer& frame, MediaTime time);
    void encodeLoop();
    // encodeLoop ends only when pop gives no slot, so the queue must be closed before the join or
    // the join would wait forever. Closing freeFrames as well makes sure neither side stays
    // blocked on the ring.
    void stopEncoder() {
        toEncode.close();
        freeFrames.close();
        if (encoder.joinable()) {
            encoder.join();
        }
    }
    // Returns a copy made under the lock, because the encoding thread may be storing an error at
    // the same moment.
    Status encoderFailure() {
        std::lock_guard<std::mutex> lock(encodeMutex);
        return encodeStatus;
    }
};

// Runs on the encoding thread. After an error it goes on taking slots and handing them back
// without encoding, so a caller waiting in takeFreeFrame still wakes up; the next admitFrameTime
// then reports the error.
void MovieWriter::Impl::encodeLoop() {
    while (std::optional<int> slot = toEncode.pop()) {
        if (encoderFailure().ok()) {
            Status s = encodeVideo(videoFrames[static_cast<size_t>(*slot)].get());
            if (!s) {
                // The lock covers only the store, not the encoding, so the caller's status check
                // does not wait for a frame to be encoded.
                std::lock_guard<std::mutex> lock(encodeMutex);
                encodeStatus = s;
            }
        }
        freeFrames.push(*slot);
    }
}

MovieWriter::MovieWriter() : impl_(std::make_unique<Impl>()) {}
// Drops an unfinished movie and joins the thread; destroying a std::thread that is still joinable
// would end the process.
MovieWriter::~MovieWriter() {
    cancel();
}

// Needs format to exist, since it reads the container's flags and adds a stream to it. The codec
// fields and options must be complete before avcodec_open2, and the stream is described only
// afterwards.
Status MovieWriter::Impl::openVideo() {
    const bool hevc = settings.codec == VideoCodec::HEVC;
    const char* name = hevc ? "libx265" : "libx264";
    const AVCodec* encoder = avcodec_find_encoder_by_name(name);
    if (!encoder) {
        return AvError::fail(std::string("encoder ") + name + " is not available");
    }
    video.reset(avcodec_alloc_context3(encoder));
    if (!video) {
        return AvError::fail("out of memory opening the video encoder");
    }
    AVCodecContext* c = video.get();
    c->width = settings.width;
    c->height = settings.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, settings.videoTimescale};
    // A frame duration of 1001/30000 gives a rate of 30000/1001. This informs the encoder only;
    // the pts of each frame still decides when it is shown.
    if (settings.frameDuration.isValid() && settings.frameDuration.value > 0) {
        c->framerate = AVRational{settings.frameDuration.timescale,
                                  static_cast<int>(settings.frameDuration.value)};
    }
    // These tags tell players how to read the planes. They must agree with the scalers below,
    // which convert to BT.709 in limited range.
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    c->thread_count = settings.encoderThreads;
    if (settings.keyFrameInterval > 0) {
        c->gop_size = settings.keyFrameInterval;
    }
    // Zero is a real choice here, meaning no B-frames, so only a negative value keeps the
    // encoder's default.
    if (settings.maxBFrames >= 0) {
        c->max_b_frames = settings.maxBFrames;
    }
    // MP4 and MOV keep the codec headers once for the track instead of in the stream, and the
    // encoder has to know this before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AvOptions options;
    options.set("preset", settings.preset.c_str());
    // A bit rate, when given, steers the size; otherwise the encoder holds a constant quality.
    if (settings.videoBitRate > 0) {
        c->bit_rate = settings.videoBitRate;
    } else {
        options.set("crf", "23");
    }
    // x265 prints through its own logger, which the FFmpeg log level does not reach.
    if (hevc) {
        options.set("x265-params", "log-level=error");
    }
    int ret = avcodec_open2(c, encoder, options.address());
    if (ret < 0) {
        return AvError::status(std::string("cannot open encoder ") + name, ret);
    }
    videoStream = avformat_new_stream(format.get(), nullptr);
    if (!videoStream) {
        return AvError::fail("out of memory adding a video track");
    }
    // Copied after the codec is opened, because opening it produces the extra data that the
    // container stores.
    ret = avcodec_parameters_from_context(videoStream->codecpar, c);
    if (ret < 0) {
        return AvError::status("cannot describe the video track", ret);
    }
    // Only a wish: the muxer may choose another base when the header is written, which is why
    // writePacket rescales each packet.
    videoStream->time_base = c->time_base;
    if (hevc) {
        // This tag says that the parameter sets stand in the track's description, in line with the
        // global header flag.
        videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    }
    for (int i = 0; i < kFramesInFlight; ++i) {
        FrameHandle& frame = videoFrames[static_cast<size_t>(i)];
        frame = makeFrame();
        if (!frame) {
            return AvError::fail("out of memory for a video frame");
        }
        frame->format = c->pix_fmt;
        frame->width = c->width;
        frame->height = c->height;
        // The buffer's size follows from format, width and height, so those are set first. The
        // index enters the ring only once its frame has memory.
        ret = av_frame_get_buffer(frame.get(), 0);
        if (ret < 0) {
            return AvError::status("cannot allocate a video frame", ret);
        }
        freeFrames.push(i);
    }
    return Status::Ok();
}

// Opens the AAC encoder and the path that feeds it: interleaved 16-bit samples to planar float,
// then the FIFO, then audioFrame. Like openVideo, it needs format to exist.
Status MovieWriter::Impl::openAudio() {
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder) {
        return AvError::fail("the AAC encoder is not available");
    }
    audio.reset(avcodec_alloc_context3(encoder));
    if (!audio) {
        return AvError::fail("out of memory opening the audio encoder");
    }
    AVCodecContext* c = audio.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = settings.audioSampleRate;
    av_channel_layout_default(&c->ch_layout, settings.audioChannels);
    c->bit_rate = settings.audioBitRate;
    // One tick is one sample, so nextAudioPts can simply be advanced by sample counts.
    c->time_base = AVRational{1, settings.audioSampleRate};
    if (format->oformat->flags & AVFMT_GLOBALHEADER) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int ret = avcodec_open2(c, encoder, nullptr);
    if (ret < 0) {
        return AvError::status("cannot open the AAC encoder", ret);
    }
    audioStream = avformat_new_stream(format.get(), nullptr);
    if (!audioStream) {
        return AvError::fail("out of memory adding an audio track");
    }
    ret = avcodec_parameters_from_context(audioStream->codecpar, c);
    if (ret < 0) {
        return AvError::status("cannot describe the audio track", ret);
    }
    audioStream->time_base = c->time_base;
    SwrContext* raw = nullptr;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, settings.audioChannels);
    // Input and output share layout and rate, so only the sample format changes and the sample
    // count stays the same.
    ret = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_FLTP, settings.audioSampleRate, &layout,
                              AV_SAMPLE_FMT_S16, settings.audioSampleRate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    swr.reset(raw);
    if (ret < 0 || (ret = swr_init(raw)) < 0) {
        return AvError::status("cannot set up audio conversion", ret);
    }
    // 4096 is just the starting capacity; the FIFO grows when more is written.
    fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings.audioChannels, 4096));
    audioFrame = makeFrame();
    if (!fifo || !audioFrame) {
        return AvError::fail("out of memory for audio buffers");
    }
    audioFrame->format = AV_SAMPLE_FMT_FLTP;
    audioFrame->sample_rate = settings.audioSampleRate;
    av_channel_layout_default(&audioFrame->ch_layout, settings.audioChannels);
    // An encoder that reports 0 accepts any frame length, and 1024 is used then. This value also
    // serves as the frame size in encodeAudioFromFifo.
    audioFrame->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
    ret = av_frame_get_buffer(audioFrame.get(), 0);
    if (ret < 0) {
        return AvError::status("cannot allocate an audio frame", ret);
    }
    // The 4096 samples per channel match the largest chunk that appendAudio converts; change both
    // together.
    planeStore.assign(static_cast<size_t>(settings.audioChannels), std::vector<float>(4096));
    planes.assign(static_cast<size_t>(settings.audioChannels), nullptr);
    return Status::Ok();
}

// Sets up a new movie in a strict order: check the settings, open the temporary file, create the
// muxer, open the codecs, write the header, start the thread. A failure on the way goes through
// fail, which undoes the earlier steps, and the writer can be started again.
Status MovieWriter::start(const std::string& path, const MovieWriterSettings& settings) {
    // Joins a thread that is still running before the Impl it works on is replaced.
    cancel();
    impl_ = std::make_unique<Impl>();
    Impl& d = *impl_;
    MediaInput::setUpLibraries();
    d.settings = settings;
    // 4:2:0 chroma has half the width and height: 1920 by 1080 needs planes of 960 by 540, which
    // an odd size could not give exactly.
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2) {
        return d.fail(AvError::fail("movie size must be positive and even"));
    }
    if (settings.codec != VideoCodec::H264 && settings.codec != VideoCodec::HEVC) {
        return d.fail(AvError::fail("movie codec must be H.264 or HEVC"));
    }
    if (settings.videoTimescale <= 0 ||
        (settings.audio && (settings.audioSampleRate <= 0 || settings.audioChannels <= 0 ||
                            settings.audioChannels > 8))) {
        return d.fail(AvError::fail("invalid movie timing or audio format"));
    }
    d.file = std::make_unique<AtomicFileWriter>(path);
    Status status = d.file->open();
    if (!status) {
        return d.fail(status);
    }
    // The container follows the target's name, not the temporary one. Only mov and mp4 are taken
    // from the guess, so a target ending in .mkv is still written as MP4.
    const AVOutputFormat* guess = av_guess_format(nullptr, path.c_str(), nullptr);
    const char* formatName =
        guess && (std::string(guess->name) == "mov" || std::string(guess->name) == "mp4")
            ? guess->name
            : "mp4";
    AVFormatContext* raw = nullptr;
    int ret =
        avformat_alloc_output_context2(&raw, nullptr, formatName, d.file->temporaryPath().c_str());
    if (ret < 0) {
        return d.fail(AvError::status("cannot set up movie " + path, ret));
    }
    d.format.reset(raw);
    d.packet = makePacket();
    d.videoPacket = makePacket();
    d.pendingVideo = makePacket();
    if (!d.packet || !d.videoPacket || !d.pendingVideo) {
        return d.fail(AvError::fail("out of memory for packets"));
    }
    // The video stream is added first, so it has index 0. Audio is opened only when it is wanted
    // and video has succeeded; either way status holds the error that is reported.
    if (!(status = d.openVideo()) || (settings.audio && !(status = d.openAudio()))) {
        return d.fail(status);
    }
    for (const MetadataItem& item : settings.metadata) {
        // With flags of 0, a later item with the same key replaces the earlier one.
        av_dict_set(&raw->metadata, item.key.c_str(), item.value.c_str(), 0);
    }
    ret = avio_open(&raw->pb, d.file->temporaryPath().c_str(), AVIO_FLAG_WRITE);
    if (ret < 0) {
        return d.fail(AvError::status("cannot open " + d.file->temporaryPath().string(), ret));
    }
    ret = avformat_write_header(raw, nullptr);
    if (ret < 0) {
        return d.fail(AvError::status("cannot write the header of " + path, ret));
    }
    d.writing = true;
    // Started last, so the codecs and the muxer are complete before the thread touches them. The
    // reference stays good because the Impl lives on the heap and close joins the thread first.
    d.encoder = std::thread([&d] { d.encodeLoop(); });
    return Status::Ok();
}

// Keeps video packets one step behind, so each can be given a duration before it is written.
// finish calls it once with a null packet to release the last one. It runs on the encoding thread
// until finish has joined that thread, then on the caller's, so pendingVideo needs no lock.
Status MovieWriter::Impl::writeVideoPacket(AVPacket* pkt, bool last, int64_t lastDuration) {
    // The held packet learns its duration from the next one's decode time.
    if (hasPendingVideo) {
        AVPacket* held = pendingVideo.get();
        int64_t duration = 0;
        if (pkt) {
            // Decode times rise from packet to packet, while presentation times jump back and
            // forth with B-frames. Packets at 0 and 1001 give the first a duration of 1001. Both
            // are still in encoder ticks, as writePacket rescales a packet only when it leaves.
            duration = pkt->dts - held->dts;
        } else {
            duration = lastDuration;
        }
        // A zero or negative result leaves the duration that the encoder gave.
        if (duration > 0) {
            held->duration = duration;
        }
        Status s = writePacket(held, video.get(), videoStream);
        hasPendingVideo = false;
        if (!s) {
            return s;
        }
    }
    if (pkt && !last) {
        // Moving empties pkt, so drain can receive the next packet into it. The held packet is
        // already empty here, because writePacket clears it even when writing fails.
        av_packet_move_ref(pendingVideo.get(), pkt);
        hasPendingVideo = true;
    }
    return Status::Ok();
}

// Moves a packet from encoder ticks to the stream's ticks and gives it to the muxer. From a base
// of 1/30 to one of 1/15360, tick 2 becomes 1024. The packet is empty on return, whatever the
// result.
Status MovieWriter::Impl::writePacket(AVPacket* pkt, AVCodecContext* codec, AVStream* stream) {
    av_packet_rescale_ts(pkt, codec->time_base, stream->time_base);
    pkt->stream_index = stream->index;
    std::unique_lock<std::mutex> lock(muxMutex);
    // Orders the packets of both streams by decode time, buffering some on the way. The lock is
    // needed because that buffer is shared by the two threads.
    const int ret = av_interleaved_write_frame(format.get(), pkt);
    lock.unlock();
    av_packet_unref(pkt);
    if (ret < 0) {
        return AvError::status("cannot write movie data", ret);
    }
    return Status::Ok();
}

// Takes out all packets the encoder has ready. One frame may yield none or several, because
// encoders delay and reorder. EAGAIN means more input is needed and EOF that the flush is
// complete; both are normal ends.
Status MovieWriter::Impl::drain(AVCodecContext* codec, AVStream* stream) {
    // The video and audio encoders are drained on different threads at the same time, so each has
    // its own packet.
    AVPacket* const out = codec == video.get() ? videoPacket.get() : packet.get();
    for (;;) {
        const int ret = avcodec_receive_packet(codec, out);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return Status::Ok();
        }
        if (ret < 0) {
            return AvError::status("encoding failed", ret);
        }
        Status s = codec == video.get() ? writeVideoPacket(out, false, 0)
                                        : writePacket(out, codec, stream);
        if (!s) {
            return s;
        }
    }
}

// Sends one frame and empties the encoder straight away, which leaves room for the next send.
Status MovieWriter::Impl::encodeVideo(AVFrame* frame) {
    const int ret = avcodec_send_frame(video.get(), frame);
    if (ret < 0 && ret != AVERROR_EOF) {
        return AvError::status("cannot encode a video frame", ret);
    }
    return drain(video.get(), videoStream);
}

// Locks the pixels for the whole conversion and picks the path by format. Only the converted copy
// is queued, so the caller may reuse its picture after the return.
Status MovieWriter::appendVideoFrame(const PixelBufferRef& frame, MediaTime time) {
    if (!frame) {
        return AvError::fail("no frame to append");
    }
    if (frame->isPlanar()) {
        PixelBuffer::ScopedLock lock(frame);
        return impl_->appendPlanar(*frame, time);
    }
    if (frame->pixelFormat() != PixelFormat::BGRA32) {
        return AvError::fail("frames to encode must be BGRA or planar YUV 4:2:0");
    }
    PixelBuffer::ScopedLock lock(frame);
    return appendVideoBytes(lock.data(), frame->width(), frame->height(), frame->bytesPerRow(),
                            time);
}

// Turns the time into encoder ticks and refuses a frame that does not move forward. The comparison
// is made after rounding: in timescale 30, 0.100 s and 0.110 s both become tick 3, so the second
// is refused. That refusal leaves the writer running, while an error from the encoding thread ends
// the movie.
Status MovieWriter::Impl::admitFrameTime(MediaTime time, int64_t& pts) {
    pts = time.convertedTo(settings.videoTimescale).value;
    if (lastVideoPts != INT64_MIN && pts <= lastVideoPts) {
        return AvError::fail("refused a frame whose time is not after the previous frame's");
    }
    if (Status failed = encoderFailure(); !failed) {
        return fail(failed);
    }
    return Status::Ok();
}

Status MovieWriter::Impl::takeFreeFrame(int& slot) {
    // Waits while every converted frame is still queued for the encoder.
    const std::optional<int> free = freeFrames.pop();
    if (!free) {
        return fail(AvError::fail("the video encoder has stopped"));
    }
    slot = *free;
    // The encoder may still hold a reference to this buffer for its lookahead or as a delayed
    // frame. In that case the frame gets a new buffer, so writing new pixels cannot alter a
    // picture that is still to be encoded.
    const int ret = av_frame_make_writable(videoFrames[static_cast<size_t>(slot)].get());
    if (ret < 0) {
        return fail(AvError::status("cannot reuse the video frame", ret));
    }
    return Status::Ok();
}

// The pts is set before the push, since the frame belongs to the encoding thread afterwards. The
// last time and the count advance only when the push succeeds.
Status MovieWriter::Impl::queueFrame(int slot, int64_t pts) {
    videoFrames[static_cast<size_t>(slot)]->pts = pts;
    if (!toEncode.push(slot)) {
        return fail(AvError::fail("the video encoder has stopped"));
    }
    lastVideoPts = pts;
    ++frameCount;
    return Status::Ok();
}

// Converts BGRA pixels into a ring frame and queues it. The checks and the scaler come before a
// slot is taken, so a refused frame never removes one from the ring.
Status MovieWriter::appendVideoBytes(const uint8_t* bgra, int width, int height, size_t bytesPerRow,
                                     MediaTime time) {
    Impl& d = *impl_;
    if (!d.writing) {
        return d.status.ok() ? Status::Error("the writer is not started") : d.status;
    }
    if (!bgra || width <= 0 || height <= 0 || bytesPerRow < static_cast<size_t>(width) * 4 ||
        !time.isValid()) {
        return AvError::fail("refused a frame without pixels, size or time");
    }
    int64_t pts = 0;
    if (Status admitted = d.admitFrameTime(time, pts); !admitted) {
        return admitted;
    }
    const bool sameSize = width == d.settings.width && height == d.settings.height;
    if (sameSize && !d.bands) {
        // Uses about half the cores, at most four threads: 1 core gives 1, 4 give 2, and 8 or more
        // give 4. hardware_concurrency may return 0, which counts as one core.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        d.bands = std::make_unique<BandConverter>(width, height,
                                                  static_cast<int>(std::min(4u, (cores + 1) / 2)));
    }
    // When the band converter is not ready, frames of the movie's size go through the single
    // scaler like the others.
    const bool banded = sameSize && d.bands && d.bands->ready();
    if (!banded && (!d.sws || d.swsWidth != width || d.swsHeight != height)) {
        // The call may reuse or free the context it is given, so the handle lets go of it first
        // and then takes the result. Bicubic filtering is used only when the size changes.
        SwsContext* c = sws_getCachedContext(
            d.sws.release(), width, height, AV_PIX_FMT_BGRA, d.settings.width, d.settings.height,
            AV_PIX_FMT_YUV420P,
            (width == d.settings.width && height == d.settings.height) ? SWS_BILINEAR : SWS_BICUBIC,
            nullptr, nullptr, nullptr);
        d.sws.reset(c);
        if (!c) {
            return d.fail(AvError::fail("cannot set up frame conversion"));
        }
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // The 1 marks full-range RGB input and the 0 limited-range output. The last three
        // arguments are neutral: brightness 0, and contrast and saturation 1.0 in 16.16 fixed
        // point.
        sws_setColorspaceDetails(c, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        d.swsWidth = width;
        d.swsHeight = height;
    }
    int slot = 0;
    if (Status taken = d.takeFreeFrame(slot); !taken) {
        return taken;
    }
    AVFrame* frame = d.videoFrames[static_cast<size_t>(slot)].get();
    if (banded) {
        if (!d.bands->convert(bgra, bytesPerRow, frame)) {
            // The slot is not handed back here, because the failure closes the whole writer.
            return d.fail(AvError::fail("cannot convert the frame"));
        }
    } else {
        const uint8_t* src[4] = {bgra, nullptr, nullptr, nullptr};
        const int srcStride[4] = {static_cast<int>(bytesPerRow), 0, 0, 0};
        sws_scale(d.sws.get(), src, srcStride, 0, height, frame->data, frame->linesize);
    }
    return d.queueFrame(slot, pts);
}

// A scaler that cannot be set up refuses this frame only: the writer and its movie stay sound.
Status MovieWriter::Impl::preparePlanarScaler(const PixelBuffer& frame) {
    // The scaler is kept as long as size, matrix and range all stay the same. These four are
    // recorded only after a complete setup, and a failed setup leaves planarSws null, so the next
    // frame tries again.
    const int w = frame.width(), h = frame.height();
    if (planarSws && planarWidth == w && planarHeight == h && planarMatrix == frame.yuvMatrix() &&
        planarRange == frame.yuvRange()) {
        return Status::Ok();
    }
    planarSws.reset();
    // The ranges are options of the context before it is set up: a same-size context made
    // with equal ranges copies the planes and would ignore a range given afterwards.
    SwsContext* c = sws_alloc_context();
    planarSws.reset(c);
    if (!c) {
        return AvError::fail("out of memory for frame conversion");
    }
    const bool sameSize = w == settings.width && h == settings.height;
    const int fullRange = frame.yuvRange() == YuvRange::Full ? 1 : 0;
    av_opt_set_int(c, "srcw", w, 0);
    av_opt_set_int(c, "srch", h, 0);
    av_opt_set_int(c, "src_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(c, "dstw", settings.width, 0);
    av_opt_set_int(c, "dsth", settings.height, 0);
    av_opt_set_int(c, "dst_format", AV_PIX_FMT_YUV420P, 0);
    // Another matrix goes through RGB: without exact rounding and full chroma that step alone
    // is off by up to three levels.
    const int flags =
        (sameSize ? SWS_BILINEAR : SWS_BICUBIC) | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
    av_opt_set_int(c, "sws_flags", flags, 0);
    av_opt_set_int(c, "src_range", fullRange, 0);
    av_opt_set_int(c, "dst_range", 0, 0);
    int ret = sws_init_context(c, nullptr, nullptr);
    if (ret < 0) {
        planarSws.reset();
        return AvError::status("cannot set up planar frame conversion", ret);
    }
    const int* from = sws_getCoefficients(swsColorspace(frame.yuvMatrix()));
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Sets the source matrix against BT.709 and repeats the ranges given at setup, because this
    // call sets matrices and ranges together.
    ret = sws_setColorspaceDetails(c, from, fullRange, bt709, 0, 0, 1 << 16, 1 << 16);
    if (ret < 0) {
        planarSws.reset();
        return AvError::status("cannot set the colours of planar frame conversion", ret);
    }
    planarWidth = w;
    planarHeight = h;
    planarMatrix = frame.yuvMatrix();
    planarRange = frame.yuvRange();
    return Status::Ok();
}

// The planar counterpart of appendVideoBytes. The caller must hold the frame's lock, as
// appendVideoFrame does.
Status MovieWriter::Impl::appendPlanar(const PixelBuffer& frame, MediaTime time) {
    if (!writing) {
        return status.ok() ? Status::Error("the writer is not started") : status;
    }
    if (frame.baseAddress() == nullptr || !time.isValid()) {
        return AvError::fail("refused a frame without pixels or time");
    }
    int64_t pts = 0;
    if (Status admitted = admitFrameTime(time, pts); !admitted) {
        return admitted;
    }
    // The streams are tagged BT.709 limited: such planes of the movie's size go in as they are.
    const bool asTheyAre = frame.width() == settings.width && frame.height() == settings.height &&
                           frame.yuvMatrix() == YuvMatrix::BT709 &&
                           frame.yuvRange() == YuvRange::Limited;
    // Prepared before a slot is taken, so an error here refuses the frame and leaves the ring as
    // it was.
    if (!asTheyAre) {
        if (Status prepared = preparePlanarScaler(frame); !prepared) {
            return prepared;
        }
    }
    int slot = 0;
    if (Status taken = takeFreeFrame(slot); !taken) {
        return taken;
    }
    AVFrame* out = videoFrames[static_cast<size_t>(slot)].get();
    if (asTheyAre) {
        for (int plane = 0; plane < 3; ++plane) {
            const uint8_t* src = frame.planeBaseAddress(plane);
            const size_t srcStride = frame.bytesPerRowOfPlane(plane);
            const size_t row = static_cast<size_t>(frame.widthOfPlane(plane));
            uint8_t* dst = out->data[plane];
            // Copied row by row because the strides of source and destination may differ; only the
            // picture's own width is copied, not the padding.
            for (int y = 0; y < frame.heightOfPlane(plane); ++y) {
                std::memcpy(dst + static_cast<size_t>(y) * out->linesize[plane],
                            src + static_cast<size_t>(y) * srcStride, row);
            }
        }
    } else {
        const uint8_t* src[4] = {frame.planeBaseAddress(0), frame.planeBaseAddress(1),
                                 frame.planeBaseAddress(2), nullptr};
        const int srcStride[4] = {static_cast<int>(frame.bytesPerRowOfPlane(0)),
                                  static_cast<int>(frame.bytesPerRowOfPlane(1)),
                                  static_cast<int>(frame.bytesPerRowOfPlane(2)), 0};
        if (sws_scale(planarSws.get(), src, srcStride, 0, frame.height(), out->data,
                      out->linesize) <= 0) {
            // The slot goes back to the ring; the writer itself is still sound.
            freeFrames.push(slot);
            return AvError::fail("cannot convert the planar frame");
        }
    }
    return queueFrame(slot, pts);
}

// Sends full frames from the FIFO to the encoder. With 2500 samples and a frame size of 1024, two
// frames go out and 452 samples stay for the next block; flushAll sends those as a final short
// frame.
Status MovieWriter::Impl::encodeAudioFromFifo(bool flushAll) {
    const int frameSize = audioFrame->nb_samples;
    while (av_audio_fifo_size(fifo.get()) >= frameSize ||
           (flushAll && av_audio_fifo_size(fifo.get()) > 0)) {
        const int n = std::min(frameSize, av_audio_fifo_size(fifo.get()));
        // Done while nb_samples still has its full value, because a replacement buffer is sized by
        // it. Shortening the frame first could leave too little room for the next full one.
        int ret = av_frame_make_writable(audioFrame.get());
        if (ret < 0) {
            return AvError::status("cannot reuse the audio frame", ret);
        }
        audioFrame->nb_samples = n;
        if (av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(audioFrame->data), n) < n) {
            return AvError::fail("audio buffer underrun");
        }
        audioFrame->pts = nextAudioPts;
        nextAudioPts += n;
        ret = avcodec_send_frame(audio.get(), audioFrame.get());
        // Restored at once, since the next call reads its frame size from this field.
        audioFrame->nb_samples = frameSize;
        if (ret < 0) {
            return AvError::status("cannot encode audio", ret);
        }
        Status s = drain(audio.get(), audioStream);
        if (!s) {
            return s;
        }
    }
    return Status::Ok();
}

// Appends samples directly after the earlier ones. Only the first non-empty block's time counts;
// later times are not read, so a gap between blocks is not filled with silence.
Status MovieWriter::appendAudio(const int16_t* interleaved, int frameCount,
                                MediaTime firstBlockTime) {
    Impl& d = *impl_;
    if (!d.writing) {
        return d.status.ok() ? Status::Error("the writer is not started") : d.status;
    }
    if (!d.audio) {
        return AvError::fail("this movie has no audio track");
    }
    // An empty block succeeds without fixing the start time, which is left to the first block with
    // samples.
    if (!interleaved || frameCount <= 0) {
        return Status::Ok();
    }
    if (d.nextAudioPts == INT64_MIN) {
        d.nextAudioPts = firstBlockTime.isValid()
                             ? firstBlockTime.convertedTo(d.settings.audioSampleRate).value
                             : 0;
    }
    int done = 0;
    while (done < frameCount) {
        // A block of 10000 sample frames is handled as 4096, 4096 and 1808, so it never exceeds
        // planeStore.
        const int chunk = std::min(frameCount - done, 4096);
        for (size_t c = 0; c < d.planes.size(); ++c) {
            d.planes[c] = reinterpret_cast<uint8_t*>(d.planeStore[c].data());
        }
        // Interleaved input is a single plane, so the offset counts the samples of all channels:
        // after 4096 stereo frames it is 8192.
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(
            interleaved + static_cast<size_t>(done) * d.settings.audioChannels)};
        const int converted = swr_convert(d.swr.get(), d.planes.data(), 4096, in, chunk);
        if (converted < 0) {
            return d.fail(AvError::status("cannot convert audio", converted));
        }
        if (av_audio_fifo_write(d.fifo.get(), reinterpret_cast<void**>(d.planes.data()),
                                converted) < converted) {
            return d.fail(AvError::fail("cannot buffer audio"));
        }
        Status s = d.encodeAudioFromFifo(false);
        if (!s) {
            return d.fail(s);
        }
        done += chunk;
    }
    return Status::Ok();
}

Status MovieWriter::appendAudio(const AudioBlock& block) {
    if (block.channels != impl_->settings.audioChannels ||
        block.sampleRate != impl_->settings.audioSampleRate) {
        return AvError::fail("audio block format differs from the movie's");
    }
    return appendAudio(block.samples, block.frameCount, block.time);
}

// Ends the movie in a fixed order: the encoding thread, the audio remainder, the delayed video
// frames, the held packet, the trailer, then the commit. After the join this thread alone uses the
// video encoder and the muxer. An error on the way abandons the file.
Status MovieWriter::finish(MediaTime endTime) {
    Impl& d = *impl_;
    if (!d.writing) {
        return d.status.ok() ? Status::Error("the writer is not started") : d.status;
    }
    if (d.frameCount == 0) {
        // An empty movie is no movie: keep whatever the target held.
        return d.fail(AvError::fail("no video frame was written"));
    }
    // Every queued frame is encoded before the encoders are flushed.
    d.toEncode.close();
    if (d.encoder.joinable()) {
        d.encoder.join();
    }
    Status s = d.encoderFailure();
    if (!s) {
        return d.fail(s);
    }
    if (d.audio) {
        if (d.nextAudioPts == INT64_MIN) {
            d.nextAudioPts = 0;
        }
        // The short remainder has to go in before the null frame, after which the encoder accepts
        // no more input.
        s = d.encodeAudioFromFifo(true);
        if (s) {
            const int ret = avcodec_send_frame(d.audio.get(), nullptr);
            s = ret < 0 ? AvError::status("cannot finish audio", ret)
                        : d.drain(d.audio.get(), d.audioStream);
        }
        if (!s) {
            return d.fail(s);
        }
    }
    // A null frame starts the flush, and drain then collects the frames the encoder had held back
    // until it reports the end.
    const int ret = avcodec_send_frame(d.video.get(), nullptr);
    if (ret < 0) {
        return d.fail(AvError::status("cannot finish video", ret));
    }
    s = d.drain(d.video.get(), d.videoStream);
    if (!s) {
        return d.fail(s);
    }
    int64_t lastDuration =
        d.settings.frameDuration.isValid()
            ? d.settings.frameDuration.convertedTo(d.settings.videoTimescale).value
            : 0;
    // An end time after the last frame stretches that frame: in timescale 600, a last frame at 580
    // and an end of 1 s give 20 ticks. Otherwise the nominal frame duration is used, or 0, which
    // keeps the encoder's value.
    if (endTime.isValid() && d.lastVideoPts != INT64_MIN) {
        const int64_t end = endTime.convertedTo(d.settings.videoTimescale).value;
        if (end > d.lastVideoPts) {
            lastDuration = end - d.lastVideoPts;
        }
    }
    // Releases the held packet; the trailer closes the tracks, so nothing can be added after it.
    s = d.writeVideoPacket(nullptr, true, lastDuration);
    if (!s) {
        return d.fail(s);
    }
    // Writes out the packets still buffered for interleaving and completes the container's index.
    int r = av_write_trailer(d.format.get());
    if (r < 0) {
        return d.fail(AvError::status("cannot finish the movie", r));
    }
    // Closing flushes the last buffered bytes, so a full disk may show only here. It is checked
    // before the commit to keep a cut-off file from reaching the target.
    r = avio_closep(&d.format->pb);
    if (r < 0) {
        return d.fail(AvError::status("cannot close the movie", r));
    }
    d.writing = false;
    d.format.reset();
    s = d.file->commit();
    if (!s) {
        return d.fail(s);
    }
    return Status::Ok();
}

// Stops the thread and abandons the file without recording an error. Appends that follow report
// that the writer is not started, unless an earlier failure is stored.
void MovieWriter::cancel() {
    if (impl_) {
        impl_->close();
    }
}

bool MovieWriter::isWriting() const {
    return impl_->writing;
}
// Counts the frames accepted for encoding, some of which may still be waiting in the queue. The
// count stays readable after finish.
int64_t MovieWriter::videoFrameCount() const {
    return impl_->frameCount;
}
// The reference points into the current Impl and ends with the next start. An error on the
// encoding thread appears here only after a later append or finish has picked it up.
const Status& MovieWriter::status() const {
    return impl_->status;
}

}  // namespace platform::media
