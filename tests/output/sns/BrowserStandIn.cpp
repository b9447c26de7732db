/*
 * Stands in for the desktop browser during sign-in: while an instance exists, opening an http
 * address lands in openUrl(), which fetches the page, waits for the answer and follows a single
 * 302 to its location. The constructor and destructor install and remove the handler, so it lasts
 * as long as the object.
 */
#include "BrowserStandIn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDesktopServices>

#include "output/sns/SNSHttp.h"

BrowserStandIn::BrowserStandIn() {
    QDesktopServices::setUrlHandler("http", this, "openUrl");
}

BrowserStandIn::~BrowserStandIn() {
    QDesktopServices::unsetUrlHandler("http");
    for (int fd : idle_) {
        ::close(fd);
    }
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
        const QUrl redirect(QString::fromStdString(back.url));
        // These connect to the redirect's port first and send nothing, so the listener meets
        // silent connections before the one carrying the answer.
        for (int i = 0; i < idleConnectionsFirst; ++i) {
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<uint16_t>(redirect.port()));
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
                idle_.push_back(fd);
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
        (void)SNSHttp::perform(back, never);
    }
}
