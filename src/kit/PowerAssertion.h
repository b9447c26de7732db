#pragma once
// The assertion against display sleep, taken through the desktop's screen-saver service on the
// session bus (Inhibit/UnInhibit). A missing bus or service is reported with one log line and
// answered with false, never fatal; calls give up after a short time-out.
// Callable from any thread; assertionID is written by one caller at a time.

#include <atomic>
#include <cstdint>

namespace kit {

// The identifier of the last assertion: 0 before the first one, all ones after a failed one.
extern std::atomic<uint32_t> assertionID;

// Takes the assertion "Disable standby for Vizeza Ziva"; true on success.
bool setStandByDisable();
// Releases the assertion held in assertionID when that is not 0; false only when the release
// fails. assertionID is left as it was.
bool setStandByEnable();

}  // namespace kit
