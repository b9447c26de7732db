#pragma once
// The output file the dialogs propose: a folder and a base name from the project file or from
// slot 0's file, else the player's default folder with "NewVideo" or "NewImage", and the first
// free "(n)" when the name is taken. Main thread (it reads the player).

#include <string>

namespace media {
class MyAVPlayer;
}

namespace output {

class OutputProposal {
public:
    // From the project file (stitch and share dialogs).
    static std::string fromProject(const media::MyAVPlayer* player, bool still,
                                   const std::string& extension);
    // From slot 0's file (export and simple dialogs).
    static std::string fromSource(const media::MyAVPlayer* player, bool still,
                                  const std::string& extension);

private:
    static std::string near(const std::string& file, const media::MyAVPlayer* player, bool still,
                            const std::string& extension);
};

}  // namespace output
