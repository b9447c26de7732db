#pragma once
// The browser page, MultiWindow, in its role for the shell. The page is its own view; the
// content area owns it once registered. Main thread only.

#include <QPointer>

#include "browser/MultiWindow.h"
#include "shell/BrowserPage.h"
#include "shell/PageFactory.h"

namespace shell {

class MultiWindowPage : public BrowserPage {
public:
    explicit MultiWindowPage(const PageContext& context);

    QString getID() override;
    QWidget* view() override;
    void changeLayout(bool playerOnly) override;
    void setWifiInterface(const std::shared_ptr<WiFiInterface>& wifi) override;
    void reroadFileListFromWifi() override;
    void selectNextFile(const platform::Notification& note) override;
    void selectPrevFile(const platform::Notification& note) override;
    void deleteCurrentFile(const platform::Notification& note) override;

private:
    QPointer<MultiWindow> page_;
};

}  // namespace shell
