#pragma once
// The about box: product picture, version, company and rights lines, a link to the web site
// (a setting), a link that opens the licence text, and a close button. Every button ends the
// modal run with 1. Web pages and the licence open with the desktop's default handler; without
// one for text files the licence is shown in a window of the program.
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUrl>

#include <functional>
#include <memory>

#include "kit/MyButton.h"
#include "kit/MyCtrlBtnU.h"
#include "kit/MyCustomPanel.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MyTextView.h"

namespace kit {

extern const MyLayoutItem tableDataAbout[2];

class DialogAbout : public QObject {
    Q_OBJECT

public:
    static constexpr int kTableRows = 2;
    static constexpr const char* kVersion = "1.8.0.0";
    // The user default holding the web-site address, and its default.
    static constexpr const char* kWebSiteKey = "ABOUT_WEB_SITE";
    static constexpr const char* kDefaultWebSite = "https://zelmar.example";

    explicit DialogAbout(QWidget* owner);
    ~DialogAbout() override;

    void awakeFromNib();
    // Centres the box on a rectangle in global coordinates.
    void moveDlg(const QRectF& rect);
    int runModal();
    void onBtnLink();
    void onBtnLicense();
    void onBtnClose();

    static QString webSiteAddress();
    // Tests watch what would be opened; an empty function restores the desktop's handler.
    using UrlOpener = std::function<bool(const QUrl&)>;
    static void setUrlOpenerForTesting(UrlOpener opener);

    MyCustomPanel* panel() const { return panel_; }
    // The in-program notices, while they are shown.
    QWidget* notices() const { return notices_; }

    std::unique_ptr<MyLayout> layout;
    QPointer<MyCustomView> view_bg;
    QPointer<MyTextView> text_title;
    QPointer<MyTextView> text_version;
    QPointer<MyTextView> text_coryright1;
    QPointer<MyTextView> text_coryright2;
    QPointer<MyTextView> text_information;
    QPointer<MyCustomView> view_appname;
    QPointer<MyCtrlBtnU> btn_link;
    QPointer<MyCtrlBtnU> btn_license;
    QPointer<MyButton> btnClose;

private:
    static bool openUrl(const QUrl& url);
    QPointer<MyCustomPanel> panel_;
    QRectF ownerFrame_;  // global coordinates, from moveDlg
    QPointer<QWidget> notices_;
};

}  // namespace kit
