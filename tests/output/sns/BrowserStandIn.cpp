#include "BrowserStandIn.h"

#include <QDesktopServices>

#include "output/sns/SNSHttp.h"

BrowserStandIn::BrowserStandIn() {
    QDesktopServices::setUrlHandler("http", this, "openUrl");
}

BrowserStandIn::~BrowserStandIn() {
    QDesktopServices::unsetUrlHandler("http");
}

void BrowserStandIn::openUrl(const QUrl& url) {
    ++opened;
    lastURL = url.toString(QUrl::FullyEncoded).toStdString();
    std::atomic<bool> never{false};
    SNSHttpRequest page;
    page.url = lastURL;
    page.idleTimeout = std::chrono::seconds(10);
    const SNSHttpResponse r = SNSHttp::perform(page, never);
    if (r.status == 302) {
        SNSHttpRequest back;
        back.url = r.header("location").value_or("");
        (void)SNSHttp::perform(back, never);
    }
}
