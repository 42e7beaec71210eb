#pragma once
// Shared bits of the fake deliverables: a start-up that fails on request, stub declarations.
#include <QByteArray>
#include <QStringList>
#include <stdexcept>

#include "zuvo/json.h"
#include "zuvo/tool.h"

namespace fake {

// ZUVO_TEST_FAIL lists the fakes (comma-separated) whose start-up throws.
inline bool failing(const char* name) {
    return QString::fromUtf8(qgetenv("ZUVO_TEST_FAIL")).split(QLatin1Char(',')).contains(QLatin1String(name));
}

inline void start(const char* name) {
    if (failing(name)) throw std::runtime_error(std::string(name) + " exploded while starting");
}

inline zuvo::Json decl(const char* name, const char* owner) {
    zuvo::Json d = zuvo::Json::object();
    d["name"] = name;
    d["description"] = std::string("from ") + owner;
    d["parameters"] = zuvo::Json::object({{"type", "object"}});
    return d;
}

inline void answer(const char* owner, const QString& name, QObject* context, const zuvo::ToolDone& done,
                   const zuvo::ToolFailed& failed) {
    if (name == QLatin1String("boom")) {
        zuvo::tool_fail(context, done, failed, QStringLiteral("%1 tool failed").arg(QLatin1String(owner)));
        return;
    }
    zuvo::tool_reply(context, done, QLatin1String(owner) + QLatin1Char(':') + name);
}

}  // namespace fake
