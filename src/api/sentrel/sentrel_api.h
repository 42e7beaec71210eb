#pragma once
// Screen guardian (sentrel): what the main module and the main window use of it.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "zuvo_module.h"

namespace sentrel {

using BusyFn = std::function<bool()>;
using ApiKeyFn = std::function<QString()>;

class ScreenGuardian {
public:
    virtual ~ScreenGuardian() = default;
    // Carries sig_alert(QString) and sig_state(QString), emitted from the guardian's own thread.
    virtual QObject* object() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool is_running() const = 0;
};

class Module : public zuvo::ModulePlugin {
public:
    virtual std::unique_ptr<ScreenGuardian> make_guardian(BusyFn busy_fn = {}, ApiKeyFn api_key_fn = {}) = 0;
};

}  // namespace sentrel

#define SENTREL_MODULE_IID "zuvo.sentrel.Module/1"
Q_DECLARE_INTERFACE(sentrel::Module, SENTREL_MODULE_IID)
