/*
 * Builds the balloon menu once and refills it for each list. The constructor makes twelve button
 * and title pairs, hidden, in a transparent panel; setListPosScreenList picks a layout, places the
 * panel and fills as many pairs as the choice allows. A press travels from the button's clicked
 * signal through onButton to the delegate as the item's tag. The full-screen flag is shared by
 * msgFull, which flips it, and close, which reads it.
 */
#include "kit/BalloonWindow.h"

#include "kit/MenuPanel.h"
#include "kit/MenuPlacement.h"
#include "kit/MyFont.h"
#include "kit/ScreenGeometry.h"
#include "kit/WindowShape.h"
#include "platform/Log.h"

namespace kit {

namespace {

constexpr double kTitleFontSize = 9.0;

}  // namespace

BalloonWindow::BalloonWindow(QWidget* owner) {
    panel_ = new MyCustomPanelWithTitle(owner, Qt::Tool | Qt::FramelessWindowHint);
    panel_->setObjectName("BalloonWindow");
    view_bg = new MyCustomView(panel_);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i] = new MyButton(view_bg);
        titles_[i] = new MyTextView(view_bg);
    }

    view_bg->hide();
    panel_->setWindowOpacity(0.0);
    hideMenuOnDeactivation(panel_);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        MyButton* b = buttons_[i];
        b->hide();
        b->setBalloonMode(true);
        // Connected once per button for the window's life; the item behind a button changes with
        // the list, so the tag is looked up at press time instead of being captured here.
        connect(b, &QAbstractButton::clicked, this, [this, b] { onButton(b); });
        titles_[i]->hide();
    }
}

BalloonWindow::~BalloonWindow() = default;

void BalloonWindow::setListPosScreenList(int mode, const QPointF& anchor, const QRectF& screen,
                                         const std::vector<BalloonButtonData>& list) {
    setListPosScreenList(mode, anchor, screen, list, primaryScreenQt());
}

void BalloonWindow::setListPosScreenList(int mode, const QPointF& anchor, const QRectF& screen,
                                         const std::vector<BalloonButtonData>& list,
                                         const QRect& referenceScreenQt) {
    modeBalloon = mode;
    // All twelve pairs are hidden first because the new list may be shorter: after nine items, a
    // list of four would otherwise leave five old buttons showing.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->hide();
        titles_[i]->hide();
    }
    const BalloonChoice choice = chooseBalloonLayout(static_cast<int>(list.size()), mode);
    bgType = choice.layout;
    const BalloonLayout& layout = kBalloonLayouts[bgType];
    const QRectF frame = balloonFrame(anchor, layout.size(), layout.anchorOffset, screen);

    _isVisible = true;
    // Undoes the zero opacity set by the constructor, without which the panel would be shown but
    // stay invisible.
    panel_->setWindowOpacity(1.0);
    // The frame is computed with y upward, so it is flipped against the reference screen before Qt
    // gets it.
    panel_->setGeometry(qtRectFromYUp(frame, referenceScreenQt));
    panel_->show();

    view_bg->setFrame(QRectF(QPointF(0, 0), layout.size()));
    view_bg->loadImage(layout.bgImage);
    view_bg->show();

    for (int i = 0; i < choice.shown; ++i) {
        const BalloonButtonData& item = list[static_cast<size_t>(i)];
        MyButton* b = buttons_[static_cast<size_t>(i)];
        b->setFrame(layout.buttonRect(i));
        b->loadImage(item.imageName());
        b->show();
        b->setEnabled(true);
        b->setProperty("tag", QVariant::fromValue<qlonglong>(item.tag()));
        if (i == 0) {
            b->setDoubleClickActionTarget([this](MyButton*) { onButtonDoubleClick(); }, this);
        }
        MyTextView* t = titles_[static_cast<size_t>(i)];
        t->setFrame(layout.titleRect(i));
        t->setMyTextViewFontFontsizeColor(item.imageTitle(), MyFont::sharedMyFont().getFontMedium(),
                                          kTitleFontSize, Qt::black);
        t->show();
    }
    view_bg->update();
    // The bubble's outline, arrow and rounded corners included, is the window's.
    WindowShape::fitToDrawing(panel_);
}

void BalloonWindow::close() {
    closeMenuPanel(panel_, view_bg, fullscreen.isOn());
    _isVisible = false;
}

// Passes true whatever the full-screen flag says, and unlike close leaves _isVisible as it was.
void BalloonWindow::hiddenBalloon() {
    closeMenuPanel(panel_, view_bg, true);
}

void BalloonWindow::msgFull() {
    fullscreen.toggle();
}

void BalloonWindow::onButton(MyButton* sender) {
    // The tag was stored as a property when the list was filled. Without a delegate the press is
    // dropped.
    if (BalloonWindowDelegate* d = delegate_.get()) {
        d->clickedButtonInBalloon(sender->property("tag").toLongLong());
    }
}

void BalloonWindow::onButtonDoubleClick() {
    platform::Log::format("%s", kDoubleClickLine);
}

}  // namespace kit
