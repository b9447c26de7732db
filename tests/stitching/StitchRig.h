/*
 * Builds a whole expander setup in one constructor, in the order context, buffers, parameters,
 * expander, since the expander keeps to the objects made before it. A test then sets the camera
 * record, fills the input frames and draws into a returned BGRA buffer. Only the constructor and
 * destructor open a context scope, so a test that draws has to see to the context being current.
 * When no context can be made, the other pointers stay null.
 */
#pragma once
// Test rig for the stitch expanders: a surfaceless context with a drawable standing for the
// view, a store with the input frames, the buffer set and one expander, wired as the renderer's
// facade wires them, plus small helpers for flat frames and read-back comparisons.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/GlContext.h"
#include "renderer/BufferControl.h"
#include "renderer/ExpanderParam.h"

namespace stitching::testing {

inline std::vector<uint8_t> flatFrame(int width, int height, uint8_t b, uint8_t g, uint8_t r,
                                      uint8_t a = 255) {
    // Widening before the multiplication keeps the byte count from overflowing int.
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < frame.size(); i += 4) {
        frame[i] = b;
        frame[i + 1] = g;
        frame[i + 2] = r;
        frame[i + 3] = a;
    }
    return frame;
}

// Alpha counts like the colours. Only the common length is compared, and an empty image gives 0,
// so a test that cares about sizes checks them itself.
inline double maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        worst = std::max(worst, std::abs(double(a[i]) - double(b[i])));
    }
    return worst;
}

// Mean of one channel over rows [y0, y1) and columns [x0, x1) of a BGRA image.
inline double meanChannel(const std::vector<uint8_t>& image, int width, int channel, int y0, int y1,
                          int x0 = 0, int x1 = -1) {
    if (x1 < 0) {
        x1 = width;
    }
    double sum = 0;
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // With width 128, channel 2 (red) of column 2 in row 1 is byte (128 + 2) * 4 + 2 =
            // 522.
            sum += image[(static_cast<size_t>(y) * width + x) * 4 + channel];
            ++count;
        }
    }
    // An empty range gives 0 instead of a division by zero, the same result as a black area.
    return count > 0 ? sum / count : 0.0;
}

struct RigSize {
    int inputWidth;
    int inputHeight;
    int outputWidth;
    int outputHeight;
    int viewWidth;
    int viewHeight;
};

template <typename Expander>
struct StitchRig {
    StitchRig(const RigSize& size, int expandMode, int effect, int inputs, int cameraType = 3)
        : size(size) {
        std::string error;
        context = platform::GlContext::create(&error);
        if (context == nullptr) {
            // ASSERT macros cannot be used in a constructor, so the failure is recorded and the
            // rest skipped.
            ADD_FAILURE() << error;
            return;
        }
        platform::GlContext::Scope scope(*context);
        EXPECT_TRUE(context->setDrawableSize(size.viewWidth, size.viewHeight).ok());
        buffers = std::make_unique<renderer::BufferControl>();
        EXPECT_TRUE(buffers->createBuffer(context.get()));
        param = std::make_unique<renderer::ExpanderParam>();
        param->SetMainContext(context.get());
        EXPECT_EQ(param->SetInputBuffer(inputs), 1);
        EXPECT_EQ(param->SetInputInfo(1, size.inputWidth, size.inputHeight), 1);
        EXPECT_EQ(param->SetViewInfo(size.viewWidth, size.viewHeight), 1);
        EXPECT_EQ(param->SetOutputInfo(size.outputWidth, size.outputHeight), 1);
        EXPECT_EQ(param->SetCrop(1, 1, 0, 0), 1);
        param->SetCameraType(cameraType);
        param->SetExpandMode(expandMode);
        param->SetEffectMode(effect);
        // Effect 3 starts from a zoom of 1, the other effects from 90.
        setRecord(0, 0, effect == 3 ? 1.0f : 90.0f);
        owned = std::make_unique<Expander>(buffers.get(), param.get(), renderer::CGPoint{0.5, 0.5});
        expander = owned.get();
        expander->initialize(GL_TEXTURE_2D);
        expander->changeSize(size.viewWidth, size.viewHeight);
        expander->setBGColor(255, 0, 0, 0);
    }

    ~StitchRig() {
        if (context == nullptr) {
            return;
        }
        platform::GlContext::Scope scope(*context);
        // The expander goes first because it was built on raw pointers to the buffers and
        // parameters, and both resets run while the context is current. The parameters and then
        // the context follow as members, in reverse order of declaration.
        owned.reset();
        buffers.reset();
    }

    void setRecord(float pan, float tilt, float zoom) {
        ocvr_parameter_all_t r{};
        // Reading the record first keeps its other fields as they were.
        param->GetCameraParamAll(&r);
        r.pan = pan;
        r.tilt = tilt;
        r.zoom = zoom;
        param->SetCameraParamAll(&r);
    }

    ocvr_parameter_all_t record() {
        ocvr_parameter_all_t r{};
        param->GetCameraParamAll(&r);
        return r;
    }

    void setFrame(int index, const std::vector<uint8_t>& frame) {
        uint8_t* buffer = nullptr;
        ASSERT_EQ(param->GetBuffer(index, &buffer), 1);
        ASSERT_NE(buffer, nullptr);
        // The copy takes its length from the frame, so the frame must not be larger than the input
        // buffer.
        std::copy(frame.begin(), frame.end(), buffer);
    }

    // One frame with a read-back buffer prefilled with `fill`.
    std::vector<uint8_t> draw(uint8_t fill = 7) {
        // The default 7 is neither black nor full, so bytes the read-back left alone can be told
        // from drawn ones.
        std::vector<uint8_t> out(static_cast<size_t>(size.outputWidth) * size.outputHeight * 4,
                                 fill);
        expander->drawFrame(0, out.data(), nullptr, nullptr);
        EXPECT_TRUE(expander->lastRenderOk());
        return out;
    }

    RigSize size;
    std::unique_ptr<platform::GlContext> context;
    std::unique_ptr<renderer::BufferControl> buffers;
    std::unique_ptr<renderer::ExpanderParam> param;
    std::unique_ptr<Expander> owned;
    Expander* expander = nullptr;
};

}  // namespace stitching::testing
