/*
 * Runs one upload as a chain of controller answers: start signs in, the sign-in answer posts the
 * movie or the image, and the answer to that post ends the job through a hook. The delegate
 * callbacks do no work themselves; they go through hop, which brings the answer to the main thread
 * and picks the private handler. active_ is the gate for all of them: start opens it, and stop or
 * a final answer shuts it.
 */
#include "workspace/StitchUploadFlow.h"

#include "kit/KitStrings.h"
#include "platform/MainQueue.h"

namespace workspace {

StitchUploadFlow::StitchUploadFlow(Hooks hooks, int64_t product)
    : hooks_(std::move(hooks)), product_(product) {}

StitchUploadFlow::~StitchUploadFlow() = default;

void StitchUploadFlow::start(const Job& job, const QRectF& ownerRect) {
    job_ = job;
    // Set before the sign-in: an answer given on the main thread inside loginSns runs through hop
    // at once and would be dropped while this is false.
    active_ = true;
    if (!sns_) {
        // The flow must already be owned by a shared_ptr here, or weak_from_this is empty. The
        // rectangle and the product count only at creation; a kept controller ignores a later
        // ownerRect.
        sns_ = SNSController::createRectUIType(
            weak_from_this(), {ownerRect.x(), ownerRect.y(), ownerRect.width(), ownerRect.height()},
            product_);
    }
    sns_->readSNSAccountList();
    (void)sns_->loginSns(job_.nickname, serviceOf(job_.target));
}

void StitchUploadFlow::stop() {
    if (!active_) {
        return;
    }
    // Cleared before cancelPost, so an answer given during the cancel is already dropped.
    active_ = false;
    if (sns_) {
        sns_->cancelPost(serviceOf(job_.target));
    }
}

QString StitchUploadFlow::failureText(const SNSResult& r) {
    const platform::Dictionary info = r.responce.value_or(platform::Dictionary());
    // The service's text is an argument, never a format.
    return QString("error code:%1\r\nerror message:%2")
        .arg(QString::number(info.get("code").toInt()),
             QString::fromStdString(info.get("message").toString()));
}

std::optional<double> StitchUploadFlow::progressOf(const SNSResult& r) {
    if (!r.responce) {
        return std::nullopt;
    }
    const int64_t total = r.responce->get("total").toInt();
    if (total <= 0) {
        return std::nullopt;
    }
    // With current 50 and total 200 this is 0.25. Nothing is clamped, so a current above total
    // gives more than 1.
    return static_cast<double>(r.responce->get("current").toInt()) / static_cast<double>(total);
}

void StitchUploadFlow::mySNSResultLogIn(SNSController& s, const SNSResult& r) {
    hop(s, r, &StitchUploadFlow::loggedIn);
}
void StitchUploadFlow::mySNSResultPostImage(SNSController& s, const SNSResult& r) {
    hop(s, r, &StitchUploadFlow::posted);
}
void StitchUploadFlow::mySNSResultPostMovie(SNSController& s, const SNSResult& r) {
    hop(s, r, &StitchUploadFlow::posted);
}
void StitchUploadFlow::mySNSResultLogOut(SNSController& s, const SNSResult& r) {
    hop(s, r, &StitchUploadFlow::loggedOut);
}
void StitchUploadFlow::mySNSDidSendData(SNSController& s, const SNSResult& r) {
    hop(s, r, &StitchUploadFlow::sentData);
}
void StitchUploadFlow::mySNSDidFailWithError(SNSController& s, const SNSResult& r) {
    hop(s, r, &StitchUploadFlow::failed);
}

void StitchUploadFlow::hop(SNSController& s, const SNSResult& r, Handler handler) {
    // The controller is compared by address only; answers of a stopped upload are dropped.
    const SNSController* from = &s;
    // The answer is copied because the reference may be gone when a queued run starts. The tests
    // are made at that moment, so a stop between queueing and running still counts.
    auto run = [weak = weak_from_this(), from, r, handler] {
        auto self = weak.lock();
        if (self && self->active_ && self->sns_.get() == from) {
            ((*self).*handler)(r);
        }
    };
    if (platform::MainQueue::isMainThread()) {
        run();
    } else {
        platform::MainQueue::async(run);
    }
}

void StitchUploadFlow::loggedIn(const SNSResult& r) {
    if (!r.result) {
        // Cleared before the hook, so a hook that starts another upload is not undone afterwards.
        // The controller stays for that next try.
        active_ = false;
        hooks_.fail(refusalText(r));
        return;
    }
    const int64_t service = serviceOf(job_.target);
    if (job_.movie) {
        sns_->postMovieUrlTitleDescriptionTypeSns(job_.nickname, job_.file, job_.title,
                                                  job_.description, job_.privacy, service);
    } else {
        sns_->postImageUrlTitleTypeSns(job_.nickname, job_.file, job_.title, job_.privacy, service);
    }
}

void StitchUploadFlow::posted(const SNSResult& r) {
    active_ = false;
    if (r.result) {
        hooks_.complete();
        return;
    }
    hooks_.fail(refusalText(r));
}

QString StitchUploadFlow::refusalText(const SNSResult& r) {
    // A refusal says what the service answered when it said anything.
    if (r.responce && (r.responce->contains("code") || r.responce->contains("message"))) {
        return failureText(r);
    }
    if (r.error && !r.error->empty()) {
        return kit::KitStrings::localized("STR_Upload_Failed") + "\n" +
               QString::fromStdString(*r.error);
    }
    return kit::KitStrings::localized("STR_Upload_Failed");
}

void StitchUploadFlow::loggedOut(const SNSResult&) {
    active_ = false;
    dropController();
    hooks_.closePanel();
}

void StitchUploadFlow::sentData(const SNSResult& r) {
    if (const std::optional<double> progress = progressOf(r)) {
        hooks_.progress(*progress);
    }
}

void StitchUploadFlow::failed(const SNSResult& r) {
    active_ = false;
    dropController();
    hooks_.fail(failureText(r));
}

void StitchUploadFlow::dropController() {
    // Let go on a later pass: the controller may be inside the very call that brought us here.
    if (sns_) {
        // The move empties sns_ at once, so the next start creates a new controller, while the
        // queued closure keeps this flow's share of the old one until it runs.
        platform::MainQueue::async([dropped = std::move(sns_)] {});
    }
}

}  // namespace workspace
