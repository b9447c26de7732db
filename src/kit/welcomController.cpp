/*
 * Puts a picture and a version line on a panel, filling in both the first time it is shown. The
 * constructor sizes the view and panel from row 0 of the layout table, showWindow loads the
 * content once, and setupDlg then holds its caller in a nested event loop until a timer ends it.
 * close only hides the panel, so it can be shown again; the destructor schedules its deletion.
 */
#include "kit/welcomController.h"

#include <QEventLoop>
#include <QTimer>

#include "kit/KitStrings.h"
#include "kit/MyFont.h"

namespace kit {

const MyLayoutItem tableDataWelcome[1] = {
    {"PT_CMN_Splash.png", 0, 0, 602, 322, 0, 0, 0, 0},
};

namespace {

constexpr QRect kVersionFrame(24, 288, 360, 20);

}  // namespace

welcomController::welcomController(QWidget* owner)
    : _layout(MyLayout::createCount(tableDataWelcome, kTableRows)) {
    panel_ = new MyCustomPanel(owner);
    panel_->setObjectName("welcomedlg");
    view_bg = new MyCustomView(panel_);
    view_bg->awakeFromNib();
    text_version = new QLabel(view_bg);
    const QRectF frame = _layout->getFrameRect(0);
    view_bg->setFrame(QRectF(QPointF(0, 0), frame.size()));
    panel_->resize(view_bg->size());
}

welcomController::~welcomController() {
    // The QPointer reads null once the panel has been deleted elsewhere, which prevents a second
    // deletion here.
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
    }
}

void welcomController::showWindow() {
    if (!loaded_) {
        loaded_ = true;
        windowDidLoad();
    }
    panel_->show();
}

void welcomController::windowDidLoad() {
    text_version->setText(
        QString("%1 %2").arg(KitStrings::localized("STR_About_Version"), kVersion));
    text_version->setFont(MyFont::fontForName(MyFont::sharedMyFont().getFontRegular(), 12));
    QPalette palette = text_version->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    text_version->setPalette(palette);
    text_version->setGeometry(kVersionFrame);
    text_version->show();
    view_bg->loadImage(_layout->getImageNeme(0));
}

void welcomController::setupDlg(std::chrono::milliseconds hold) {
    panel_->makeKeyAndOrderFront();
    panel_->repaint();
    view_bg->update();
    QEventLoop loop;
    // The timer starts before exec, because exec returns only after quit; other events, including
    // calls to close, can run meanwhile.
    QTimer::singleShot(static_cast<int>(hold.count()), &loop, &QEventLoop::quit);
    loop.exec();
}

void welcomController::close() {
    if (panel_) {
        panel_->hide();
    }
}

}  // namespace kit
