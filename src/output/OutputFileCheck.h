#pragma once
// Whether a chosen output names the same file as one of the player's sources, however it is
// spelled: a symlink, "..", a hard link or another case on a file system that ignores case.
// Thread rule: any thread (it only looks at the file system).

#include <string>

namespace media {
class MyAVPlayer;
}

namespace output {

class OutputFileCheck {
public:
    // Two existing paths compare as files; otherwise their canonical spellings compare.
    static bool sameFile(const std::string& a, const std::string& b);
    // The output would replace the file of slot 0 or slot 1.
    static bool replacesSource(const media::MyAVPlayer* player, const std::string& output);
};

}  // namespace output
