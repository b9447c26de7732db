#pragma once
// Hand-written 3 x 3 rotations for checking the stitch matrices: Rx, Ry, Rz by degrees,
// right-handed, rows as written on paper, and a comparison with a column-major 4 x 4 float array.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace stitching::testing {

struct Mat3 {
    double m[3][3];

    Mat3 operator*(const Mat3& o) const {
        Mat3 r{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double s = 0;
                for (int k = 0; k < 3; ++k) {
                    s += m[i][k] * o.m[k][j];
                }
                r.m[i][j] = s;
            }
        }
        return r;
    }
    Mat3 transposed() const {
        Mat3 r{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                r.m[i][j] = m[j][i];
            }
        }
        return r;
    }
};

inline double rad(double deg) {
    return deg * 3.141592653589793 / 180.0;
}

inline Mat3 Rx(double a) {
    const double c = std::cos(rad(a)), s = std::sin(rad(a));
    return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
inline Mat3 Ry(double a) {
    const double c = std::cos(rad(a)), s = std::sin(rad(a));
    return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
inline Mat3 Rz(double a) {
    const double c = std::cos(rad(a)), s = std::sin(rad(a));
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// Checks the rotation block and the last row; translation given separately.
inline void expectMatrix(const float* got, const Mat3& want, double tolerance,
                         const float translation[3] = nullptr) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(got[4 * c + r], want.m[r][c], tolerance) << "row " << r << " column " << c;
        }
        EXPECT_EQ(got[4 * r + 3], 0.0f) << "bottom row, column " << r;
        EXPECT_NEAR(got[12 + r], translation ? translation[r] : 0.0f, 1e-7) << "translation " << r;
    }
    EXPECT_EQ(got[15], 1.0f);
}

}  // namespace stitching::testing
