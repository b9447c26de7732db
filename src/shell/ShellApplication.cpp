/*
 * Installs the process-wide services, then owns the delegate and the signal watcher through
 * start-up, the event loop and teardown. The constructor installs the services before it builds
 * the delegate, and the destructor takes them down only after the delegate is gone. Call start()
 * before run(), since start() is what wakes and launches the delegate.
 */
#include "shell/ShellApplication.h"

#include <QApplication>

#include "camera/interface/WiFiLinkSettings.h"
#include "kit/MainQueueQtExecutor.h"
#include "media/PlayerEnvironment.h"
#include "output/sns/DialogSNS.h"
#include "output/sns/SNSDesktopBrowser.h"
#include "stitching/StitchingExpanders.h"

namespace shell {

ShellApplication::ShellApplication(ShellServices services) {
    kit::MainQueueQtExecutor::bind();
    media::PlayerEnvironment::install(environment_);
    WiFiLinkSettings::useSecureStore();
    stitching::registerStitchingExpanders();
    SNSDesktopBrowser::install();
    output::DialogSNS::installAsSettingsDialog();
    delegate_ = std::make_unique<AppDelegate>(std::move(services));
}

ShellApplication::~ShellApplication() {
    // The signal callback calls into delegate_, so the watcher must go first.
    signal_.reset();
    // run() makes the same call when the loop ends, so the delegate can hear it twice.
    delegate_->applicationWillTerminate();
    delegate_.reset();
    media::PlayerEnvironment::install(nullptr);
    kit::MainQueueQtExecutor::unbind();
}

void ShellApplication::start() {
    // Created before the delegate wakes, so a signal during start-up already leads to msgClose().
    signal_ = std::make_unique<TerminationSignal>([this] { delegate_->msgClose(); });
    delegate_->awakeFromNib();
    delegate_->applicationDidFinishLaunching();
}

int ShellApplication::run() {
    // A close asked for during start-up (a signal while the splash held) found no loop to end.
    const int code = delegate_->quitRequested() ? 0 : QApplication::exec();
    delegate_->applicationWillTerminate();
    return code;
}

}  // namespace shell
