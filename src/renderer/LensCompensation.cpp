/*
 * Evaluates one of ten fixed polynomials that map a ray's angle to an image radius. The named
 * functions each fix a model number and go through byFraction, which scales their fraction to
 * radians; lensModelRadius takes radians directly. Both paths end in evaluate, which bounds the
 * result, and nothing is stored between calls.
 */
#include "renderer/LensCompensation.h"

#include <cmath>

namespace renderer {

namespace {

// a[0] is the linear coefficient, a[1] the quadratic and so on up to a[5] for the sixth power;
// there is no constant term, so the curve starts at 0.
struct Model {
    double maxAngleRad;
    double a[6];
};

// The position is the model number minus 1, and the named functions rely on it: reordering rows
// would silently give them other curves. For row 0 at 1 radian the coefficients simply add up, to
// about 0.436.
constexpr Model kModels[10] = {
    {1.8675022996339325,
     {0.379304210704049, 0.0126343541596725, -0.00163057541794842, 0.0739231778879912,
      -0.0282768400561508, 0.0}},
    {2.050761871093337,
     {0.37676829844, -0.004885705144, 0.306492652948, -0.319517577533, 0.14192666141,
      -0.025442705099}},
    {1.3483017345758996,
     {0.7498329256, 0.0330198955, -0.0302320568, -0.0189986384, 0.0365695882, -0.0162125192}},
    {2.050761871093337,
     {0.5725551818, 0.0538505781, -0.1351055998, 0.1241105261, -0.056353852, 0.0082406815}},
    {1.4214136291398995,
     {0.7375467953, 0.0141403083, -0.0012648786, -0.0355229445, 0.0193804697, -0.0049533901}},
    {2.0943951023931953,
     {0.5658878243, 0.0218843262, -0.0564788883, 0.033356668, -0.0126638107, 0.0011818128}},
    {1.2653637076958888,
     {0.8420556301, 0.0366362909, -0.064691645, 0.019605945, -0.0196245193, 0.0046109052}},
    {1.9809487010135638,
     {0.5973372768, 0.0992255381, -0.2543687837, 0.2524035902, -0.1270548543, 0.0230556865}},
    {1.4049900478554351,
     {0.7445276017, 0.0235215462, -0.0261017583, -0.0042020489, 0.000718254, -0.0010633396}},
    {2.129301687433082,
     {0.5665395344, 0.0523859296, -0.1179690467, 0.0933620345, -0.0399302168, 0.0055985309}},
};

const Model& model(int number) {
    return (number >= 1 && number <= 10) ? kModels[number - 1] : kModels[1];
}

// Highest power first, the linear term last; an angle at or below 0 gives 0.
double evaluate(const Model& m, double theta) {
    double r = m.a[5] * std::pow(theta, 6.0) + m.a[4] * std::pow(theta, 5.0) +
               m.a[3] * std::pow(theta, 4.0) + m.a[2] * std::pow(theta, 3.0) +
               m.a[1] * theta * theta;
    r += m.a[0] * theta;
    // Written as a negated comparison so that a NaN also ends up as 0.
    if (!(r > 0.0)) {
        return 0.0;
    }
    return r > 1.1 ? 1.1 : r;
}

// For model 1, t = 0.5 becomes about 0.934 radians. t itself is not limited, so above 1 the
// polynomial runs past the model's maximum angle and only the radius is clamped.
double byFraction(int number, double t) {
    const Model& m = model(number);
    return evaluate(m, t * m.maxAngleRad);
}

}  // namespace

double lensModelRadius(int number, double thetaRad) {
    return evaluate(model(number), thetaRad);
}
double lensModelMaxAngleRad(int number) {
    return model(number).maxAngleRad;
}

double lens_compensation_KT410(double t) {
    return byFraction(1, t);
}
double lens_compensation_KT420(double t) {
    return byFraction(2, t);
}
double lens_compensation_KT430_155(double t) {
    return byFraction(3, t);
}
double lens_compensation_KT430_235(double t) {
    return byFraction(4, t);
}
double lens_compensation_KT430_155_WO_COVER(double t) {
    return byFraction(5, t);
}
double lens_compensation_KT430_235_WO_COVER(double t) {
    return byFraction(6, t);
}
double lens_compensation_KT430_155_WATERPROOF_UNDERWATER(double t) {
    return byFraction(7, t);
}
double lens_compensation_KT430_235_WATERPROOF_UNDERWATER(double t) {
    return byFraction(8, t);
}
double lens_compensation_KT430_155_WATERPROOF_IN_AIR(double t) {
    return byFraction(9, t);
}
double lens_compensation_KT430_235_WATERPROOF_IN_AIR(double t) {
    return byFraction(10, t);
}

}  // namespace renderer
