#pragma once
// The radial lens models 1..10: r(theta), the image radius as a fraction of the image circle's
// radius for a ray theta radians from the lens axis. Each lens_compensation_ function takes t,
// the angle as a fraction of its model's maximum angle. Results are clamped to [0, 1.1].
// Stateless; thread-safe.

namespace renderer {

// Model number 1..10; any other number answers model 2's values.
double lensModelRadius(int model, double thetaRad);
double lensModelMaxAngleRad(int model);

double lens_compensation_KT410(double t);
double lens_compensation_KT420(double t);
double lens_compensation_KT430_155(double t);
double lens_compensation_KT430_235(double t);
double lens_compensation_KT430_155_WO_COVER(double t);
double lens_compensation_KT430_235_WO_COVER(double t);
double lens_compensation_KT430_155_WATERPROOF_UNDERWATER(double t);
double lens_compensation_KT430_235_WATERPROOF_UNDERWATER(double t);
double lens_compensation_KT430_155_WATERPROOF_IN_AIR(double t);
double lens_compensation_KT430_235_WATERPROOF_IN_AIR(double t);

}  // namespace renderer
