/*
 * Keeps one process-wide opener behind a mutex and passes sign-in addresses to it.
 */
#include "output/sns/SNSBrowser.h"

#include <mutex>

namespace {

std::mutex& openerMutex() {
    static std::mutex m;
    return m;
}

SNSBrowser::Opener& opener() {
    static SNSBrowser::Opener o;
    return o;
}

}  // namespace

void SNSBrowser::setOpener(Opener o) {
    std::lock_guard<std::mutex> lock(openerMutex());
    opener() = std::move(o);
}

bool SNSBrowser::open(const std::string& url) {
    Opener o;
    {
        std::lock_guard<std::mutex> lock(openerMutex());
        // Copied out so the opener runs unlocked and may call setOpener.
        o = opener();
    }
    return o && o(url);
}
