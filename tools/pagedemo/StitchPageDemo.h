#pragma once
// The real Stitch page in the demo's content area, over a player of its own, brought into one of
// its states as a person gets there: "empty" (the page as the tab opens it), "workspace" (two
// generated lens clips dropped on the page: sources, preview and sync pane) and "sync" (the
// workspace with the sync pane unlocked and a frame of the second clip picked).
// Main thread only.

#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "kit/AppDelegateSeam.h"

namespace media {
class MyAVPlayer;
}
namespace workspace {
class StitchWindow;
}

class StitchPageDemo : public kit::ShellPane {
public:
    static bool isState(const QString& state);

    explicit StitchPageDemo(const QSize& size);
    ~StitchPageDemo() override;

    QString getID() override;
    QWidget* view() override;

    // Brings the shown page into the state; false (with a message on stderr) when it does not
    // get there in time.
    bool enter(const QString& state);

private:
    bool openClips();
    bool pickFrame();

    std::shared_ptr<media::MyAVPlayer> player_;
    workspace::StitchWindow* page_;
    QTemporaryDir scratch_;
};
