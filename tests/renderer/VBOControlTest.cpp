/*
 * Checks on a real GL context how VBOControl stores vertex data per slot. One test follows a
 * slot's position buffer through a smaller and then a larger upload; the other tries slot numbers
 * out of range and a slot that has positions but no texture coordinates. The fixture makes the
 * context current before each test body, because buffer calls need one.
 */
#include "renderer/VBOControl.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/GlContext.h"

namespace renderer {
namespace {

class VBOControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = platform::GlContext::create();
        ASSERT_NE(context_, nullptr);
        ASSERT_TRUE(context_->makeCurrent());
    }
    // Runs after the test body, so the local VBOControl is destroyed while the context is still
    // current.
    void TearDown() override { platform::GlContext::clearCurrent(); }

    std::unique_ptr<platform::GlContext> context_;
};

TEST_F(VBOControlTest, FewerVerticesUpdateInPlaceAsManyOrMoreMakeANewBuffer) {
    VBOControl vbo;
    const float a[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const float b[6] = {2, 2, 2, 3, 3, 3};
    ASSERT_TRUE(vbo.setDataPoly(1, 4, a));
    const uint32_t first = vbo.positionBuffer(1);
    ASSERT_TRUE(vbo.setDataPoly(1, 2, b));
    EXPECT_EQ(vbo.positionBuffer(1), first) << "updated in place";
    glBindBuffer(GL_ARRAY_BUFFER, first);
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // Four vertices of three floats take 48 bytes; the second upload fills just the first 24.
    EXPECT_EQ(size, 48) << "the buffer keeps its larger storage";
    float head[6] = {};
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof head, head);
    EXPECT_EQ(head[3], 3.0f);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ASSERT_TRUE(vbo.setDataPoly(1, 4, a));
    EXPECT_NE(vbo.positionBuffer(1), 0u);
    // This would be true if the new buffer had been given the old one's name.
    EXPECT_FALSE(glIsBuffer(first)) << "a new buffer replaced the old one";
}

TEST_F(VBOControlTest, RefusesBadSlotsAndHalfFilledSlots) {
    VBOControl vbo;
    const float a[12] = {};
    EXPECT_FALSE(vbo.setDataPoly(9, 4, a));
    EXPECT_FALSE(vbo.setDataPoly(-1, 4, a));
    EXPECT_FALSE(vbo.setDataUv(9, 4, a));
    ASSERT_TRUE(vbo.setDataPoly(2, 4, a));
    EXPECT_FALSE(vbo.useData(2, 0, 1)) << "positions without texture coordinates";
    // Starts at 1 so that a query which writes nothing fails the check below.
    GLint enabled = 1;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0) << "nothing was bound";
    ASSERT_TRUE(vbo.setDataUv(2, 4, a));
    EXPECT_TRUE(vbo.useData(2, 0, 1));
    EXPECT_FALSE(vbo.useData(9, 0, 1));
}

}  // namespace
}  // namespace renderer
