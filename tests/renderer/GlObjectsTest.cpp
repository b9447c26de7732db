// The GL owners the renderer holds its objects in: one owner per name, moved not copied, the
// name deleted when its owner goes or takes another.
#include "platform/GlObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "platform/GlContext.h"

namespace {

TEST(GlObjects, OwnersMoveTheirNameAndDeleteItOnce) {
    auto context = platform::GlContext::create();
    ASSERT_NE(context, nullptr);
    platform::GlContext::Scope scope(*context);
    GLuint name = 0;
    {
        platform::GlTexture first = platform::GlTexture::create();
        ASSERT_TRUE(first);
        name = first.get();
        // A generated texture name becomes a texture object at its first bind, and glIsTexture
        // answers false before that. Without this bind the check after the move would fail.
        glBindTexture(GL_TEXTURE_2D, name);
        glBindTexture(GL_TEXTURE_2D, 0);
        platform::GlTexture second = std::move(first);
        EXPECT_FALSE(first) << "the moved-from owner holds nothing";
        EXPECT_EQ(second.get(), name);
        EXPECT_TRUE(glIsTexture(name));
        platform::GlTexture third;
        third = std::move(second);
        EXPECT_EQ(third.get(), name);
    }
    // Of the three owners destroyed with the block, third alone still holds the name.
    EXPECT_FALSE(glIsTexture(name)) << "deleted when its last owner went";

    platform::GlBuffer buffer = platform::GlBuffer::create();
    const GLuint old = buffer.get();
    glBindBuffer(GL_ARRAY_BUFFER, old);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // release() gives up the temporary's name without deleting it, so its destructor has nothing
    // to delete and buffer is the sole owner.
    buffer.reset(platform::GlBuffer::create().release());
    EXPECT_FALSE(glIsBuffer(old)) << "reset deletes the name it held";
    EXPECT_NE(buffer.get(), 0u);

    platform::GlProgram program = platform::GlProgram::create();
    const GLuint programName = program.get();
    EXPECT_TRUE(glIsProgram(programName));
    // No bind was needed: glCreateProgram makes the object at once, and a program not in use is
    // deleted at once.
    program.reset();
    EXPECT_FALSE(glIsProgram(programName));
}

}  // namespace
