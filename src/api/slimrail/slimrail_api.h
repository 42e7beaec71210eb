#pragma once
// Mini bar of hotkey mode (slimrail): what the hotkey entry program uses of it.
#include <QObject>
#include <memory>

#include "zuvo_module.h"

class QWidget;

namespace slimrail {

class MiniBar {
public:
    virtual ~MiniBar() = default;
    // Carries sig_open_full() (either button: show the full main window) and
    // sig_mic_toggled(bool) (a click on the microphone orb, with the new state; true = on).
    virtual QObject* object() = 0;
    // The bar's top-level window, made hidden: show(), hide() and raise() it.
    virtual QWidget* widget() = 0;
    // Shows `on` as the microphone state without emitting sig_mic_toggled.
    virtual void sync_mic(bool on) = 0;
};

class Module : public zuvo::ModulePlugin {
public:
    // A new bar, hidden, placed above the bottom edge of the primary screen.
    virtual std::unique_ptr<MiniBar> make_mini_bar() = 0;
};

}  // namespace slimrail

#define SLIMRAIL_MODULE_IID "zuvo.slimrail.Module/1"
Q_DECLARE_INTERFACE(slimrail::Module, SLIMRAIL_MODULE_IID)
