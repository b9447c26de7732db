#pragma once
// A thumbnail's target size in pixels (width and height, doubles).
// Thread rule: a value type.

struct QFSize {
    double width = 0;
    double height = 0;
};
