#pragma once
// Plays the user's browser for sign-in tests: installed as the desktop's handler for http
// addresses, it fetches the page it is asked to open and follows one redirect, as a browser
// would, so the answer reaches the program's loopback listener.

#include <QObject>
#include <QUrl>

#include <atomic>
#include <string>

class BrowserStandIn : public QObject {
    Q_OBJECT

public:
    BrowserStandIn();
    ~BrowserStandIn() override;

    std::atomic<int> opened{0};
    std::string lastURL;

public slots:
    void openUrl(const QUrl& url);
};
