#pragma once
// The whole program in-process: binds the main queue, installs the kit's player environment,
// the credential store, the stitching expanders and the upload dialogs, then wakes and launches
// the application delegate. main() runs one; tests start the same object. run() enters the event
// loop and returns the exit code after termination. Main thread only; a QApplication must exist.

#include <memory>

#include "kit/KitPlayerEnvironment.h"
#include "shell/AppDelegate.h"
#include "shell/ShellServices.h"
#include "shell/TerminationSignal.h"

namespace shell {

class ShellApplication {
public:
    explicit ShellApplication(ShellServices services = ShellServices::standard());
    ~ShellApplication();
    ShellApplication(const ShellApplication&) = delete;
    ShellApplication& operator=(const ShellApplication&) = delete;

    // Installs what the program needs once, then wakes and launches the delegate.
    void start();
    int run();

    AppDelegate& delegate() { return *delegate_; }

private:
    std::shared_ptr<kit::KitPlayerEnvironment> environment_ =
        std::make_shared<kit::KitPlayerEnvironment>();
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<TerminationSignal> signal_;
};

}  // namespace shell
