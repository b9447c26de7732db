// The viewer's step sequences: one per window, a wait holding back only its own window's steps
// and clicks, a widget that follows a window from outside it, the loose sequence of widgets
// outside every window, and steps dropped with their window or their widget.

#include "viewer/ViewerSteps.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ViewerTestSupport.h"

namespace viewer {
namespace {

constexpr std::chrono::milliseconds kWait{50};

// A widget with a sequence of its own, as a viewer window has.
struct Window {
    QWidget widget;
    ViewerSteps steps{&widget};
};

class ViewerStepsTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(viewertest::settle()); }

    std::unique_ptr<Window> a = std::make_unique<Window>();
    std::unique_ptr<Window> b = std::make_unique<Window>();
};

TEST_F(ViewerStepsTest, AWaitHoldsBackOnlyItsOwnWindow) {
    QWidget* inA = new QWidget(new QWidget(&a->widget));
    QWidget* inB = new QWidget(&b->widget);
    std::vector<std::string> ran;
    ViewerSteps::of(inA).wait(kWait);
    ViewerSteps::of(inA).then([&] { ran.push_back("a"); });
    ViewerSteps::of(inB).then([&] { ran.push_back("b"); });
    ViewerSteps::of(&a->widget).then([&] { ran.push_back("a2"); });
    EXPECT_EQ(ran, std::vector<std::string>{"b"});
    EXPECT_FALSE(ViewerSteps::shared().idle());
    ASSERT_TRUE(viewertest::settle());
    EXPECT_EQ(ran, (std::vector<std::string>{"b", "a", "a2"}));
}

TEST_F(ViewerStepsTest, WidgetsOutsideEveryWindowShareTheLooseSequence) {
    QWidget x;
    QObject y;
    platform::MainQueueSteps& loose = ViewerSteps::of(nullptr);
    EXPECT_EQ(&ViewerSteps::of(&x), &loose);
    EXPECT_EQ(&ViewerSteps::of(&y), &loose);
    EXPECT_NE(&ViewerSteps::of(&a->widget), &loose);
    EXPECT_NE(&ViewerSteps::of(&a->widget), &ViewerSteps::of(&b->widget));
    loose.wait(kWait);
    EXPECT_FALSE(ViewerSteps::shared().idle());
    ASSERT_TRUE(viewertest::settle());
}

TEST_F(ViewerStepsTest, AFollowerUsesItsAnchorsWindowWhileTheAnchorLives) {
    QObject dialog;
    QWidget* view = new QWidget(&a->widget);
    ViewerSteps::follow(&dialog, view);
    EXPECT_EQ(&ViewerSteps::of(&dialog), &ViewerSteps::of(&a->widget));
    ViewerSteps::follow(&dialog, &b->widget);
    EXPECT_EQ(&ViewerSteps::of(&dialog), &ViewerSteps::of(&b->widget));
    ViewerSteps::follow(&dialog, view);
    delete view;
    EXPECT_EQ(&ViewerSteps::of(&dialog), &ViewerSteps::of(nullptr));

    // Two that follow each other end in the loose sequence.
    QObject other;
    ViewerSteps::follow(&dialog, &other);
    ViewerSteps::follow(&other, &dialog);
    EXPECT_EQ(&ViewerSteps::of(&dialog), &ViewerSteps::of(nullptr));
}

TEST_F(ViewerStepsTest, ClosingAWindowDropsWhatItsSequenceHolds) {
    bool ran = false;
    ViewerSteps::of(&a->widget).wait(kWait);
    ViewerSteps::of(&a->widget).then([&] { ran = true; });
    a.reset();
    EXPECT_TRUE(ViewerSteps::shared().idle());
    // The dropped wait would have ended before this one.
    ViewerSteps::of(nullptr).wait(2 * kWait);
    ASSERT_TRUE(viewertest::settle());
    EXPECT_FALSE(ran);
}

TEST_F(ViewerStepsTest, ClicksWaitBehindTheirWindowAndGoWithTheirOwner) {
    auto* owner = new QWidget(&a->widget);
    auto* button = new QPushButton(owner);
    int clicks = 0;
    ViewerSteps::connectClicks(button, owner, [&clicks](QWidget&) { ++clicks; });
    button->click();
    EXPECT_EQ(clicks, 1) << "nothing waits: the click runs at once";

    ViewerSteps::of(owner).wait(kWait);
    button->click();
    EXPECT_EQ(clicks, 1);
    ASSERT_TRUE(viewertest::settle());
    EXPECT_EQ(clicks, 2);

    ViewerSteps::of(owner).wait(kWait);
    button->click();
    delete owner;
    ASSERT_TRUE(viewertest::settle());
    EXPECT_EQ(clicks, 2) << "the owner went before its step";
}

}  // namespace
}  // namespace viewer
