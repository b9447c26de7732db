/*
 * Exports a trimmed movie to a new file with three threads joined by two short queues.
 * decodeLoop() reads the sources; run() adds the matching sound and calls the delegate; rendered
 * frames come in through setRecBuff() or setRecPlanarBuff(), and encodeLoop() feeds them to the
 * writer and posts progress. prepare() must succeed before start(), and finish() moves the
 * temporary file to the target only when no failure code is left. Setting onRec_ to false cancels,
 * while gate_ holds back callbacks and notifications once the session is being abandoned.
 */
#include "media/MovieExportSession.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "media/AtomYoutube.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace media {

using platform::Dictionary;
using platform::Log;
using platform::PixelBuffer;
using platform::Status;
using platform::media::MediaTime;
using platform::media::VideoFrameReader;

namespace {

// A source frame that ends this much before the trim end counts as the source running out.
constexpr float kShortSeconds = 0.1f;
// Frames in flight between two stages.
constexpr size_t kQueueFrames = 3;
// Sound blocks kept for reuse: one in the delegate's hands, the others queued for the writer.
constexpr size_t kAudioBlocks = kQueueFrames + 3;
// Sample frames a block is made for: a frame's worth at low frame rates plus a decoded packet.
constexpr size_t kAudioBlockFrames = 8192;

// The encoder's threads when the plan leaves them to the encoder. Its own default (one and a
// half per core) is made for a machine it has to itself; during an export the page's renderer
// runs on the same cores, so the extra threads only add frames in flight, each with its own
// memory to fill (about 70 MB per thread at 3840 x 1920), and no speed.
int exportEncoderThreads() {
    // Counts the cores the calling thread may run on, not those of the machine: 8 give 6 threads,
    // 2 give the minimum of 2, and so does a failed call, which leaves cores at 0.
    cpu_set_t set;
    CPU_ZERO(&set);
    int cores = 0;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        cores = CPU_COUNT(&set);
    }
    return std::max(2, cores * 3 / 4);
}

// Hidden, beside the target, with its extension so the writer picks the same container.
std::string temporaryBeside(const std::string& target) {
    // For process 123 the target clip.mp4 gives .clip.export-123.mp4. Staying in the same
    // directory lets finish() use a plain rename, which fails across file systems.
    const std::filesystem::path t(target);
    const std::string name = "." + t.stem().string() + ".export-" +
                             std::to_string(static_cast<long long>(::getpid())) +
                             t.extension().string();
    return (t.parent_path() / name).string();
}

