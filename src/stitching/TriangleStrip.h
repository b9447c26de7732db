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
        std::vector<float> out;
        out.reserve(static_cast<size_t>(vertexCount(columns, rows)) * 3);
        auto push = [&out](const Vertex& v) { out.insert(out.end(), v.begin(), v.end()); };
        for (int j = 0; j < rows; ++j) {
            if (j > 0) {
                push(value(0, j, true));
            }
            for (int i = 0; i <= columns; ++i) {
                push(value(i, j, true));
                push(value(i, j, false));
            }
            const Vertex last{out[out.size() - 3], out[out.size() - 2], out[out.size() - 1]};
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
