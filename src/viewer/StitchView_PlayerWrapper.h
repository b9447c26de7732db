#pragma once
// Binds the shared player to the 360 view of the page that registered last, and turns the
// player's open, release and export notifications and the effect and colour dialogs' changes
// into calls on that view. The frames themselves go through the per-frame hook, which it keeps
// bound to the same player and view.
// Thread rule: setIDPlayerView and the accessors on the main thread. The observers run on the
// posting threads: the record-mode switch of an export start and the effect and colour values
// are applied there (the view takes them from any thread); everything else hops to the main
// queue without waiting (a failed export's warning too, so the export thread never blocks).
// The view is held through QPointer and the player weakly (the shell owns it); both are checked
// at each use, so a destroyed view or player is skipped.

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/NotificationCenter.h"

namespace media {
class MyAVPlayer;
}

namespace viewer {

class CinemaEditController;
class StitchView;

class StitchView_PlayerWrapper {
public:
    // The one wrapper over the shared hook, made on first use (main thread).
    static StitchView_PlayerWrapper& sharedStitchView_PlayerWrapper();

    // Registers the observers; the hook must outlive the wrapper.
    explicit StitchView_PlayerWrapper(CinemaEditController& hook);
    ~StitchView_PlayerWrapper();
    StitchView_PlayerWrapper(const StitchView_PlayerWrapper&) = delete;
    StitchView_PlayerWrapper& operator=(const StitchView_PlayerWrapper&) = delete;

    // Keeps the player and the view (the owner is not used) and binds the hook to both; the
    // last caller's view receives the frames.
    void setIDPlayerView(QObject* owner, const std::shared_ptr<media::MyAVPlayer>& player,
                         StitchView* view);
    std::shared_ptr<media::MyAVPlayer> player() const;
    StitchView* view() const;
    CinemaEditController& hook() const { return hook_; }

    // The warning text of a failed export; none for a cancel by the user, which is no failure.
    static std::optional<QString> recFailMessage(int64_t errorCode);

private:
    void updateOpen();
    void updateRelease();
    void recReady();
    void recFinished();
    void recFail(const platform::Notification& n);
    void changedParam(const platform::Notification& n);
    void changedColor(const platform::Notification& n);
    // Runs the task on the main thread: at once there, else queued without waiting; the task
    // does not run once the wrapper is gone.
    void onMain(std::function<void(StitchView_PlayerWrapper&)> task);
    bool fromBoundPlayer(const platform::Notification& n) const;

    CinemaEditController& hook_;

    // Guarded by mutex_: the binding, read by the observers on the posting threads.
    mutable std::mutex mutex_;
    std::weak_ptr<media::MyAVPlayer> player_;
    QPointer<StitchView> view_;
    const void* boundPlayer_ = nullptr;

    // Queued tasks hold it weakly; they run on the main thread, where the wrapper dies.
    std::shared_ptr<StitchView_PlayerWrapper*> self_;
    // Last: the observers call into the fields above.
    std::vector<platform::NotificationCenter::Token> tokens_;
};

}  // namespace viewer
