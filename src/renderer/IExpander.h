#pragma once
// The root of every expander; it carries nothing. Thread rule: as its derived class.

namespace renderer {

class IExpander {
public:
    virtual ~IExpander() = default;
};

}  // namespace renderer
