/*
 * Checks how the screen registers pages under identifiers and brings them to the front, with probe
 * pages in place of real ones. Registering a page loads its view, which reports a bit to the
 * installed delegate; focusing an identifier then puts the matching pages among the screen's
 * children and takes the others out. The tests read the result back from that child list, so
 * parentage tells what is shown.
 */
#include "shell/MyMainScreen.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/AppDelegateSeam.h"
#include "kit/MyViewController.h"

namespace shell {
namespace {

// A page that counts how often its view is loaded and reports its bit on each load.
class ProbePage : public kit::MyViewController, public kit::ShellPane {
public:
    ProbePage(QString id, int bit) : kit::MyViewController(nullptr), id_(std::move(id)), bit_(bit) {
        resize(320, 200);
    }
    QString getID() override { return id_; }
    // The flag lets the first call alone count and report; later calls just hand back the page,
    // which is its own view.
    QWidget* view() override {
        if (!loaded_) {
            loaded_ = true;
            ++loads;
            kit::AppDelegateSeam::reportSubviewDidLoad(bit_);
        }
        return this;
    }
    int loads = 0;

private:
    QString id_;
    int bit_;
    bool loaded_ = false;
};

class RecordingDelegate : public kit::AppDelegateSeam {
public:
    void subviewDidLoad(int bit) override { reports.push_back(bit); }
    std::vector<int> reports;
};

class MyMainScreenTest : public ::testing::Test {
protected:
    // Pages are owned by the content area once registered (their views are the pages).
    ProbePage* add(const char* id, int bit) {
        auto* page = new ProbePage(id, bit);
        screen.setViewItemViewOwner(id, page, &owner);
        return page;
    }
    // The pages the area shows, bottom first.
    std::vector<QWidget*> shown() const {
        std::vector<QWidget*> views;
        // Qt keeps child widgets in stacking order, last on top, so walking the children gives the
        // pages from bottom to top. Children without the ShellPane interface are no pages and are
        // skipped.
        for (QObject* child : screen.children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget != nullptr && dynamic_cast<kit::ShellPane*>(widget) != nullptr) {
                views.push_back(widget);
            }
        }
        return views;
    }

    // Declared before its installation and the screen, so it is destroyed after both of them.
    RecordingDelegate delegate;
    kit::AppDelegateSeam::Installation installed{&delegate};
    QObject owner;
    MyMainScreen screen{nullptr};
};

TEST_F(MyMainScreenTest, RegistrationLoadsEachPageOnceAndReportsItsBit) {
    ProbePage* browser = add("MultiWindow", kit::kSubviewLoadedBrowser);
    ProbePage* viewer = add("ViewerWindow", kit::kSubviewLoadedViewer);
    ProbePage* camera = add("WiFiWindow", kit::kSubviewLoadedCamera);
    // No focus has been set yet, so these reports come from registration alone, in the order of
    // registration.
    EXPECT_EQ(delegate.reports, (std::vector<int>{2, 4, 8}));
    EXPECT_TRUE(shown().empty()) << "registration shows no page";
    for (const char* id : {"ViewerWindow", "MultiWindow", "ViewerWindow", "WiFiWindow"}) {
        EXPECT_TRUE(screen.setViewFocus(id));
    }
    EXPECT_EQ(browser->loads, 1);
    EXPECT_EQ(viewer->loads, 1);
    EXPECT_EQ(camera->loads, 1);
    EXPECT_EQ(delegate.reports.size(), 3u);
    ASSERT_EQ(screen.viewItems().size(), 3u);
    EXPECT_EQ(screen.viewItems()[1]->strID(), "ViewerWindow");
    EXPECT_EQ(screen.viewItems()[1]->view(), viewer);
    EXPECT_EQ(screen.viewItems()[1]->delegate(), &owner);
}

TEST_F(MyMainScreenTest, FocusShowsOnlyThePageOfTheIdentifier) {
    ProbePage* browser = add("MultiWindow", 2);
    ProbePage* stitch = add("StitchWindow", 2);
    ProbePage* firstCamera = add("WiFiWindow", 8);
    ProbePage* secondCamera = add("WiFiWindow", 8);
    const struct {
        const char* id;
        bool matched;
        QWidget* current;
        std::vector<QWidget*> shown;
    } kCases[] = {
        {"MultiWindow", true, browser, {browser}},
        {"MultiWindow", true, browser, {browser}},  // the page in front stays in front
        {"StitchWindow", true, stitch, {stitch}},
        {"NoSuchWindow", false, nullptr, {}},  // an unknown identifier empties the area
        {"StitchWindow", true, stitch, {stitch}},
        // Both entries of a duplicate identifier come forward; the last registered is current
        // and on top.
        {"WiFiWindow", true, secondCamera, {firstCamera, secondCamera}},
    };
    // The cases share one screen and run in order: each starts from the pages the previous one
    // left, which is how the unknown identifier gets a page to clear away.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(screen.setViewFocus(c.id), c.matched);
        EXPECT_EQ(screen.currentView(), c.current);
        EXPECT_EQ(shown(), c.shown);
        for (QWidget* view : shown()) {
            // shown() looks only at parentage, so visibility needs its own check.
            EXPECT_FALSE(view->isHidden());
            EXPECT_EQ(view->pos(), QPoint(0, 0)) << "at the frame the view already has";
        }
    }
}

TEST_F(MyMainScreenTest, APageOutOfTheAreaKeepsAParent) {
    ProbePage* browser = add("MultiWindow", 2);
    add("StitchWindow", 2);
    screen.setViewFocus("MultiWindow");
    screen.setViewFocus("StitchWindow");
    // A widget with no parent is a top-level window in Qt, so a page taken out must be held by
    // some widget other than the screen.
    ASSERT_NE(browser->parentWidget(), nullptr);
    EXPECT_NE(browser->parentWidget(), &screen);
    EXPECT_FALSE(browser->isWindow()) << "a page out of the area never becomes a window";
}

}  // namespace
}  // namespace shell
