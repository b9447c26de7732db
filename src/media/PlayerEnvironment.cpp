/*
 * Holds one process-wide environment behind a mutex and logs warnings while no other
 * implementation is installed.
 */
#include "media/PlayerEnvironment.h"

#include <mutex>

#include "platform/Log.h"

namespace media {
namespace {

std::mutex gMutex;  // guards gInstalled
std::shared_ptr<PlayerEnvironment> gInstalled;

}  // namespace

void PlayerEnvironment::displayWarning(const std::string& message, const std::string& fileName) {
    platform::Log::format("Warning : %s%s%s", message.c_str(), fileName.empty() ? "" : " ",
                          fileName.empty() ? "" : ("<" + fileName + ">").c_str());
}

// Creates the default on first use, or after a null install. The caller shares ownership, so an
// environment replaced meanwhile stays alive until the caller lets go.
std::shared_ptr<PlayerEnvironment> PlayerEnvironment::current() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gInstalled) {
        gInstalled = std::make_shared<PlayerEnvironment>();
    }
    return gInstalled;
}

void PlayerEnvironment::install(std::shared_ptr<PlayerEnvironment> environment) {
    std::lock_guard<std::mutex> lock(gMutex);
    gInstalled = std::move(environment);
}

}  // namespace media
