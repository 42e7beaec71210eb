#pragma once
// Assistant feature tools (ovix_modules.trevix): what the main module, the live session and the
// main window use of them.
#include <QObject>
#include <QString>
#include <QStringList>

#include "zuvo/json.h"
#include "zuvo/tool.h"
#include "zuvo_module.h"

namespace trevix {

// The long-term memory (KESMARMemory): one per process, shared by every caller.
class Memory {
public:
    virtual ~Memory() = default;
    virtual void add_conversation(const QString& role, const QString& content, const QString& context = QString()) = 0;
    virtual void add_note(const QString& title, const QString& content, const QStringList& tags = {}) = 0;
    virtual void save() = 0;
};

class Module : public zuvo::ModulePlugin {
public:
    // The 12 feature tool declarations, in order.
    virtual zuvo::Json ADVANCED_FEATURES_TOOLS() = 0;
    // Any name it does not handle gives "Unknown tool: " + name.
    virtual void dispatch_advanced_feature(const QString& name, const zuvo::Json& args, QObject* context,
                                           zuvo::ToolDone done, zuvo::ToolFailed failed = {}) = 0;
    virtual void init_advanced_features(const QString& api_key = QString()) = 0;
    virtual Memory* KESMARMemory() = 0;
    // Starts finding out whether the camera library loads (a child process), so that
    // init_advanced_features() finds the answer ready instead of waiting for it.
    virtual void start_camera_check() {}
};

}  // namespace trevix

#define TREVIX_MODULE_IID "zuvo.trevix.Module/1"
Q_DECLARE_INTERFACE(trevix::Module, TREVIX_MODULE_IID)
