#pragma once
// Builders for expand modes whose expanders live in libraries above the renderer (the stitching
// expanders): such a library registers one builder per mode, and the facade's factory asks here
// for any mode it has no row of its own for. The renderer itself knows none of those classes.
// Thread rule: any thread; the table is guarded by its own lock, and a builder runs outside it
// on the caller's thread (with the caller's GL context current, as the factory runs).

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "renderer/CGPoint.h"

namespace renderer {

class BaseExpander;
class BufferControl;
class ExpanderParam;

class ExpanderRegistry {
public:
    // (buffer set, store, image centre, mesh aspect), as the factory hands them to every class.
    using Builder = std::function<std::unique_ptr<BaseExpander>(BufferControl*, ExpanderParam*,
                                                                CGPoint, float)>;

    // The one table of the process.
    static ExpanderRegistry& shared();

    // Sets (or replaces) the builder of one mode; an empty builder removes it.
    void add(int mode, Builder builder);
    void remove(int mode);
    bool contains(int mode) const;
    // The registered mode's expander, or null when none is registered (or the builder gave none).
    std::unique_ptr<BaseExpander> build(int mode, BufferControl* buffers, ExpanderParam* param,
                                        CGPoint centre, float aspect) const;

private:
    mutable std::mutex mutex_;
    std::map<int, Builder> builders_;
};

}  // namespace renderer
