#pragma once
// Productivity tools (ovix_modules.dernwick): what the main module, the live session and the
// main window use of them.
#include <QObject>
#include <QString>
#include <functional>

#include "zuvo/json.h"
#include "zuvo/tool.h"
#include "zuvo_module.h"

namespace dernwick {

using SuggestionCb = std::function<void(const QString& text)>;

class Module : public zuvo::ModulePlugin {
public:
    virtual zuvo::Json ADVANCED_TOOL_DECLARATIONS() = 0;
    // The router's catch-all: a name missing from its map gives "❌ Tool nahi mila: " + name.
    virtual void advanced_dispatch(const QString& name, const zuvo::Json& args, QObject* context,
                                   zuvo::ToolDone done, zuvo::ToolFailed failed = {}) = 0;
    virtual void init_advanced(const QString& api_key = QString(), SuggestionCb suggestion_cb = {}) = 0;
    // A notice for the chat about the module's stores (a damaged database kept aside), given
    // once; empty when there is none.
    virtual QString take_notice() { return QString(); }
    // `ready` runs (on any thread) whenever a notice starts waiting for take_notice().
    virtual void watch_notices(std::function<void()> ready) { (void)ready; }
    // Stores one message row on a pool thread; `done` gets "saved", `failed` the database error.
    virtual void memory_save(const QString& role, const QString& content, QObject* context = nullptr,
                             zuvo::ToolDone done = {}, zuvo::ToolFailed failed = {}) = 0;
    virtual zuvo::Json _tasks_load() = 0;
    virtual void _tasks_save(const zuvo::Json& tasks) = 0;
    virtual QString _parse_due(const QString& text) = 0;
    virtual void _set_reminder(const QString& title, const QString& due_iso) = 0;
};

}  // namespace dernwick

#define DERNWICK_MODULE_IID "zuvo.dernwick.Module/1"
Q_DECLARE_INTERFACE(dernwick::Module, DERNWICK_MODULE_IID)
