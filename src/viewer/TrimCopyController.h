#pragma once
// Saves the trim range of the movie open in the player's slot 0 as a new camera movie without
// re-encoding (the player's pass-through trim, then the frame duration, version, motion and
// spherical fix-ups), or a copy of the open still. Every job writes a hidden file beside the
// chosen one and renames it over that file only when everything succeeded, so a failure or a
// Stop leaves the folder as it was; the open file itself is never a valid target.
// Thread rule: the public calls and every callback run on the main thread; a worker of its own
// polls the player's trim and edits the hidden file.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace media {
class MyAVPlayer;
}

namespace viewer {

inline constexpr const char* MSG_MyMultiAddThumbnail = "MyMultiAddThumbnail";

class TrimCopyController {
public:
    static constexpr double kMovieMinimumSpace = 5000000.0;
    static constexpr double kStillMinimumSpace = 1500000.0;
    static constexpr double kSpaceMargin = 1.05;

    enum class Start { Started, Completed, Refused, DiskFull, Failed };

    struct Callbacks {
        std::function<void(float)> progress;                          // 0 to 1
        std::function<void(const std::string& output)> completed;     // panel complete
        std::function<void(const std::string& fileName)> saveFailed;  // "STR_Save_Failed"
        std::function<void()> diskFull;                               // "STR_Disk_Full"
    };

    // sender: the object the thumbnail notice is posted with (the overlay).
    TrimCopyController(media::MyAVPlayer& player, const void* sender, Callbacks callbacks);
    ~TrimCopyController();
    TrimCopyController(const TrimCopyController&) = delete;
    TrimCopyController& operator=(const TrimCopyController&) = delete;

    // The free name offered by the save panel: beside slot 0's file, else "NewVideo" in the
    // player's default folder; extension without the dot.
    static std::string createOutputURL(const media::MyAVPlayer& player, const std::string& ext);

    // Movie in slot 0: trims it to path; a still: copies it.
    Start save(const std::string& path);
    // The panel's Stop: cancels the player's trim; no file and no callback follow.
    void stop();

    bool isRunning() const { return run_ != nullptr; }
    const std::string& exportURL() const { return exportURL_; }

private:
    struct Run;

    Start trim(const std::string& path);
    Start copyStill(const std::string& path);
    bool refuses(const std::string& path);
    void poll(const std::shared_ptr<Run>& run);
    bool fixMetadata(const Run& run) const;
    void finish(const std::shared_ptr<Run>& run);
    void endRun();
    void postSaveFailed(const std::string& path);
    void postThumbnail(const std::string& path);

    media::MyAVPlayer& player_;
    const void* sender_;
    Callbacks callbacks_;
    std::string exportURL_;
    std::shared_ptr<Run> run_;  // the trim in progress; posted tasks hold it weakly
    std::thread worker_;
};

}  // namespace viewer
