#pragma once
// Every layout table of the kit by name, with its row count, so tests and the skin tools can walk
// them. Constant data; usable from any thread.

#include <vector>

#include "kit/MyLayout.h"

namespace kit {

class KitTables {
public:
    struct Entry {
        const char* name;
        const MyLayoutItem* table;
        int count;
    };
    static const std::vector<Entry>& all();
    // Images named by the kit's tables of other shapes (the balloon's backgrounds, say).
    static const std::vector<const char*>& imagesOfOtherTables();
};

}  // namespace kit
