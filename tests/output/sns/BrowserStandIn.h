#pragma once
// Plays the user's browser for sign-in tests: installed as the desktop's handler for http
// addresses, it fetches the page it is asked to open and follows one redirect, as a browser
// would, so the answer reaches the program's loopback listener.

#include <QObject>
#include <QUrl>

#include <atomic>
#include <string>
#include <vector>

class BrowserStandIn : public QObject {
    Q_OBJECT

public:
    BrowserStandIn();
    ~BrowserStandIn() override;

    std::atomic<int> opened{0};
    std::string lastURL;
    // Connections opened to the redirect's address and left idle before it is followed, as a
    // browser's spare connections; closed with the stand-in.
    int idleConnectionsFirst = 0;

public slots:
    void openUrl(const QUrl& url);

private:
    std::vector<int> idle_;
};
