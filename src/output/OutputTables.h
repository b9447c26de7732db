#pragma once
// Every layout table of the output dialogs by name, with its row count, so tests and the skin
// tools can walk them as they walk the kit's. Constant data; usable from any thread.

#include <vector>

#include "kit/KitTables.h"

namespace output {

class OutputTables {
public:
    static const std::vector<kit::KitTables::Entry>& all();
};

}  // namespace output
