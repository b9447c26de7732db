#pragma once
// The Stitch page's upload of an exported (or already stitched) file: signs in with the account
// chosen in the output dialog and posts the movie or the photo, reporting progress, the end and
// failures to the page through its hooks. One upload controller is kept from the first upload
// until a failure or a sign-out. An upload the user stopped is cancelled through the controller,
// and its later answers change nothing.
// Thread rule: main thread; answers that arrive elsewhere are carried there first.

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "output/sns/SNSController.h"
#include "output/sns/SNSDelegate.h"

namespace workspace {

class StitchUploadFlow : public SNSDelegate, public std::enable_shared_from_this<StitchUploadFlow> {
public:
    // Upload targets of the output settings and the services of the controller.
    static constexpr int kTargetNone = 0;
    static constexpr int kTargetYouTube = 1;
    static constexpr int kServiceFacebook = 0;
    static constexpr int kServiceYouTube = 1;

    struct Job {
        int target = kTargetNone;
        bool movie = true;
        std::string nickname;
        std::string file;
        std::string title;
        std::string description;
        int64_t privacy = 0;
    };
    struct Hooks {
        std::function<void(double)> progress;
        std::function<void()> complete;
        // A warning to show; the page then closes its panel.
        std::function<void(const QString&)> fail;
        std::function<void()> closePanel;
    };

    StitchUploadFlow(Hooks hooks, int64_t product);
    ~StitchUploadFlow() override;

    // Signs in for the job (creating the controller when there is none); its answers continue.
    void start(const Job& job, const QRectF& ownerRect);
    // The user closed the upload panel: the post under way is cancelled.
    void stop();
    bool isActive() const { return active_; }
    bool hasController() const { return sns_ != nullptr; }
    static int serviceOf(int target) {
        return target == kTargetYouTube ? kServiceYouTube : kServiceFacebook;
    }
    // "error code:…\r\nerror message:…", 0 and "" for what the answer lacks.
    static QString failureText(const SNSResult& r);
    // What a refused sign-in or post shows: the service's code and message when it gave them,
    // else "STR_Upload_Failed" and the layer's reason.
    static QString refusalText(const SNSResult& r);
    // current / total, or nothing when total is missing or not positive.
    static std::optional<double> progressOf(const SNSResult& r);

    void mySNSResultLogIn(SNSController& s, const SNSResult& r) override;
    void mySNSResultPostImage(SNSController& s, const SNSResult& r) override;
    void mySNSResultPostMovie(SNSController& s, const SNSResult& r) override;
    void mySNSResultLogOut(SNSController& s, const SNSResult& r) override;
    void mySNSDidSendData(SNSController& s, const SNSResult& r) override;
    void mySNSDidFailWithError(SNSController& s, const SNSResult& r) override;

private:
    using Handler = void (StitchUploadFlow::*)(const SNSResult&);
    void hop(SNSController& s, const SNSResult& r, Handler handler);
    void loggedIn(const SNSResult& r);
    void posted(const SNSResult& r);
    void loggedOut(const SNSResult& r);
    void sentData(const SNSResult& r);
    void failed(const SNSResult& r);
    void dropController();

    Hooks hooks_;
    int64_t product_;
    Job job_;
    bool active_ = false;
    std::shared_ptr<SNSController> sns_;
};

}  // namespace workspace
