#include "kit/BlockedButtonStandIn.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "KitTestSupport.h"
#include "kit/MyCustomPanel.h"

namespace kit {
namespace {

// A click on the stand-in as the window system delivers it; a click a box blocks is dropped.
void clickStandIn(BlockedButtonStandIn& follower) {
    QWidget* standIn = follower.standIn();
    ASSERT_NE(standIn, nullptr);
    QTest::mouseClick(standIn, Qt::LeftButton, {}, standIn->rect().center());
}

TEST(BlockedButtonStandIn, TheButtonTakesClicksThroughNestedBoxesAndNoStandInStaysAfter) {
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto* button = new QPushButton("x", &window);
    button->setGeometry(350, 10, 40, 20);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, &window, [&] { ++clicks; });
    auto* follower = new BlockedButtonStandIn(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect buttonOnScreen(button->mapToGlobal(QPoint(0, 0)), button->size());

    MyCustomPanel outer(nullptr);
    outer.setGeometry(150, 150, 200, 100);
    MyCustomPanel inner(nullptr);
    inner.setGeometry(170, 170, 100, 50);
    const auto shownOverTheButton = [&] {
        QWidget* standIn = follower->standIn();
        return standIn != nullptr && standIn->geometry() == buttonOnScreen;
    };
    // Starting at -1 tells a step that did not run from one that ran and counted no click.
    int clicksInOuter = -1;
    int clicksInInner = -1;
    int clicksAfterInner = -1;
    // runModal blocks, so the steps are queued beforehand and run from the panel's own event loop.
    QTimer::singleShot(0, &outer, [&] {
        EXPECT_TRUE(kittest::waitUntil(shownOverTheButton));
        clickStandIn(*follower);
        clicksInOuter = clicks;
        QTimer::singleShot(0, &inner, [&] {
            EXPECT_TRUE(kittest::waitUntil(shownOverTheButton));
            clickStandIn(*follower);
            clicksInInner = clicks;
            inner.stopModalWithCode(0);
        });
        inner.runModal();
        clickStandIn(*follower);
        clicksAfterInner = clicks;
        outer.stopModalWithCode(0);
    });
    outer.runModal();

    EXPECT_EQ(clicksInOuter, 1);
    EXPECT_EQ(clicksInInner, 2);
    EXPECT_EQ(clicksAfterInner, 3);
    EXPECT_TRUE(kittest::waitUntil([&] { return follower->standIn() == nullptr; }))
        << "a stand-in stayed over the unblocked window";
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(clicks, 4) << "the button itself takes clicks again";
}

}  // namespace
}  // namespace kit
