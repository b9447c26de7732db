#pragma once
// Projection helpers shared by the stitchers' sphere views: the little-planet parameter and a
// perspective frustum. Matrices are 4 x 4 floats, column-major; angles in degrees.
// Stateless; thread-safe.

namespace stitching {

class SphereViewMath {
public:
    // The little-planet projection's second parameter, sqrt(1 + aspect) / tan(g / 2), for a
    // field of view. Fields beyond 150 degrees give the value at 150: the power in the formula
    // needs a base of at least 0.
    static float littlePlanetFactor(float fieldOfView, float aspect);
    // m = m * frustum of a vertical field of view; flip exchanges left and right.
    static void gluPerspective(float* m, float fieldOfView, float aspect, float near, float far,
                               bool flip);
    // Projection and view from the sphere's centre: a perspective frustum, or none for the
    // little planet (drawn by the shader), which turns the view over: pitch negated, yaw half a
    // turn on, in place.
    static void sphereView(float* projection, float* view, float fieldOfView, float aspect,
                           bool littlePlanet, float* pitch, float* yaw);
};

}  // namespace stitching
