/*
 * Connects the bound player's and the colour dialog's notifications to the bound view.
 * setIDPlayerView chooses the pair, and the open, release, ready and fail handlers act only when
 * the sender is that player. Most work on the view goes through onMain, which runs it directly or
 * queues it; the start of record mode and the picture settings reach the view on the posting
 * thread. The mutex guards only the stored pair, and each handler reads it anew and copes with
 * either being gone.
 */
#include "viewer/StitchView_PlayerWrapper.h"

#include <QRectF>
#include <QWidget>

#include "kit/KitStrings.h"
#include "kit/WarningDialog.h"
#include "media/MyAVPlayer.h"
#include "media/MyAVPlayerNotifications.h"
#include "output/RGBDialog.h"
#include "platform/MainQueue.h"
#include "viewer/CinemaEditController.h"
#include "viewer/StitchView.h"
#include "viewer/StitchViewParams.h"

namespace viewer {

// The static pointer makes the first call create the object, once even if threads race for it. It
// is never deleted, so its observers are not torn down during exit.
StitchView_PlayerWrapper& StitchView_PlayerWrapper::sharedStitchView_PlayerWrapper() {
    // Lives for the application's life, as the hook it binds.
    static auto* shared =
        new StitchView_PlayerWrapper(CinemaEditController::sharedCinemaEditController());
    return *shared;
}

// self_ is a shared pointer to the raw this; queued tasks keep a weak pointer to it and can tell
// whether the wrapper still exists.
StitchView_PlayerWrapper::StitchView_PlayerWrapper(CinemaEditController& hook)
    : hook_(hook), self_(std::make_shared<StitchView_PlayerWrapper*>(this)) {
    platform::NotificationCenter& nc = platform::NotificationCenter::defaultCenter();
    const auto observe = [&](std::string_view name,
                             std::function<void(const platform::Notification&)> handler) {
        // Observers are registered once, for no particular sender. The handlers compare the sender
        // themselves, so binding another player needs no new registration.
        tokens_.push_back(nc.addObserver(name, nullptr, std::move(handler)));
    };
    observe(media::MSG_MyAVPlayerOpen, [this](const platform::Notification& n) {
        if (fromBoundPlayer(n)) {
            updateOpen();
        }
    });
    observe(media::MSG_MyAVPlayerRelease, [this](const platform::Notification& n) {
        if (fromBoundPlayer(n)) {
            updateRelease();
        }
    });
    observe(media::MSG_MyAVPlayerRecReady, [this](const platform::Notification& n) {
        if (fromBoundPlayer(n)) {
            recReady();
        }
    });
    // The progress panel posts the end of an export, not the player.
    observe(media::MSG_MyAVPlayerRecFinished,
            [this](const platform::Notification&) { recFinished(); });
    observe(media::MSG_MyAVPlayerRecFail, [this](const platform::Notification& n) {
        if (fromBoundPlayer(n)) {
            recFail(n);
        }
    });
    observe(media::MSG_MyParamChanged,
            [this](const platform::Notification& n) { changedParam(n); });
    observe(output::MSG_MyEffectColorChanged,
            [this](const platform::Notification& n) { changedColor(n); });
}

StitchView_PlayerWrapper::~StitchView_PlayerWrapper() {
    tokens_.clear();  // waits for observer calls still running
}

// May be called again to bind another pair, or with a null player to unbind; a null boundPlayer_
// matches no sender.
void StitchView_PlayerWrapper::setIDPlayerView(QObject* /*owner*/,
                                               const std::shared_ptr<media::MyAVPlayer>& player,
                                               StitchView* view) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        player_ = player;
        view_ = view;
        // Kept beside the weak pointer as an identity to compare senders with, which needs no
        // ownership of the player.
        boundPlayer_ = player.get();
    }
    // Called after the mutex is released, so the hook may ask this object for its player or view
    // without blocking on it.
    hook_.setPlayerView(player, view);
}

// The shared pointer returned keeps the player alive while the caller uses it; it is null once the
// player is gone.
std::shared_ptr<media::MyAVPlayer> StitchView_PlayerWrapper::player() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return player_.lock();
}

// Gives a plain pointer that keeps nothing alive, so callers test it for null and use it at once
// without storing it.
StitchView* StitchView_PlayerWrapper::view() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return view_.data();
}

bool StitchView_PlayerWrapper::fromBoundPlayer(const platform::Notification& n) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return n.object != nullptr && n.object == boundPlayer_;
}

// On the main thread the task runs before this returns; from any other thread it runs later. Tasks
// therefore get the wrapper as an argument and read the view and player when they run, not when
// they are queued.
void StitchView_PlayerWrapper::onMain(std::function<void(StitchView_PlayerWrapper&)> task) {
    if (platform::MainQueue::isMainThread()) {
        task(*this);
        return;
    }
    std::weak_ptr<StitchView_PlayerWrapper*> weak = self_;
    platform::MainQueue::async([weak, task = std::move(task)] {
        // A task still queued when the wrapper goes away finds the weak pointer empty and does
        // nothing.
        if (auto self = weak.lock()) {
            task(**self);
        }
    });
}

