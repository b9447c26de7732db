/*
 * Passes a sign-in URL to Qt in strict mode, so a malformed one is rejected rather than corrected.
 */
#include "output/sns/SNSDesktopBrowser.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "output/sns/SNSBrowser.h"

void SNSDesktopBrowser::install() {
    SNSBrowser::setOpener([](const std::string& url) {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    });
}
