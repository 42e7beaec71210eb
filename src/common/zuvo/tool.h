#pragma once
// The one calling form of every tool dispatcher: the result (or the failure the tool raised)
// reaches `context`'s thread exactly once.
#include <QObject>
#include <QString>
#include <functional>

#include "zuvo/json.h"

namespace zuvo {

using ToolDone = std::function<void(const QString& result)>;
using ToolFailed = std::function<void(const QString& error)>;
// dispatch(name, args, context, done, failed): blocking work runs on a pool; exactly one of
// `done` or `failed` runs on `context`'s thread. With no `failed`, a failure reaches `done`
// as "❌ " + its text.
using ToolDispatch =
    std::function<void(const QString& name, const Json& args, QObject* context, ToolDone done, ToolFailed failed)>;

// Runs `fn` on `context`'s thread: at once when already there (or without a context), else
// queued; dropped when `context` is destroyed first.
void on_context(QObject* context, std::function<void()> fn);

// Hands a finished result to `done` on `context`'s thread.
void tool_reply(QObject* context, const ToolDone& done, const QString& result);
// Hands a failure to `failed`, or "❌ " + error to `done` when there is no `failed`.
void tool_fail(QObject* context, const ToolDone& done, const ToolFailed& failed, const QString& error);

}  // namespace zuvo
