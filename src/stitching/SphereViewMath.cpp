/*
 * Builds the matrices for a view from the sphere's centre, calling the frustum helper only when
 * the little planet is off; that projection's shader parameter is worked out separately.
 */
#include "stitching/SphereViewMath.h"

#include <cmath>
#include <utility>

#include "renderer/BaseExpander.h"
#include "renderer/ZUBMath.h"
#include "renderer/ZUBMatrix.h"

namespace stitching {

using renderer::ZUBMath;
using renderer::ZUBMatrix;

float SphereViewMath::littlePlanetFactor(float fieldOfView, float aspect) {
    const float p = ZUBMath::max((200.0f - fieldOfView) / 100.0f - 0.5f, 0.0f);
    // The added constant keeps d at 0.983 or more, so g / 2 stays below a right angle (about 86.5
    // degrees at p = 0) and its tangent positive.
    const float d =
        static_cast<float>(ZUBMath::pow(p, 2.5) / 2.7556759606310752 + 0.9829999804496765);
    const auto g = static_cast<float>(ZUBMath::PI * 0.9444444179534912 / d);
    return std::sqrt(1.0f + aspect) / static_cast<float>(ZUBMath::tan(g * 0.5));
}

void SphereViewMath::gluPerspective(float* m, float fieldOfView, float aspect, float near,
                                    float far, bool flip) {
    // Half the field in radians: 90 degrees gives tan(45) = 1, so top equals near.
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

void SphereViewMath::sphereView(float* projection, float* view, float fieldOfView, float aspect,
                                bool littlePlanet, float* pitch, float* yaw) {
    ZUBMatrix::setIdentityM(projection, 0);
    // A second call on the same variables would negate pitch back and add another half turn.
    if (littlePlanet) {
        *pitch = -*pitch;
        *yaw += 180.0f;
    } else {
        gluPerspective(projection, fieldOfView, aspect, 0.01f, 20000.0f, false);
    }
    // Turning before the frustum is multiplied in would apply the rotation to already projected
    // coordinates.
    ZUBMatrix::rotateM(projection, 0, *pitch, 1, 0, 0);
    ZUBMatrix::rotateM(projection, 0, *yaw, 0, 1, 0);
    ZUBMatrix::setIdentityM(view, 0);
    renderer::BaseExpander::gluLookAt(view, 0, 0, 0, -100, 0, 0, 0, -1, 0);
}

}  // namespace stitching
