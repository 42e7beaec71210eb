#pragma once
// What every optional deliverable's plugin has in common. See src/api/README.md.
#include <QtPlugin>

namespace zuvo {

class ModulePlugin {
public:
    virtual ~ModulePlugin() = default;
    // The deliverable's own start-up, run once by its loader right after the plugin loaded.
    // Throwing means the start-up failed: the loader reports it and binds the substitute.
    virtual void start() {}
};

}  // namespace zuvo
