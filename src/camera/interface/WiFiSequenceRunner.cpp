/*
 * Plays a list of camera commands one at a time through the facade's public operations. add fills
 * the list and start posts the first runNext to the queue. Each runNext sends off one command, and
 * the next runNext comes when an operation has done its work, as the live view's start and stop
 * do. The pause a command asks for is kept in pendingWait_ and served at the beginning of the
 * following runNext.
 */
#include "camera/interface/WiFiSequenceRunner.h"

#include <chrono>
#include <optional>
#include <thread>

#include "camera/interface/WiFiInterface.h"
#include "camera/interface/WiFiLinkContext.h"

void WiFiSequenceRunner::add(int64_t commandID, int64_t param1, int64_t param2, double suffixWait) {
    std::lock_guard<std::mutex> lock(seqMutex_);
    sequenceCmd_.emplace_back(commandID, param1, param2, suffixWait);
}

void WiFiSequenceRunner::start() {
    context_.async([this] { runNext(); });
}

void WiFiSequenceRunner::clear() {
    std::lock_guard<std::mutex> lock(seqMutex_);
    // Drops only what is still listed; a command already handed to the facade goes on.
    sequenceCmd_.clear();
}

void WiFiSequenceRunner::runNext() {
    {
        std::lock_guard<std::mutex> lock(seqMutex_);
        if (sequenceCmd_.empty()) {
            // With nothing left, the last command's pause is forgotten rather than served, so a
            // sequence added later starts without delay.
            pendingWait_ = 0;
            return;
        }
    }
    // In seconds, both bounds excluded; other values mean no pause. A first command with a wait of
    // 2.0 thus delays the second by two seconds. The sleep is outside the lock, so add and clear
    // can work meanwhile.
    if (pendingWait_ > 0 && pendingWait_ < 3600) {
        std::this_thread::sleep_for(std::chrono::duration<double>(pendingWait_));
    }
    std::optional<WifiSeqCmd> cmd;
    {
        std::lock_guard<std::mutex> lock(seqMutex_);
        // Checked again because clear may have emptied the list during the sleep.
        if (sequenceCmd_.empty()) {
            pendingWait_ = 0;
            return;
        }
        cmd = sequenceCmd_.front();
        sequenceCmd_.pop_front();
    }
    WiFiInterface& wifi = context_.owner();
    switch (cmd->commandID()) {
        case WifiSeqCmdStartLiveview:
            wifi.WiFiStartLiveview();
            break;
        case WifiSeqCmdStopLiveview:
            wifi.WiFiStopLiveview();
            break;
        case WifiSeqCmdSetCameraMode:
            wifi.WiFiSetCameraMode(cmd->param1());
            break;
        case WifiSeqCmdSetCameraParam:
            // The one command that uses both parameters: the first is narrowed to 32 bits, the
            // second passed as an unsigned 64-bit value.
            wifi.WiFiSetCameraParamValule(static_cast<int32_t>(cmd->param1()),
                                          static_cast<uint64_t>(cmd->param2()));
            break;
        case WifiSeqCmdStillCapture:
            wifi.WiFiStillCapture();
            break;
        case WifiSeqCmdStartRec:
            wifi.WiFiStartRec();
            break;
        case WifiSeqCmdStopRec:
            wifi.WiFiStopRec();
            break;
        case WifiSeqCmdGetFiles:
            wifi.WiFiGetFiles();
            break;
        default:
            break;
    }
    // Kept for the next runNext; an unknown command ID sends nothing but still leaves its pause
    // here.
    pendingWait_ = cmd->suffixWait();
}
