#pragma once
// What the application delegate asks of the browser page ("MultiWindow"). Main thread only.

#include <memory>

#include "platform/NotificationCenter.h"
#include "shell/ModePage.h"

class WiFiInterface;

namespace shell {

class BrowserPage : public ModePage {
public:
    virtual void setWifiInterface(const std::shared_ptr<WiFiInterface>& wifi) { (void)wifi; }
    // Reloads the camera's list when the browser shows the camera and no list is loading.
    virtual void reroadFileListFromWifi() {}
    // The viewers' requests, handed on whole.
    virtual void selectNextFile(const platform::Notification& note) { (void)note; }
    virtual void selectPrevFile(const platform::Notification& note) { (void)note; }
    virtual void deleteCurrentFile(const platform::Notification& note) { (void)note; }
};

}  // namespace shell
