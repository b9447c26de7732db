/*
 * Places a balloon list under a toolbar button by turning the button's top-down page frame into a
 * y-up screen point, using the page's screen or else the primary one.
 */
#include "camerapages/PagePanels.h"

#include <QGuiApplication>
#include <QScreen>

#include "kit/ScreenGeometry.h"

namespace camerapages {

void showBalloonUnder(kit::BalloonWindow& balloon, int mode, const QWidget* page,
                      const QRectF& button, double lowerBy,
                      const std::vector<kit::BalloonButtonData>& list) {
    const QScreen* screen =
        page->screen() != nullptr ? page->screen() : QGuiApplication::primaryScreen();
    const QRect screenQt = screen != nullptr ? screen->geometry() : kit::primaryScreenQt();
    const QRect visibleQt = screen != nullptr ? screen->availableGeometry() : screenQt;
    const QRectF frame =
        kit::yUpFromQtRect(QRect(page->mapToGlobal(QPoint(0, 0)), page->size()), screenQt);
    // The y distance runs up from the page's bottom: bottom 100, height 600, button y 10 and
    // height 30 give 660, and `lowerBy` 5 gives 655.
    const QPointF anchor(frame.x() + button.x() + button.width() / 2.0,
                         frame.y() + frame.height() - button.y() - button.height() - lowerBy);
    balloon.setListPosScreenList(mode, anchor, kit::yUpFromQtRect(visibleQt, screenQt), list,
                                 screenQt);
    balloon.setIsVisible(true);
}

}  // namespace camerapages