// Gives no text for a cancelled export, which the user asked for. Any other code goes on a second
// line under the localized message, so -5 ends it with <#-5>.
std::optional<QString> StitchView_PlayerWrapper::recFailMessage(int64_t errorCode) {
    if (errorCode == media::MyAVPlayer::kRecCancelled) {
        return std::nullopt;
    }
    return QString("%1\n<#%2>")
        .arg(kit::KitStrings::localized("STR_Save_Failed"))
        .arg(static_cast<qlonglong>(errorCode));
}

// A newly opened movie starts from the default view and standing still, so the rotation speed is
// set to 0 in both the view and the player.
void StitchView_PlayerWrapper::updateOpen() {
    onMain([](StitchView_PlayerWrapper& self) {
        StitchView* view = self.view();
        const std::shared_ptr<media::MyAVPlayer> player = self.player();
        if (view != nullptr) {
            view->resetAll();
            view->setRolling(0);
        }
        if (player) {
            player->setViewRolling(0);
        }
    });
}

void StitchView_PlayerWrapper::updateRelease() {
    onMain([](StitchView_PlayerWrapper& self) {
        StitchView* view = self.view();
        if (view != nullptr && self.player()) {
            view->viewClear();
            view->update();
        }
    });
}

void StitchView_PlayerWrapper::recReady() {
    // On the posting thread: the export renders its first frame right after this post.
    const std::shared_ptr<media::MyAVPlayer> player = this->player();
    // Called directly, not through onMain, since a queued call could come after the first frame
    // had been rendered without record mode.
    StitchView* view = this->view();
    if (player && view != nullptr) {
        view->setRecModeDir(true, static_cast<int>(player->getOutputExpander()),
                            static_cast<int>(player->getOutputDirection()));
    }
}

// The counterpart of recReady. It may be queued, and the update then paints the view with its own
// drawing on again.
void StitchView_PlayerWrapper::recFinished() {
    onMain([](StitchView_PlayerWrapper& self) {
        if (StitchView* view = self.view()) {
            view->setRecModeDir(false, 0, 0);
            view->update();
        }
    });
}

void StitchView_PlayerWrapper::recFail(const platform::Notification& n) {
    // Read on the posting thread; a notification without a code counts as code 0.
    const std::optional<QString> message =
        recFailMessage(n.userInfo.get(media::key::kErrorCode).toInt(0));
    if (!message) {
        return;
    }
    // The text is copied into the task because the notification is only a reference and may be
    // gone when the task runs. Without a view the dialog gets an empty frame and no parent window.
    onMain([text = *message](StitchView_PlayerWrapper& self) {
        StitchView* view = self.view();
        QWidget* window = view != nullptr ? view->window() : nullptr;
        const QRectF frame = window != nullptr ? QRectF(window->frameGeometry()) : QRectF();
        kit::WarningDialog::displayWaringWideMessageFile(frame, true, text, std::nullopt, window);
    });
}

void StitchView_PlayerWrapper::changedParam(const platform::Notification& n) {
    const platform::Dictionary& info = n.userInfo;
    // The numeric fields are all overwritten, so the struct's 0.5 defaults do not stand in for a
    // missing key; the sender has to give the full set. The stitch position alone may be left out.
    _adset_param param;
    param.sharpnessFlag = info.get(media::key::kSharpnessFlag).toBool() ? 1 : 0;
    param.sharpnessLevel = static_cast<int>(info.get(media::key::kSharpnessValue).toInt());
    param.contrast = static_cast<float>(info.get(media::key::kContrastValue).toDouble());
    param.brightness = static_cast<float>(info.get(media::key::kBrightnessValue).toDouble());
    param.saturation = static_cast<float>(info.get(media::key::kSaturationValue).toDouble());
    param.blendingFlag = info.get(media::key::kBlendFlag).toBool() ? 1 : 0;
    if (info.contains(media::key::kStitchPos)) {
        param.stitchPositionDeg = static_cast<float>(info.get(media::key::kStitchPos).toDouble());
    }
    if (StitchView* view = this->view()) {
        view->setParam(param);
    }
}

// The view gets the three gains on the posting thread, while the player is told on the main thread
// only that the custom colour is in use.
void StitchView_PlayerWrapper::changedColor(const platform::Notification& n) {
    const platform::Dictionary& info = n.userInfo;
    const auto gain = [&info](std::string_view key) {
        // A missing channel counts as a gain of 1.0: with red 1.2 alone the view gets 1.2, 1 and
        // 1.
        return static_cast<float>(info.get(key).toDouble(1.0));
    };
    const float r = gain(output::key::kRed);
    const float g = gain(output::key::kGreen);
    const float b = gain(output::key::kBlue);
    if (StitchView* view = this->view()) {
        view->setColorRGB(StitchView::kColorCustom, r, g, b);
    }
    onMain([](StitchView_PlayerWrapper& self) {
        if (const std::shared_ptr<media::MyAVPlayer> player = self.player()) {
            player->setWBSetting(StitchView::kColorCustom);
        }
    });
}

}  // namespace viewer
