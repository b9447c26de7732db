/*
 * Exercises one COGL on a live GL context: which expander each mode number builds, when a mode
 * change replaces the current view, and what state a new view inherits. The fixture makes the
 * context, scopes it, then initialises the renderer, and takes these down in reverse. Within a
 * test the calls build on each other, so each expectation depends on the modes and flags set
 * before it.
 */
#include "renderer/COGL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/GlContext.h"

namespace renderer {
namespace {

class COGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = platform::GlContext::create();
        ASSERT_NE(context_, nullptr);
        scope_ = std::make_unique<platform::GlContext::Scope>(*context_);
        cogl_ = std::make_unique<COGL>();
        ASSERT_TRUE(cogl_->Initialize(context_.get(), 3));
    }
    void TearDown() override {
        // The renderer goes while the scope still holds the context; the context itself is
        // destroyed last, with the fixture.
        cogl_.reset();
        scope_.reset();
    }

    std::unique_ptr<platform::GlContext> context_;
    std::unique_ptr<platform::GlContext::Scope> scope_;
    std::unique_ptr<COGL> cogl_;
};

TEST_F(COGLTest, FactoryBuildsTheViewOfEachMode) {
    // The range includes numbers with no branch below, such as -1, 0, 6, 17 and 30, which must
    // give NoExpander.
    for (int mode = -1; mode <= 30; ++mode) {
        SCOPED_TRACE(mode);
        const char* expected = "NoExpander";
        if (mode == 1) {
            expected = "InDomeExpander";
        } else if (mode == 4) {
            expected = "QuadExpander";
        } else if (mode == 7) {
            expected = "DomeExpander";
        } else if (mode == 12) {
            expected = "EqExpander";
        } else if (mode == 13) {
            expected = "Eq2Expander";
        } else if (mode == 14 || mode == 15) {
            expected = "YTPreviewExpander";
        } else if (mode == 2) {
            expected = "PanelExpander";
        } else if (mode == 8) {
            expected = "RingExpander";
        } else if (mode == 9) {
            expected = "ThrowOutExpander";
        } else if (mode == 3 || mode == 10) {
            expected = "PanoramaExpander";
        } else if (mode == 5) {
            expected = "AdjustExpander";
        } else if (mode == 11) {
            expected = "FrontExpander";
        } else if (mode == 16) {
            expected = "VRGlobalExpander";
        } else if (mode == 21) {
            expected = "VRPreviewExpander";
        } else if (mode >= 26 && mode <= 29) {
            expected = "VR3DExpander";
        }
        EXPECT_STREQ(cogl_->build(mode)->tag(), expected);
    }
}

TEST_F(COGLTest, ModeChangesBuildNewObjectsAndCarryTheUpsideDownFlag) {
    EXPECT_EQ(cogl_->GetExpMode(), 11);
    BaseExpander* first = cogl_->current();
    ASSERT_TRUE(cogl_->SetExpMode(11, false));
    EXPECT_EQ(cogl_->current(), first) << "same mode, no force: the view stays";
    ASSERT_TRUE(cogl_->SetExpMode(14, false));
    BaseExpander* fourteen = cogl_->current();
    // Modes 14 and 15 share the YTPreviewExpander tag, yet switching between them must still
    // replace the object.
    ASSERT_TRUE(cogl_->SetExpMode(15, false));
    EXPECT_NE(cogl_->current(), fourteen);
    EXPECT_EQ(cogl_->GetExpMode(), 15);

    // Mode 30 has no view of its own: the reported mode stays 15 while the request is remembered,
    // so repeating 30 keeps the view.
    ASSERT_TRUE(cogl_->SetExpMode(30, false));
    EXPECT_EQ(cogl_->GetExpMode(), 15);
    EXPECT_EQ(cogl_->requestedMode(), 30);
    BaseExpander* passThrough = cogl_->current();
    ASSERT_TRUE(cogl_->SetExpMode(30, false));
    EXPECT_EQ(cogl_->current(), passThrough);

    EXPECT_TRUE(cogl_->SetViewMode(2));
    EXPECT_TRUE(cogl_->current()->roundInversed());
    ASSERT_TRUE(cogl_->SetExpMode(0, false));
    EXPECT_TRUE(cogl_->current()->roundInversed()) << "new views start upside down";
    // SetReverse turns only the current view; the flag kept from SetViewMode(2) is untouched, as
    // mode 6 shows below.
    EXPECT_TRUE(cogl_->SetReverse(true));
    EXPECT_FALSE(cogl_->current()->roundInversed());
    ASSERT_TRUE(cogl_->SetExpMode(6, false));
    EXPECT_TRUE(cogl_->current()->roundInversed()) << "the kept flag comes back";
    // 129 is 128 + 1, so bit 1 is clear and the flag drops although the call returns false.
    EXPECT_FALSE(cogl_->SetViewMode(129));
    EXPECT_FALSE(cogl_->current()->roundInversed()) << "bit 1 applies even when refused";
}

TEST_F(COGLTest, NewViewsLearnTheDrawableSize) {
    // The size is set before the forced rebuild, so the new view has to receive it without another
    // SetViewSize.
    ASSERT_TRUE(cogl_->SetViewSize(320, 200));
    ASSERT_TRUE(cogl_->SetExpMode(0, true));
    int w = 0;
    int h = 0;
    cogl_->store().GetViewInfo(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_NE(cogl_->current()->textureCoordinates(), nullptr);
}

}  // namespace
}  // namespace renderer
