#pragma once
// Start-up splash (dawnsheet): what the direct start uses of it.
#include <functional>
#include <memory>
#include <optional>

#include "zuvo_module.h"

namespace dawnsheet {

class Dawnsheet {
public:
    virtual ~Dawnsheet() = default;
    virtual void show() = 0;
    // Hides the window (a dialog in front, a failed start); show() brings it back.
    virtual void hide() = 0;
    // Target of the progress bar in percent; the bar moves to it smoothly.
    virtual void set_progress(int pct) = 0;
    // Drives the bar to 100, fades out, closes, then calls `on_done` when given.
    virtual void finish(std::function<void()> on_done = {}) = 0;
};

class Module : public zuvo::ModulePlugin {
public:
    virtual std::unique_ptr<Dawnsheet> make_splash(std::optional<int> width = std::nullopt) = 0;
};

}  // namespace dawnsheet

#define DAWNSHEET_MODULE_IID "zuvo.dawnsheet.Module/2"
Q_DECLARE_INTERFACE(dawnsheet::Module, DAWNSHEET_MODULE_IID)
