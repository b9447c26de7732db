/*
 * Builds the parts of the camera link, subscribes them to the flat interface's notifications and
 * passes public calls on to them. The context is built first because the other parts keep a
 * reference to it, and the live view, connection and commands also need parts built before them.
 * Requests go out through a part; most answers come back through observe(), which copies them onto
 * the serial queue for the connection or the commands. Live-view frames and sound skip that hop.
 * Queue, delegates and stopping flag sit in the shared context, so teardown must stop the context
 * before the queue is joined.
 */
#include "camera/interface/WiFiInterface.h"

#include "camera/interface/WiFiCommands.h"
#include "camera/interface/WiFiConnection.h"
#include "camera/interface/WiFiLinkContext.h"
#include "camera/interface/WiFiLiveView.h"
#include "camera/interface/WiFiNotifications.h"
#include "camera/interface/WiFiSequenceRunner.h"
#include "camera/interface/WiFiTransfers.h"

using platform::Dictionary;

// ---------------------------------------------------------------------------------------------
// Creation, delegates and the routing of answers

WiFiInterface::WiFiInterface()
    : context_(std::make_unique<WiFiLinkContext>(*this)),
      sequences_(std::make_unique<WiFiSequenceRunner>(*context_)),
      liveView_(std::make_unique<WiFiLiveView>(*context_, *sequences_)),
      connection_(std::make_unique<WiFiConnection>(*context_, *liveView_, *sequences_)),
      commands_(std::make_unique<WiFiCommands>(*context_, *connection_, *sequences_)),
      transfers_(std::make_unique<WiFiTransfers>(*context_)) {}

// The constructor is private, so make_shared cannot reach it and the object is made with plain
// new. Subscribing waits for start(), when every part exists.
std::shared_ptr<WiFiInterface> WiFiInterface::create(
    std::weak_ptr<WiFiInterfaceDelegate> delegate) {
    std::shared_ptr<WiFiInterface> wifi(new WiFiInterface());
    wifi->start(std::move(delegate));
    return wifi;
}

void WiFiInterface::start(std::weak_ptr<WiFiInterfaceDelegate> delegate) {
    // The delegate goes in before any observer or the first connect, so that even the earliest
    // result finds its receiver.
    setDelegate(std::move(delegate));
    // The handlers capture the parts by reference. This holds because the destructor joins the
    // queue in its body, while the parts are destroyed only after that body ends.
    WiFiConnection& connection = *connection_;
    WiFiCommands& commands = *commands_;
    observe(MSG_WiFiClientFound,
            [&connection](const Dictionary& d) { connection.notificationClientFound(d); });
    observe(MSG_WiFiConnect,
            [&connection](const Dictionary& d) { connection.notificationConnect(d); });
    observe(MSG_WiFiGetParams,
            [&commands](const Dictionary& d) { commands.notificationGetParam(d); });
    observe(MSG_WiFiCommonReply,
            [&commands](const Dictionary& d) { commands.notificationCommon(d); });
    observe(MSG_WiFiGetStatus,
            [&commands](const Dictionary& d) { commands.notificationStatus(d); });
    observe(MSG_WiFiGetProfile,
            [&commands](const Dictionary& d) { commands.notificationProfile(d); });
    observe(MSG_WiFiGetDSCVersion,
            [&commands](const Dictionary& d) { commands.notificationDSCVersion(d); });
    observe(MSG_WiFiNotification,
            [&connection](const Dictionary& d) { connection.notificationNotify(d); });
    auto& center = platform::NotificationCenter::defaultCenter();
    // Frames and sound stay on the live-view thread; only the facade's own client counts.
    auto mine = [this](const Dictionary& d) {
        // The user parameter carried by the notification is compared by address with this facade.
        // A missing parameter gives null, which never equals this, so such a notification is
        // dropped like one meant for another client.
        auto user = d.get(kWiFiKeyCbrParam).object<void>();
        return !context_->stopping() && user.get() == static_cast<void*>(this);
    };
    // Registered directly instead of through observe(): the handler reads the notification's own
    // dictionary in place, so frames are neither copied nor made to wait behind commands on the
    // queue. The live view therefore has to guard what it shares with the queue by its own lock.
    tokens_.push_back(center.addObserver(MSG_WiFiLiveView, nullptr,
                                         [this, mine](const platform::Notification& n) {
                                             if (mine(n.userInfo)) {
                                                 liveView_->notificationLiviView(n.userInfo);
                                             }
                                         }));
    tokens_.push_back(center.addObserver(MSG_WiFiLiveViewAudio, nullptr,
                                         [this, mine](const platform::Notification& n) {
                                             if (mine(n.userInfo)) {
                                                 liveView_->notificationAudio(n.userInfo);
                                             }
                                         }));
    tokens_.push_back(center.addObserver(
        MSG_WiFiPlayBack, nullptr, [this, mine](const platform::Notification& n) {
            // A play-back notification is handled in place and only when it already arrives on the
            // facade's queue. One delivered on another thread is ignored, not moved over.
            if (mine(n.userInfo) && context_->queue().isCurrent()) {
                transfers_->notificationPlayBack(n.userInfo);
            }
        }));
    // Posted last, so all observers stand before the first search can produce an answer.
    context_->async([this] { WiFiConnect(); });
}

