#pragma once
// Test rig: a surfaceless context with a drawable, a store, a buffer set and one expander, wired
// as the facade wires them. Helpers compare read-backs with CPU references.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/GlContext.h"
#include "renderer/BaseExpander.h"
#include "renderer/BufferControl.h"
#include "renderer/ExpanderParam.h"

namespace renderer::testrig {

using Bgra = std::array<uint8_t, 4>;

// A synthetic fisheye frame: smooth gradients inside a circle, dark grey outside, packed BGRA.
inline std::vector<uint8_t> fisheyeFrame(int width, int height) {
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double r = std::min(width, height) / 2.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const bool inside = d < r;
            p[0] = static_cast<uint8_t>(inside ? 40 + 160 * x / width : 20);
            p[1] = static_cast<uint8_t>(inside ? 30 + 180 * y / height : 20);
            p[2] = static_cast<uint8_t>(inside ? 200 - 100 * (x + y) / (width + height) : 20);
            p[3] = 255;
        }
    }
    return frame;
}

// Bilinear sample of a packed BGRA frame at texture coordinates (s, t), t along the rows,
// clamped to the edge, texel centres at (i + 0.5) / size (as GL samples).
inline std::array<double, 4> sampleBilinear(const std::vector<uint8_t>& frame, int width,
                                            int height, double s, double t) {
    const double x = s * width - 0.5;
    const double y = t * height - 0.5;
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    const auto at = [&](int xi, int yi, int c) {
        xi = std::clamp(xi, 0, width - 1);
        yi = std::clamp(yi, 0, height - 1);
        return static_cast<double>(frame[(static_cast<size_t>(yi) * width + xi) * 4 + c]);
    };
    std::array<double, 4> out{};
    for (int c = 0; c < 4; ++c) {
        out[c] = (1 - fx) * (1 - fy) * at(x0, y0, c) + fx * (1 - fy) * at(x0 + 1, y0, c) +
                 (1 - fx) * fy * at(x0, y0 + 1, c) + fx * fy * at(x0 + 1, y0 + 1, c);
    }
    return out;
}

// Compares a BGRA image with a reference; a reference that answers false skips the pixel (an
// edge band where rasterisation may go either way). Reports the first pixel out of tolerance.
inline ::testing::AssertionResult matchesReference(
    const std::vector<uint8_t>& image, int width, int height, double tolerance,
    const std::function<bool(int x, int y, std::array<double, 4>& bgra)>& reference) {
    int compared = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::array<double, 4> want{};
            if (!reference(x, y, want)) {
                continue;
            }
            ++compared;
            const uint8_t* got = &image[(static_cast<size_t>(y) * width + x) * 4];
            for (int c = 0; c < 4; ++c) {
                if (std::abs(got[c] - want[c]) > tolerance) {
                    return ::testing::AssertionFailure()
                           << "first failing pixel (" << x << ", " << y << ") channel " << c
                           << ": got " << int(got[c]) << ", expected " << want[c] << " within "
                           << tolerance << " (BGRA " << int(got[0]) << "," << int(got[1]) << ","
                           << int(got[2]) << "," << int(got[3]) << ")";
                }
            }
        }
    }
    if (compared == 0) {
        return ::testing::AssertionFailure() << "no pixel compared";
    }
    return ::testing::AssertionSuccess() << compared << " pixels compared";
}

// Context, store and buffer set; the expander is made by the test with make<T>().
class Rig {
public:
    Rig(int inputWidth, int inputHeight, int outputWidth, int outputHeight, int viewWidth,
        int viewHeight) {
        std::string error;
        context = platform::GlContext::create(&error);
        if (context == nullptr) {
            ADD_FAILURE() << error;
            return;
        }
        platform::GlContext::Scope scope(*context);
        EXPECT_TRUE(context->setDrawableSize(viewWidth, viewHeight).ok());
        buffers = std::make_unique<BufferControl>();
        EXPECT_TRUE(buffers->createBuffer(context.get()));
        param = std::make_unique<ExpanderParam>();
        param->SetMainContext(context.get());
        EXPECT_EQ(param->SetInputBuffer(2), 1);
        EXPECT_EQ(param->SetInputInfo(1, inputWidth, inputHeight), 1);
        EXPECT_EQ(param->SetViewInfo(viewWidth, viewHeight), 1);
        EXPECT_EQ(param->SetOutputInfo(outputWidth, outputHeight), 1);
        EXPECT_EQ(param->SetCrop(1, 1, 0, 0), 1);
    }

    ~Rig() {
        if (context == nullptr) {
            return;
        }
        platform::GlContext::Scope scope(*context);
        expander.reset();
        buffers.reset();
    }

    template <typename T, typename... Extra>
    T* make(Extra... extra) {
        platform::GlContext::Scope scope(*context);
        auto built = std::make_unique<T>(buffers.get(), param.get(), CGPoint{0.5, 0.5}, extra...);
        T* raw = built.get();
        expander = std::move(built);
        raw->initialize(GL_TEXTURE_2D);
        int w = 0;
        int h = 0;
        param->GetViewInfo(&w, &h);
        raw->changeSize(w, h);
        raw->setBGColor(255, 0, 0, 0);
        return raw;
    }

    void setFrame(int index, const std::vector<uint8_t>& frame) {
        uint8_t* buffer = nullptr;
        ASSERT_EQ(param->GetBuffer(index, &buffer), 1);
        ASSERT_NE(buffer, nullptr);
        std::copy(frame.begin(), frame.end(), buffer);
    }

    std::vector<uint8_t> readDrawableBgra() {
        platform::GlContext::Scope scope(*context);
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(context->readDrawable(rgba).ok());
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
            std::swap(rgba[i], rgba[i + 2]);
        }
        return rgba;
    }

    std::unique_ptr<platform::GlContext> context;
    std::unique_ptr<BufferControl> buffers;
    std::unique_ptr<ExpanderParam> param;
    std::unique_ptr<BaseExpander> expander;
};

}  // namespace renderer::testrig
