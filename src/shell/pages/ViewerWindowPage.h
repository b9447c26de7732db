#pragma once
// The single-file viewer page, ViewerWindow, in its role for the shell. The page is its own
// view; the content area owns it once registered. Main thread only.

#include <QPointer>

#include "shell/PageFactory.h"
#include "shell/ViewerPage.h"
#include "viewer/ViewerWindow.h"

namespace shell {

class ViewerWindowPage : public ViewerPage {
public:
    explicit ViewerWindowPage(const PageContext& context);

    QString getID() override;
    QWidget* view() override;
    void changeLayout(bool playerOnly) override;
    void setFullscreen(bool full) override;
    void moveWindow() override;
    void mouseDownInOtherRect() override;
    void setPlayer(media::MyAVPlayer* player) override;
    void notifyOpenFile() override;

private:
    QPointer<viewer::ViewerWindow> page_;
};

}  // namespace shell
