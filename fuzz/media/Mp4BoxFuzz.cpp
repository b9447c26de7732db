// Feeds movies to the camera file reader (the MP4 walk), the motion-sample parser on what it
// hands out, the pose slicer, the flat box walk of the metadata writers and, for small inputs,
// every metadata edit on a copy of the movie.

#include <cstdint>
#include <fstream>
#include <memory>

#include "FuzzFile.h"
#include "media/AtomYoutube.h"
#include "media/CAtom.h"
#include "media/CFile.h"
#include "media/DvFileInfo.h"
#include "media/Mp4Builder.h"
#include "media/MyGyroData.h"

namespace {

// Builds a movie with a video and an audio track and a set of camera metadata boxes, so mutation
// starts from input that already has the boxes the readers look for.
std::vector<uint8_t> seedMovie() {
    using namespace mp4test;
    const Bytes pose = poseBlock(20, 1, {{{{1, 1, 2, 1, 3, 1}}}, {{{0, 1, -1, 1, 0, 1}}}}, {0, 1});
    Bytes pofs;
    // The pofs payload is three 16-bit values, 0, -15 and 2; the cast stores -15 in two's
    // complement as 0xFFF1.
    be16(pofs, 0);
    be16(pofs, static_cast<uint16_t>(-15));
    be16(pofs, 2);
    return movie(cat({videoTrak("avc1", 2880, 1440, 30000, 1001), audioTrak()}),
                 cat({textBox(kInf, "TAVEN ZELMAR QX848RT"), levelBox("Lvlm", 0, 1, -1, 1, 0, 1),
                      u32Box("ufdm", 2), u32Box("EIS1", 1), u16Box("m vr", 2),
                      rationalBox("rads", 9, 10), box("xxxx", u32Box("iadj", 1)),
                      box("pofs", pofs), box("pose", pose)}));
}

}  // namespace

// libFuzzer calls this once before the first input. The seeds are written only if an empty corpus
// folder is among the arguments.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    using namespace mp4test;
    fuzzmedia::initialise(argc, argv,
                          {{"camera.mp4", seedMovie()},
                           {"box64.mp4", cat({ftyp(), mdat(), box64("moov", videoTrak("hvc1", 64, 64, 1, 1))})}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzzmedia::kMaxInput) {
        return 0;
    }
    // Being static, the scratch file is created on the first accepted input and reused for later
    // ones; its folder is removed when the process exits normally.
    static fuzzmedia::FuzzFile file("input.mp4");
    const auto& path = file.write(data, size);

    media::dv_file_info info;
    // A nonzero result is the branch that uses the motion buffers in info, and it has to release
    // them before leaving.
    if (media::GetDvFileInfoFromFile(path.c_str(), &info) != 0) {
        auto gyro = media::MyGyroData::dataWithBytesLengthTypeFpsOffsetBytesOffsetLength(
            info.GyroBuffer, static_cast<size_t>(info.GyroBufferSize), info.IsQX212, 29.97f,
            info.PoseOffsetBuffer, static_cast<size_t>(info.PoseOffsetSize));
        gyro->setEnable(true);
        gyro->setEnableRollingShutter(true);
        float q[4];
        float shift[3];
        // Probes a frame before the start, the first one, a nearby one, and one far beyond what an
        // input of at most 1 MiB could hold.
        for (int frame : {-1, 0, 3, 1 << 30}) {
            gyro->getRotateQuaternionQuatShift(frame, q, shift);
            (void)gyro->getGyroPack(frame);
        }
        // Copies the motion bytes into a vector, which must happen before DeleteGyroBuffer below
        // releases them.
        const std::vector<uint8_t> block(info.GyroBuffer, info.GyroBuffer + info.GyroBufferSize);
        (void)media::AtomYoutube::makeGyroDataFrameCountFpsStartEnd(
            block, static_cast<uint64_t>(gyro->frameCount()), 30.0, 0.5, 2.0);
        // Comes after the last use of gyro and of the raw buffers it was built from.
        media::DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer);
    }

    // The edits replace the file by rename, so they work on a copy of their own.
    if (size <= 16384) {
        const auto copy = file.folder() / "edit.mp4";
        // Writes the untouched input over the copy, discarding whatever earlier edits left there.
        auto put = [&] {
            std::ofstream f(copy, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        };
        media::AtomYoutube atoms;
        media::dv_file_info source;
        source.IsQX212 = 3;
        const std::vector<uint8_t> pose(44, 1);
        // The four edits up to the next put() run on the same copy, so each one meets the file as
        // the previous one left it.
        put();
        (void)atoms.modifyUdtaTagOpeImageAdjustCameraType(copy, "Stitch", true, 3);
        (void)atoms.addSverPoseTagTverOpePose(copy, "1.8.0.0", "Trim", pose);
        (void)atoms.addUuidTag(copy);
        (void)atoms.modifySTTSTagDuration(copy, 1001);
        // Starts the second group of edits from the original bytes again.
        put();
        (void)atoms.modifyUdtaTagWithLensParamInfoOpe(copy, source, "TimeLapse");
        (void)atoms.addSverTagTverOpe(copy, "1.8.0.0", "JoinVideo");
        media::dv_file_info after;
        // Reads the edited movie back, so the reader also sees what the writers produce from
        // damaged input.
        if (media::GetDvFileInfoFromFile(copy.c_str(), &after) != 0) {
            media::DeleteGyroBuffer(after.GyroBuffer, after.PoseOffsetBuffer);
        }
    }

    auto image = std::make_shared<media::CFile>();
    if (image->Open(path).ok()) {
        while (image->GetPosition() < image->GetLength()) {
            media::CAtom atom(image);
            // Payloads are read only for boxes that are not containers and are smaller than 4096
            // bytes; the others go straight to Skip, and a failed Skip there ends the walk.
            if (media::CAtom::IsContainer(atom.GetType()) == false && atom.GetSize() < 4096) {
                (void)atom.ReadData();
                (void)atom.Skip();
                continue;
            }
            if (!atom.Skip()) {
                break;
            }
        }
    }
    return 0;
}
