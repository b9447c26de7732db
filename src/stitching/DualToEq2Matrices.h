#pragma once
// The per-frame matrices of the dual-lens stitch, computed on the CPU for upload: the 128-row
// rolling-shutter table, the rotation of the lens being drawn and the stabilisation matrix.
// Matrices are 4 x 4 floats, column-major, for column vectors; A * B applies B first. Angles are
// degrees; rotations are right-handed about x, y, z. Nothing is cached between calls.
// Stateless; thread-safe.

#include "renderer/ocvr.h"

namespace stitching {

class DualToEq2Matrices {
public:
    static constexpr int kRollingShutterRows = 128;
    static constexpr int kRollingShutterSamples = 20;
    // Lens sides as the shader names them.
    static constexpr int kSide155 = 155;
    static constexpr int kSide235 = 235;

    // samples: the host's 20 gyroscope steps of one frame (degrees), or null for no correction.
    // out: 128 matrices, row 0 first, each undoing the rotation since the middle of the frame.
    static void rollingShutterTable(const ocvr_vector3* samples, float* out);

    // The orientation of the lens being drawn; the factory calibration turns the 235 lens only.
    // Any side other than 235 gets the 155 lens's matrix.
    static void lensRotation(int side, float yawDeg, float rollDeg, float pitchDeg, float* out16);

    // The fixed turn for the way the camera was held (expand mode and engine view mode code),
    // times the frame's stabilising rotation, with the stabilising shift as translation. A zero
    // quaternion (no record from the host yet) counts as no rotation.
    static void stabilizeMatrix(int expandMode, int viewModeCode, const ocvr_stabilize_data_t& data,
                                float* out16);
};

}  // namespace stitching
