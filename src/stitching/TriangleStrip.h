#pragma once
// The grid order every stitch mesh uses: one triangle strip over rows x columns cells. Row j
// gives, for each column position i (0 to columns), the column's first vertex then its second;
// rows after the first open with a copy of their first vertex and every row closes with a copy of
// its last, so the joins between rows have no area. (2 * columns + 4) * rows - 1 vertices.
// Stateless; thread-safe.

#include <array>
#include <vector>

namespace stitching {

class TriangleStrip {
public:
    using Vertex = std::array<float, 3>;

    static int vertexCount(int columns, int rows) { return (2 * columns + 4) * rows - 1; }

    // value(i, j, first) gives the vertex of column position i in row j.
    template <typename Value>
    static std::vector<float> build(int columns, int rows, Value value) {
        if (columns < 0 || rows <= 0) {
            return {};
        }
        // Written in place: a range insert per vertex cost more than the vertices' own maths.
        std::vector<float> out(static_cast<size_t>(vertexCount(columns, rows)) * 3);
        float* at = out.data();
        auto push = [&at](const Vertex& v) {
            at[0] = v[0];
            at[1] = v[1];
            at[2] = v[2];
            at += 3;
        };
        for (int j = 0; j < rows; ++j) {
            if (j > 0) {
                push(value(0, j, true));
            }
            for (int i = 0; i <= columns; ++i) {
                push(value(i, j, true));
                push(value(i, j, false));
            }
            const Vertex last{at[-3], at[-2], at[-1]};
            push(last);
        }
        return out;
    }

    // Positions from start, advanced by adding the float step (as the grids are laid out).
    static std::vector<float> accumulate(float start, float step, int count) {
        std::vector<float> out(static_cast<size_t>(count));
        float value = start;
        for (float& v : out) {
            v = value;
            value += step;
        }
        return out;
    }
};

}  // namespace stitching
