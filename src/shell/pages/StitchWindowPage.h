#pragma once
// The stitching page, StitchWindow, in its role for the shell. The page is its own view; the
// content area owns it once registered. Main thread only.

#include <QPointer>

#include "shell/PageFactory.h"
#include "shell/StitchPage.h"
#include "workspace/StitchWindow.h"

namespace shell {

class StitchWindowPage : public StitchPage {
public:
    explicit StitchWindowPage(const PageContext& context);

    QString getID() override;
    QWidget* view() override;
    void changeLayout(bool playerOnly) override;
    void setFullscreen(bool full) override;
    void moveWindow() override;
    void setPlayer(media::MyAVPlayer* player) override;
    bool onBtnExit() override;

private:
    QPointer<workspace::StitchWindow> page_;
};

}  // namespace shell
