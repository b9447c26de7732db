#pragma once
// Joins pieces of layout tables into one table at compile time, so dialogs whose tables share a
// run of rows (the upload panel's, the file rows) write that run once.

#include <array>
#include <cstddef>

#include "kit/MyLayout.h"

namespace output {

template <std::size_t... N>
constexpr std::array<kit::MyLayoutItem, (N + ...)> joinRows(
    const std::array<kit::MyLayoutItem, N>&... pieces) {
    std::array<kit::MyLayoutItem, (N + ...)> table{};
    std::size_t next = 0;
    const auto append = [&](const auto& piece) {
        for (const kit::MyLayoutItem& row : piece) {
            table[next++] = row;
        }
    };
    (append(pieces), ...);
    return table;
}

}  // namespace output