WiFiInterface::~WiFiInterface() {
    // Stop senders, finish off the link on the queue, then drain and join it.
    tokens_.clear();
    // Set before the final terminate: a notification already being delivered when the tokens went
    // sees the flag and returns instead of reaching a part.
    context_->stop();
    // Terminate touches queue-only state, so it runs there, and sync waits for it. On the queue
    // itself this wait could never end.
    context_->queue().sync([this] { connection_->_wifiTerminate(); });
    // After the join the members go in reverse order of declaration, so the context outlives the
    // parts that refer to it.
    context_->queue().shutdown();
}

// Subscribes one handler and keeps its token; dropping the token ends the subscription. The
// handler itself runs later on the queue, or not at all if the facade is stopping or the answer
// arrived inside a call of our own.
void WiFiInterface::observe(const char* name, std::function<void(const Dictionary&)> handler) {
    tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, [this, handler = std::move(handler)](const platform::Notification& n) {
            // A refusal delivered inside our own call belongs to the posting code, which
            // tries again itself; it only notes the code.
            if (context_->stopping()) {
                return;
            }
            if (context_->inCallOnQueue()) {
                context_->noteInCallAnswer(WiFiLinkContext::codeOf(n.userInfo));
                return;
            }
            // The notification belongs to its sender and may be gone when the queue gets to the
            // task, so the task owns a copy of the dictionary and of the handler. An answer
            // arriving on the queue is posted too, and so waits for the running task to finish.
            Dictionary copy = n.userInfo;
            context_->async([handler, copy = std::move(copy)] { handler(copy); });
        }));
}

platform::DispatchQueue& WiFiInterface::wifiQueue() {
    return context_->queue();
}

// A non-null result keeps the delegate alive for as long as the caller holds it, so take it once
// and use that copy.
std::shared_ptr<WiFiInterfaceDelegate> WiFiInterface::delegate() const {
    return context_->delegate();
}

void WiFiInterface::setDelegate(std::weak_ptr<WiFiInterfaceDelegate> delegate) {
    context_->setDelegate(std::move(delegate));
}

std::shared_ptr<WiFiPlaybackDelegate> WiFiInterface::delegatePb() const {
    return context_->delegatePb();
}

void WiFiInterface::setDelegatePb(std::weak_ptr<WiFiPlaybackDelegate> delegate) {
    context_->setDelegatePb(std::move(delegate));
}

// ---------------------------------------------------------------------------------------------
// Camera commands

void WiFiInterface::WiFiConnect() {
    connection_->WiFiConnect();
}

void WiFiInterface::WiFiSearchDevice() {
    connection_->WiFiSearchDevice();
}

void WiFiInterface::WiFiLink() {
    connection_->WiFiLink();
}

void WiFiInterface::WiFiDisconnect() {
    connection_->WiFiDisconnect();
}

// Only asks. The profile arrives later as MSG_WiFiGetProfile, which start() routes to
// notificationProfile of the same part; status, parameters and firmware version have matching
// routes.
void WiFiInterface::WiFiGetProfile() {
    commands_->WiFiGetProfile();
}

void WiFiInterface::WiFiSetProfile(const _PrivateProfile_t&) {}

void WiFiInterface::WiFiGetCameraStatus() {
    commands_->WiFiGetCameraStatus();
}

void WiFiInterface::WiFiStartLiveview() {
    liveView_->WiFiStartLiveview();
}

void WiFiInterface::WiFiStopLiveview() {
    liveView_->WiFiStopLiveview();
}

void WiFiInterface::WiFiOneShotLiveview() {}

void WiFiInterface::WiFiGetCameraMode() {
    commands_->WiFiGetCameraMode();
}

