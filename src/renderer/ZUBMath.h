#pragma once
// Constants and scalar functions of the renderer's geometry. Angles are degrees unless a name
// says radians. Stateless; thread-safe.

#include <cmath>

namespace renderer {

class ZUBMath {
public:
    static constexpr double PI = 3.141592653589793;

    static double toRadians(double degrees) { return degrees * PI / 180.0; }
    static double toDegrees(double radians) { return radians * 180.0 / PI; }
    static double sin(double a) { return std::sin(a); }
    static double cos(double a) { return std::cos(a); }
    static double tan(double a) { return std::tan(a); }
    static double atan2(double y, double x) { return std::atan2(y, x); }
    static double pow(double base, double power) { return std::pow(base, power); }

    // A NaN loses to the other argument; a tie answers the first.
    static float max(float a, float b) {
        if (std::isnan(a)) {
            return b;
        }
        if (std::isnan(b)) {
            return a;
        }
        return b > a ? b : a;
    }
    static float min(float a, float b) {
        if (std::isnan(a)) {
            return b;
        }
        if (std::isnan(b)) {
            return a;
        }
        return b < a ? b : a;
    }
    static int min(int a, int b) { return b < a ? b : a; }
};

}  // namespace renderer
