/*
 * Keeps a mutex-guarded map from mode number to builder function and runs the matching builder on
 * request.
 */
#include "renderer/ExpanderRegistry.h"

#include <utility>

#include "renderer/BaseExpander.h"

namespace renderer {

ExpanderRegistry& ExpanderRegistry::shared() {
    static ExpanderRegistry registry;
    return registry;
}

void ExpanderRegistry::add(int mode, Builder builder) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Calling an empty std::function throws, so an empty builder is never stored and build() can
    // call what it finds.
    if (builder) {
        builders_[mode] = std::move(builder);
    } else {
        builders_.erase(mode);
    }
}

void ExpanderRegistry::remove(int mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    builders_.erase(mode);
}

bool ExpanderRegistry::contains(int mode) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return builders_.count(mode) != 0;
}

std::unique_ptr<BaseExpander> ExpanderRegistry::build(int mode, BufferControl* buffers,
                                                      ExpanderParam* param, CGPoint centre,
                                                      float aspect) const {
    Builder builder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = builders_.find(mode);
        if (found == builders_.end()) {
            return nullptr;
        }
        // Copied so that another thread may replace or remove the entry while this builder runs; a
        // builder may also call the registry itself without deadlocking on the mutex.
        builder = found->second;
    }
    // Outside the lock: a builder may throw, or build GL objects that take a while.
    return builder(buffers, param, centre, aspect);
}

}  // namespace renderer