void WiFiInterface::WiFiSetCameraMode(int64_t mode) {
    commands_->WiFiSetCameraMode(mode);
}

void WiFiInterface::WiFiGetCameraParam() {
    commands_->WiFiGetCameraParam();
}

void WiFiInterface::WiFiSetCameraParamValule(int32_t type, uint64_t value) {
    commands_->WiFiSetCameraParamValule(type, value);
}

void WiFiInterface::WiFiStillCapture() {
    commands_->WiFiStillCapture();
}

void WiFiInterface::WiFiStartRec() {
    commands_->WiFiStartRec();
}

void WiFiInterface::WiFiStopRec() {
    commands_->WiFiStopRec();
}

void WiFiInterface::WiFiDeleteFilesNum(const int32_t* indexes, int32_t count) {
    commands_->WiFiDeleteFilesNum(indexes, count);
}

void WiFiInterface::WifiGetDSCVersion() {
    commands_->WifiGetDSCVersion();
}

int64_t WiFiInterface::convCameraType(int64_t product) {
    return WiFiConnection::convCameraType(product);
}

// ---------------------------------------------------------------------------------------------
// HTTP requests

void WiFiInterface::WiFiGetFiles() {
    transfers_->WiFiGetFiles();
}

void WiFiInterface::WiFiGetLastFile() {
    transfers_->WiFiGetLastFile();
}

// Both dictionaries are taken by value and moved on, so the caller's own later changes to them do
// not reach the request.
void WiFiInterface::WiFiGetThumbnailSizeUserInfo(Dictionary info, QFSize size,
                                                 Dictionary userInfo) {
    transfers_->WiFiGetThumbnailSizeUserInfo(std::move(info), size, std::move(userInfo));
}

void WiFiInterface::WiFiCancelThumbnail(bool cancel) {
    transfers_->WiFiCancelThumbnail(cancel);
}

void WiFiInterface::WiFiGetScreennail(Dictionary info) {
    transfers_->WiFiGetScreennail(std::move(info));
}

// Keep the id: the delegate's file callbacks carry it but no path, so nothing else tells two
// downloads apart.
uint64_t WiFiInterface::WiFiGetFileSourceInfo(std::string localPath, Dictionary info) {
    return transfers_->WiFiGetFileSourceInfo(std::move(localPath), std::move(info));
}

void WiFiInterface::WiFiGetFileCancel() {
    transfers_->WiFiGetFileCancel();
}

void WiFiInterface::WifiGetLensCalib() {
    transfers_->WifiGetLensCalib();
}

// ---------------------------------------------------------------------------------------------
// Command sequences

void WiFiInterface::WifiAddSequenceCommandParam1Param2SuffixWait(int64_t commandID, int64_t param1,
                                                                 int64_t param2,
                                                                 double suffixWait) {
    // Adding and starting are separate steps: add the commands in order, then call
    // WifiStartSequenceCommand. A fresh session drops what is queued, so a sequence prepared
    // before a reconnect has to be added again.
    sequences_->add(commandID, param1, param2, suffixWait);
}

void WiFiInterface::WifiStartSequenceCommand() {
    sequences_->start();
}

// ---------------------------------------------------------------------------------------------
// Rules

int64_t WiFiInterface::modeFromOpMode(uint32_t opMode) {
    // This and the rules below are static, so they can be called without create(), which would
    // begin looking for a camera.
    return WiFiCommands::modeFromOpMode(opMode);
}

std::optional<int64_t> WiFiInterface::productFromName(const uint8_t* field, size_t size) {
    return WiFiConnection::productFromName(field, size);
}

std::optional<int> WiFiInterface::mappedCameraMode(int64_t mode, int64_t product) {
    return WiFiCommands::mappedCameraMode(mode, product);
}

bool WiFiInterface::stopsHeartbeatWhileRecording(float version) {
    return WiFiCommands::stopsHeartbeatWhileRecording(version);
}

// The text becomes a plain decimal number, so "1.10" and "1.1" give the same value. Keep this in
// mind when changing the ranges in stopsHeartbeatWhileRecording, which takes such a float.
float WiFiInterface::versionNumber(const std::string& text) {
    return WiFiCommands::versionNumber(text);
}

// The four bytes FF D8 FF D9 are the shortest input that passes; a body cut off before its end
// marker does not.
bool WiFiInterface::isCompleteJpeg(const uint8_t* bytes, size_t size) {
    return WiFiTransfers::isCompleteJpeg(bytes, size);
}
