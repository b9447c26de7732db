// dvinfo FILE [FRAME]: prints the camera information of a movie or still, its motion-sample
// counts and first samples, and for a movie the stabilisation answer of one frame.

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "media/DvFileInfo.h"
#include "media/MyGyroData.h"

namespace {

// Prints the numerator and denominator as stored instead of dividing them, so a zero denominator
// is shown as it is and cannot cause a division fault.
void printRational(const char* name, const media::dv_rational& r) {
    std::printf("  %-8s %d/%d\n", name, r.nume, r.deno);
}

void printHead(const char* name, const uint8_t* bytes, int32_t size) {
    std::printf("%s: %d bytes", name, size);
    // Caps the dump at 32 bytes: a size of 40 shows 32, a size of 5 shows 5. With size 0 the
    // pointer is never read, so an absent array may be null.
    const int32_t shown = size < 32 ? size : 32;
    if (shown > 0) {
        std::printf(", first %d:", shown);
        for (int32_t i = 0; i < shown; ++i) {
            std::printf(" %02x", bytes[i]);
        }
    }
    std::printf("\n");
}

// Frees the record's arrays on every path out of main.
struct RecordArrays {
    // A reference, so the destructor frees whatever arrays the record holds at the moment main
    // returns.
    media::dv_file_info& info;
    ~RecordArrays() { media::DeleteGyroBuffer(info.GyroBuffer, info.PoseOffsetBuffer); }
};

}  // namespace

int main(int argc, char** argv) {
    // Exit codes: 2 for wrong arguments, 1 for a file that is not recognised, 0 otherwise.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: dvinfo FILE [FRAME]\n");
        return 2;
    }
    media::dv_file_info info;
    const int kind = media::GetDvFileInfoFromFile(argv[1], &info);
    // Declared before the first return that follows the read, so the early exits free the arrays
    // too. gyro is declared later and is therefore destroyed before them.
    RecordArrays arrays{info};
    static const char* const kKinds[] = {"not recognised", "movie", "still of another maker",
                                         "camera still"};
    // The range check keeps an unexpected result from indexing past the four names.
    std::printf("%s: %s\n", argv[1], kind >= 0 && kind <= 3 ? kKinds[kind] : "unknown result");
    if (kind == media::kDvFileNotRecognised) {
        return 1;
    }
    std::printf("Width %d\nHeight %d\nUnfoldMode %d\nDirection %d\nIsQX212 %d\nUseEIS %d\n"
                "IsAudio %d\nIsTimeLapse %d\nVRmode %d\nCameraMode %d\nIsHEVC %d\n"
                "ImageAdjust %d\nTimeScale %" PRIu64 "\nTimeDuration %" PRIu64
                "\nTimeStamp %" PRIu64 "\n",
                info.Width, info.Height, info.UnfoldMode, info.Direction, info.IsQX212,
                info.UseEIS, info.IsAudio, info.IsTimeLapse, info.VRmode, info.CameraMode,
                info.IsHEVC, info.ImageAdjust, info.TimeScale, info.TimeDuration, info.TimeStamp);
    std::printf("OpticalAxis\n");
    printRational("Yaw", info.OpticalAxis.Yaw);
    printRational("Roll", info.OpticalAxis.Roll);
    printRational("Pitch", info.OpticalAxis.Pitch);
    printRational("X", info.OpticalAxis.X);
    printRational("Y", info.OpticalAxis.Y);
    printRational("Radius", info.OpticalAxis.Radius);
    std::printf("Lvlm\n");
    printRational("X", info.Lvlm.X);
    printRational("Y", info.Lvlm.Y);
    printRational("Z", info.Lvlm.Z);
    printHead("GyroBuffer", info.GyroBuffer, info.GyroBufferSize);
    printHead("PoseOffsetBuffer", info.PoseOffsetBuffer, info.PoseOffsetSize);

    const bool movie = kind == media::kDvFileMovie;
    // Frames per second is scale over duration: 30000 and 1001 give about 29.97. Stills, and
    // movies with a zero duration, use 1.0, which avoids dividing by zero.
    const float fps = movie && info.TimeDuration != 0
                          ? static_cast<float>(info.TimeScale) / static_cast<float>(info.TimeDuration)
                          : 1.0f;
    auto gyro = media::MyGyroData::dataWithBytesLengthTypeFpsOffsetBytesOffsetLength(
        info.GyroBuffer, static_cast<size_t>(info.GyroBufferSize), info.IsQX212, fps,
        info.PoseOffsetBuffer, static_cast<size_t>(info.PoseOffsetSize));
    std::printf("motion frames %" PRId64 ", samples per frame %d\n", gyro->frameCount(),
                gyro->getNumUnit());
    const auto& entries = gyro->degData();
    for (size_t i = 0; i < entries.size() && i < 3; ++i) {
        const auto& e = entries[i];
        std::printf("  frame %zu: quat (%.6f, %.6f, %.6f, %.6f) shift (%.6f, %.6f, %.6f)\n", i, e.w,
                    e.x, e.y, e.z, e.shiftX, e.shiftY, e.shiftZ);
    }
    // A FRAME given with a still is ignored without a message.
    if (movie && argc == 3) {
        char* end = nullptr;
        const long frame = std::strtol(argv[2], &end, 10);
        // Rejects text without digits, trailing characters ("12x" leaves end at the x), negative
        // numbers and values that the cast to int below could not hold.
        if (end == argv[2] || *end != '\0' || frame < 0 || frame > INT32_MAX) {
            std::fprintf(stderr, "dvinfo: FRAME must be a frame number\n");
            return 2;
        }
        gyro->setEnable(true);
        // Starts from the identity rotation, w first, and no shift, so both arrays hold defined
        // values before the call.
        float quat[4] = {1, 0, 0, 0};
        float shift[3] = {0, 0, 0};
        gyro->getRotateQuaternionQuatShift(static_cast<int>(frame), quat, shift);
        std::printf("frame %ld stabilisation: quat (%.6f, %.6f, %.6f, %.6f) shift (%.6f, %.6f, %.6f)\n",
                    frame, quat[0], quat[1], quat[2], quat[3], shift[0], shift[1], shift[2]);
    }
    return 0;
}
