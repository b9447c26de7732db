#pragma once
// The output dialogs' save panel: the kit's file chooser on the proposed file, asked again while
// the answer is refused. An answer that is one of the player's sources is always refused with
// "STR_overwrite_01"; a dialog may add its own refusal (free space). Any other existing file has
// already passed the chooser's replace confirmation. Main thread only.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace media {
class MyAVPlayer;
}

namespace output {

class OutputSavePanel {
public:
    // The warning key that refuses a path, or nothing to accept it.
    using Refusal = std::function<std::optional<QString>(const std::string& path)>;

    static constexpr const char* kMovieFilter = "Movies (*.mp4 *.MP4)";
    static constexpr const char* kStillFilter = "Pictures (*.jpg *.JPG)";

    // The accepted path; nothing when the user cancels.
    static std::optional<std::string> choose(QWidget* panel, const media::MyAVPlayer* player,
                                             const std::string& proposed, bool still,
                                             const Refusal& refusal = {});
};

}  // namespace output
