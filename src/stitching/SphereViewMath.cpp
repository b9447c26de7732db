#include "stitching/SphereViewMath.h"

#include <cmath>
#include <utility>

#include "renderer/ZUBMath.h"
#include "renderer/ZUBMatrix.h"

namespace stitching {

using renderer::ZUBMath;
using renderer::ZUBMatrix;

float SphereViewMath::littlePlanetFactor(float fieldOfView, float aspect) {
    const float p = ZUBMath::max((200.0f - fieldOfView) / 100.0f - 0.5f, 0.0f);
    const float d =
        static_cast<float>(ZUBMath::pow(p, 2.5) / 2.7556759606310752 + 0.9829999804496765);
    const auto g = static_cast<float>(ZUBMath::PI * 0.9444444179534912 / d);
    return std::sqrt(1.0f + aspect) / static_cast<float>(ZUBMath::tan(g * 0.5));
}

void SphereViewMath::gluPerspective(float* m, float fieldOfView, float aspect, float near,
                                    float far, bool flip) {
    const auto top = static_cast<float>(ZUBMath::tan(ZUBMath::PI / 360.0 * fieldOfView) * near);
    float left = -top * aspect;
    float right = top * aspect;
    if (flip) {
        std::swap(left, right);
    }
    float frustum[16];
    ZUBMatrix::frustumM(frustum, 0, left, right, -top, top, near, far);
    ZUBMatrix::multiplyMM(m, 0, m, 0, frustum, 0);
}

}  // namespace stitching