void removeQuietly(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace

MovieExportSession::MovieExportSession(MyAVPlayer& player, std::atomic<bool>& onRec)
    : player_(player),
      onRec_(onRec),
      currentTime_(std::numeric_limits<double>::quiet_NaN()),
      decoded_(kQueueFrames),
      toEncode_(kQueueFrames) {
    // The key is made here because encodeLoop() assigns through find() without checking its
    // result.
    progressInfo_.set(key::kPercent, 0.0);
}

MovieExportSession::~MovieExportSession() {
    abandon();
}

// Opens the picture readers, then the sound, then the writer. writer_ is set only once the writer
// has started, so after an earlier failure start() finds it empty and refuses.
Status MovieExportSession::prepare(MovieExportPlan plan) {
    plan_ = std::move(plan);
    temp_ = temporaryBeside(plan_.target);
    if (std::shared_ptr<MyAVPlayerDelegate> d = plan_.delegate.lock()) {
        planarSources_ = d->myPlayerWantsPlanarRecFrames(player_);
    }
    platform::media::VideoReaderOptions options;
    options.planar = planarSources_;
    for (int slot = 0; slot < plan_.sourceCount; ++slot) {
        const MovieExportSource& s = plan_.sources[slot];
        auto reader = std::make_unique<VideoFrameReader>();
        Status st = reader->open(s.path, options);
        if (st.ok()) {
            st = reader->setTimeRange(s.rangeStart, s.rangeLength);
        }
        if (!st.ok() || reader->state() == VideoFrameReader::State::Failed) {
            Log::format("reader of slot %d: %s", slot, st.message().c_str());
            return st.ok() ? reader->status() : st;
        }
        video_[slot] = std::move(reader);
    }
    if (plan_.audioSlot >= 0) {
        auto reader = std::make_unique<platform::media::AudioSampleReader>();
        // Sound is cut to the same stretch as the picture: with startOffset 2 and a trim from 3 to
        // 8 seconds, reading starts at 5 and lasts 5.
        const double origin = plan_.sources[plan_.audioSlot].startOffset + plan_.trimStart;
        const double length = std::max(0.0, plan_.trimEnd - plan_.trimStart);
        if (reader->open(plan_.sources[plan_.audioSlot].path).ok() &&
            reader
                ->setTimeRange(MediaTime::fromSeconds(origin, 44100),
                               MediaTime::fromSeconds(length, 44100))
                .ok()) {
            audio_ = std::move(reader);
        } else {
            Log::line("the export reads no sound");
            // Failing sound does not fail the export: the slot is cleared, and the writer is then
            // set up without a sound track.
            plan_.audioSlot = -1;
        }
    }
    plan_.writer.audio = plan_.audioSlot >= 0;
    if (plan_.writer.encoderThreads <= 0) {
        plan_.writer.encoderThreads = exportEncoderThreads();
    }
    Log::format("url=%s", plan_.target.c_str());
    auto writer = std::make_unique<platform::media::MovieWriter>();
    const Status st = writer->start(temp_, plan_.writer);
    if (!st.ok()) {
        Log::format("Failed to Writer start writing. %s", st.message().c_str());
        return st;
    }
    writer_ = std::move(writer);
    rendered_ = std::make_unique<platform::PixelBufferPool>(plan_.writer.width, plan_.writer.height,
                                                            kQueueFrames + 2);
    // In 4:2:0 the colour planes have half the width and height, so an odd size gets no planar
    // pool and planarOutputBuffer() returns null.
    if (plan_.writer.width % 2 == 0 && plan_.writer.height % 2 == 0) {
        // Empty until the page asks: one buffer with the page, the others queued or encoding.
        planarOut_ = std::make_unique<platform::PixelBufferPool>(
            plan_.writer.width, plan_.writer.height, kQueueFrames + 2,
            platform::PixelFormat::YUV420P);
    }
    for (size_t i = 0; i < kAudioBlocks; ++i) {
        auto block = std::make_shared<MyAVPlayerAudio>();
        block->samples.reserve(kAudioBlockFrames * 2);
        audioBlocks_.push_back(std::move(block));
    }
    pendingSamples_.reserve(kAudioBlockFrames * 2);
    active_.store(true);
    return Status::Ok();
}

void MovieExportSession::start(std::function<void()> finished) {
    if (!writer_ || thread_.joinable() || gate_.isClosed()) {
        Log::line("export started without a prepared writer");
        return;
    }
    finished_ = std::move(finished);
    // Set before the thread runs, so a cancel right after start() is not lost.
    onRec_.store(true);
    thread_ = std::thread([this] { run(); });
}

void MovieExportSession::abandon() {
    // Refused before the cancel is seen, so nothing the cancel lets run can post.
    gate_.refuse();
    onRec_.store(false);
    gate_.close();
    join();
    // After an export that ran to its end, finish() has already emptied writer_.
    if (writer_) {
        // Prepared but never started: the writer's own temporary goes with it.
        writer_->cancel();
        writer_.reset();
        removeQuietly(temp_);
    }
    active_.store(false);
}

void MovieExportSession::join() {
    // A thread cannot join itself, so a call made on the export's own thread, for instance from a
    // callback, returns without waiting.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

// Whole-number arithmetic keeps long exports from drifting: frame 300 with a length of 1001/30000
// is 300300/30000, exactly 10.01 seconds.
MediaTime MovieExportSession::outputTime(int64_t frames) const {
    return MediaTime{frames * plan_.frameLength.value, plan_.frameLength.timescale};
}

void MovieExportSession::post(const char* name, const Dictionary& info) {
    platform::CallGate::Pass pass(gate_);
    if (pass) {
        platform::NotificationCenter::defaultCenter().post(name, &player_, info);
    }
}

// Reads one frame and judges how a source ended. With endTime 10, a last frame at 9.8 sets
// shortCode, while one at 9.95 counts as complete; a failed reader overrides either with
// readerCode. A successful read leaves code alone, so an earlier failure survives. Because last
// begins at the trim start, a source that yields no frame counts as short unless the trim itself
// is that brief.
std::optional<platform::media::VideoFrame> MovieExportSession::nextFrame(
    int slot, double endTime, double& last, int shortCode, int readerCode, int& code) {
    VideoFrameReader& reader = *video_[slot];
    std::optional<platform::media::VideoFrame> frame = reader.nextFrame();
    if (!frame) {
        if (endTime - last > kShortSeconds) {
            code = shortCode;
        }
        if (reader.state() == VideoFrameReader::State::Failed) {
            Log::format("%s", reader.status().message().c_str());
            code = readerCode;
        }
    } else {
        last = frame->time.seconds();
    }
    return frame;
}

// Slot 0 alone decides when the movie ends. If slot 1 runs out too early, the passes go on without
// f1 and code keeps the failure, so the export is reported as failed once slot 0 is done.
void MovieExportSession::decodeLoop() {
    const bool two = plan_.sourceCount == 2;
    const double E0 = plan_.sources[0].startOffset + plan_.trimEnd;
    const double E1 = plan_.sources[1].startOffset + plan_.trimEnd;
    double last0 = plan_.sources[0].startOffset + plan_.trimStart;
    double last1 = plan_.sources[1].startOffset + plan_.trimStart;
    int code = 0;
    while (!stopDecoding_.load()) {
        SourceFrames pass;
        pass.f0 = nextFrame(0, E0, last0, kFailSource0Short, kFailReader0, code);
        if (two) {
            pass.f1 = nextFrame(1, E1, last1, kFailSource1Short, kFailReader1, code);
        }
        pass.code = code;
        pass.end = !pass.f0;
        if (pass.end) {
            pass.f1.reset();
        }
        // Read before the move below empties pass. The final pass is pushed too, because it
        // carries code to run().
        const bool end = pass.end;
        if (!decoded_.push(std::move(pass)) || end) {
            return;
        }
    }
}

void MovieExportSession::encodeLoop() {
    // The loop ends when pop() gives nothing, which run() brings about by closing the queue.
    // Within an item the frame is written before its sound.
    while (std::optional<EncodeItem> item = toEncode_.pop()) {
        if (item->frame) {
            const MediaTime t = item->time;
            Status st;
            if (item->frame->isPlanar()) {
                st = writer_->appendVideoFrame(item->frame, t);
            } else {
                PixelBuffer::ScopedLock lock(item->frame);
                st = writer_->appendVideoBytes(lock.data(), plan_.writer.width, plan_.writer.height,
                                               item->frame->bytesPerRow(), t);
            }
            if (st.ok()) {
                const double range = plan_.trimEnd - plan_.trimStart;
                // Output times start at 0, so 2.5 seconds of a 10 second trim give 0.25; an empty
                // trim gives 1 instead of dividing by zero.
                const double percent = range > 0 ? std::clamp(t.seconds() / range, 0.0, 1.0) : 1.0;
                *progressInfo_.find(key::kPercent) = percent;
                post(MSG_MyAVPlayerRecProgress, progressInfo_);
            } else {
                Log::format("Failed to append buffer. [frametime : %f]", t.seconds());
                // A refused frame does not stop the loop; finish() reads the count after this
                // thread has been joined and fails the export. Refused sound is only logged.
                ++refusedFrames_;
            }
        }
        if (item->audio && !writer_
                                ->appendAudio(item->audio->samples.data(), item->audio->frameCount,
                                              item->audio->time)
                                .ok()) {
            Log::line("Failed to append audio.");
        }
    }
}

void MovieExportSession::run() {
    VendMark_.store(false);
    AendMark_.store(false);
    frameRefused_.store(false);
    const bool two = plan_.sourceCount == 2;
    const double oneFrame = plan_.frameLength.seconds();
    decoder_ = std::thread([this] { decodeLoop(); });
    encoder_ = std::thread([this] { encodeLoop(); });
    int code = 0;
    while (onRec_.load() && !VendMark_.load() && !frameRefused_.load()) {
        std::optional<SourceFrames> pass = decoded_.pop();
        if (!pass) {
            break;
        }
        code = pass->code;
        if (pass->end) {
            VendMark_.store(true);
            AendMark_.store(true);
            break;
        }
        // Every sound sample up to the start of the next output frame.
        const MyAVPlayerAudioRef audio = takeAudio(static_cast<double>(framevalue_ + 1) * oneFrame);
        // The pass is held to the end of this round and so covers the delegate call.
        platform::CallGate::Pass gatePass(gate_);
        if (!gatePass) {
            break;
        }
        const platform::media::VideoFrame& f0 = *pass->f0;
        // Published without the source's start offset, on the same scale as the trim: a frame at
        // 7.5 with an offset of 2 is stored as 5.5.
        currentTime_.store(f0.time.seconds() - plan_.sources[0].startOffset);
        if (std::shared_ptr<MyAVPlayerDelegate> d = plan_.delegate.lock()) {
            if (!two) {
                PixelBuffer::ScopedLock lock(f0.buffer);
                d->myPlayerExecuteRecBuf1Time2Buf2Audio(player_, f0.time, f0.buffer, f0.time,
                                                        nullptr, audio);
            } else if (pass->f1) {
                const platform::media::VideoFrame& f1 = *pass->f1;
                PixelBuffer::ScopedLock lock0(f0.buffer);
                PixelBuffer::ScopedLock lock1(f1.buffer);
                d->myPlayerExecuteRecBuf1Time2Buf2Audio(player_, f0.time, f0.buffer, f1.time,
                                                        f1.buffer, audio);
            }
        }
    }
    const bool refused = frameRefused_.load();
    // A cancel that arrives after the end pass was taken no longer counts: VendMark_ is true by
    // then, and the movie is completed.
    const bool cancelled = !onRec_.load() && !VendMark_.load() && !refused;
    if (refused) {
        Log::line("a frame could not be rendered; the export ends");
        code = kFailWriter;
    }
    VendMark_.store(true);
    // The pipeline stops in order: no more decoding, then the writer takes what was queued
    // (nothing of it after a cancel) and the stages are joined.
    stopDecoding_.store(true);
    // stopDecoding_ is seen only between passes. Closing the queue makes push() fail, so the join
    // does not wait on a decoder whose queue nobody reads any more.
    decoded_.close();
    decoded_.clear();
    decoder_.join();
    if (cancelled || refused || gate_.isClosed()) {
        toEncode_.clear();
    }
    // Closing after the optional clear lets the encoder finish what is left. Once it is joined, no
    // other stage uses writer_.
    toEncode_.close();
    encoder_.join();
    if (!cancelled && !refused && audio_) {
        // The sound left up to the trim end.
        MyAVPlayerAudio rest;
        if (appendAudioUpTo(std::numeric_limits<double>::infinity(), rest) &&
            !writer_->appendAudio(rest.samples.data(), rest.frameCount, rest.time).ok()) {
            Log::line("the sound after the last frame was refused");
        }
    }
    AendMark_.store(true);
    onRec_.store(false);
    releaseStages();
    finish(code, cancelled);
}

void MovieExportSession::releaseStages() {
    // The movie stays open after its export: what only the export needed (its readers with their
    // decoders' frames, its buffer pools, its sound blocks) goes now, not with the next export.
    // Frames the page still holds keep their own buffers.
    for (auto& reader : video_) {
        reader.reset();
    }
    audio_.reset();
    rendered_.reset();
    planarOut_.reset();
    audioBlocks_.clear();
    audioBlocks_.shrink_to_fit();
    pendingSamples_ = {};
}

MyAVPlayerAudioRef MovieExportSession::takeAudio(double untilSeconds) {
    if (!audio_) {
        AendMark_.store(true);
        return nullptr;
    }
    std::shared_ptr<MyAVPlayerAudio> block;
    for (const auto& b : audioBlocks_) {
        // A count of 1 means neither the delegate nor a queued item holds the block; when all are
        // busy, a fresh one is made outside the pool.
        if (b.use_count() == 1) {
            block = b;
            break;
        }
    }
    if (!block) {
        block = std::make_shared<MyAVPlayerAudio>();
    }
    block->samples.clear();
    block->frameCount = 0;
    if (!appendAudioUpTo(untilSeconds, *block)) {
        return nullptr;
    }
    return block;
}

// Moves whole decoded blocks into out until one starts at or past outputSeconds; that one stays
// pending for the next call. With blocks of 1024 frames at 44100 Hz and a limit of 0.0333 seconds,
// those at 0 and 0.0232 are taken and the one at 0.0464 waits. Returns whether out holds samples.
bool MovieExportSession::appendAudioUpTo(double outputSeconds, MyAVPlayerAudio& out) {
    if (!audio_ || AendMark_.load()) {
        return false;
    }
    const double origin = plan_.sources[plan_.audioSlot].startOffset + plan_.trimStart;
    const double end = plan_.trimEnd - plan_.trimStart;
    while (true) {
        if (!audioPending_) {
            std::optional<platform::media::AudioBlock> block = audio_->nextBlock();
            if (!block || block->frameCount <= 0) {
                AendMark_.store(true);
                return !out.samples.empty();
            }
            pendingBlock_ = *block;
            // A pending block may wait through several calls, so its samples are copied and
            // pendingBlock_.samples is pointed at the copy.
            pendingSamples_.assign(block->samples,
                                   block->samples + block->frameCount * block->channels);
            pendingBlock_.samples = pendingSamples_.data();
            audioPending_ = true;
        }
        const double at = pendingBlock_.time.seconds() - origin;
        if (at >= outputSeconds) {
            return !out.samples.empty();
        }
        if (at >= end) {
            audioPending_ = false;
            AendMark_.store(true);
            Log::line("didn't get Audio");
            return !out.samples.empty();
        }
        if (out.samples.empty()) {
            // A first block that begins before the trim start makes at negative; its time is then
            // set to 0.
            out.time = MediaTime::fromSeconds(std::max(0.0, at), 44100);
        }
        out.samples.insert(out.samples.end(), pendingSamples_.begin(), pendingSamples_.end());
        out.frameCount += pendingBlock_.frameCount;
        audioPending_ = false;
    }
}

// Takes a packed frame, sound, or both. A null bgra queues sound alone and leaves framevalue_ as
// it is, so the next picture's time is unaffected.
void MovieExportSession::setRecBuff(const uint8_t* bgra, const MyAVPlayerAudioRef& audio) {
    if (!writer_ || !rendered_) {
        return;
    }
    EncodeItem item;
    if (bgra != nullptr) {
        // The page's bytes are valid only during its call: the writer gets its own copy.
        item.frame = rendered_->acquire();
        if (item.frame) {
            PixelBuffer::ScopedLock lock(item.frame);
            // The rows of bgra follow each other without padding, 7680 bytes each at a width of
            // 1920, whereas the buffer's rows may be spaced differently; hence the copy row by
            // row.
            const size_t row = 4 * static_cast<size_t>(plan_.writer.width);
            for (int y = 0; y < plan_.writer.height; ++y) {
                std::memcpy(lock.row(y), bgra + row * static_cast<size_t>(y), row);
            }
        }
        item.time = outputTime(framevalue_);
        ++framevalue_;
    }
    queueRendered(std::move(item), audio);
}

platform::PixelBufferRef MovieExportSession::planarOutputBuffer() {
    if (!writer_ || !planarOut_) {
        return nullptr;
    }
    platform::PixelBufferRef buffer = planarOut_->acquire();
    if (buffer) {
        // A reused buffer may carry what the page set on it last time.
        buffer->setYuvColor(platform::YuvMatrix::BT709, platform::YuvRange::Limited);
    }
    return buffer;
}

void MovieExportSession::setRecPlanarBuff(const platform::PixelBufferRef& planar,
                                          const MyAVPlayerAudioRef& audio) {
    if (!writer_ || !rendered_) {
        return;
    }
    EncodeItem item;
    if (planar) {
        // Queued by reference, without a copy, so the pixels must stay unchanged until the encoder
        // has read them. Both kinds of frame share framevalue_ and thus one output clock.
        item.frame = planar;
        item.time = outputTime(framevalue_);
        ++framevalue_;
    }
    queueRendered(std::move(item), audio);
}

void MovieExportSession::queueRendered(EncodeItem item, const MyAVPlayerAudioRef& audio) {
    // Sound is dropped if the export reads none. A queued block stays referenced, which keeps
    // takeAudio() from refilling it.
    if (audio && audio_ && audio->frameCount > 0) {
        item.audio = audio;
    }
    if (item.frame || item.audio) {
        toEncode_.push(std::move(item));
    }
}

void MovieExportSession::refuseFrame() {
    // Only sets a mark: run() sees it before its next round, discards what is queued and ends the
    // export with kFailWriter.
    frameRefused_.store(true);
}

// Called by run() after both stages are joined. It leaves writer_ empty, and the temporary file is
// either renamed to the target or removed before the result is posted.
void MovieExportSession::finish(int failureCode, bool cancelled) {
    const bool abandoned = gate_.isClosed();
    if (cancelled || abandoned) {
        writer_->cancel();
        writer_.reset();
        removeQuietly(temp_);
        Log::line("export cancelled");
        post(MSG_MyAVPlayerRecFail, Dictionary{{key::kErrorCode, kCancelled}});
    } else {
        int code = failureCode;
        // The end time is the frame count times the frame length: 300 frames of 1/30 second end
        // the movie at 10 seconds. The writer is finished even when failureCode is set; the file
        // is then removed further down.
        const Status finished = writer_->finish(outputTime(framevalue_));
        writer_.reset();
        if (!finished.ok()) {
            Log::format("%s", finished.message().c_str());
            code = kFailWriter;
        } else if (refusedFrames_ > 0) {
            Log::format("%lld frames were refused by the writer",
                        static_cast<long long>(refusedFrames_));
            code = kFailWriter;
        }
        // Metadata goes into the temporary file before the rename, so a failure here leaves the
        // target untouched. The uuid tag is added only to frames exactly twice as wide as high,
        // such as 3840 x 1920.
        if (code == 0) {
            AtomYoutube atoms;
            Status st = atoms.modifyUdtaTagOpeImageAdjustCameraType(
                temp_, plan_.operation, plan_.imageAdjust, plan_.cameraType);
            if (st.ok() && plan_.writer.width == 2 * plan_.writer.height) {
                st = atoms.addUuidTag(temp_);
            }
            if (!st.ok()) {
                Log::format("metadata of the export: %s", st.message().c_str());
                code = kFailWriter;
            }
        }
        // A destruction that began meanwhile still gets nothing at the target.
        if (code == 0 && !gate_.isClosed()) {
            std::error_code ec;
            // Within one file system a rename replaces an existing target in one step, so other
            // programs see either the old file or the complete new one.
            std::filesystem::rename(temp_, plan_.target, ec);
            if (ec) {
                Log::format("cannot move the export to %s: %s", plan_.target.c_str(),
                            ec.message().c_str());
                code = kFailWriter;
            }
        } else if (code == 0) {
            // Marks the finished movie as cancelled, so the next step removes the temporary file.
            code = kCancelled;
        }
        if (code != 0) {
            removeQuietly(temp_);
        }
        if (code == 0) {
            post(MSG_MyAVPlayerRecStop, Dictionary());
        } else {
            post(MSG_MyAVPlayerRecFail, Dictionary{{key::kErrorCode, code}});
        }
    }
    {
        platform::CallGate::Pass pass(gate_);
        // finished_ runs after the result is posted and while active_ is still true; an abandoned
        // session does not call it.
        if (pass && finished_) {
            finished_();
        }
    }
    active_.store(false);
}

}  // namespace media
