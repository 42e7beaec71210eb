#pragma once
// The model's task tools over the task store. Each returns the text sent back to the model;
// none throws for a store failure (it answers with a "❌ " text instead).
#include <QString>

#include "zuvo/json.h"

namespace dernwick {

QString task_create(const QString& title, const QString& description = QString(),
                    const QString& due = QString(), const QString& priority = QStringLiteral("normal"),
                    const QString& platform = QStringLiteral("local"));
QString task_list(const QString& status = QStringLiteral("pending"), const QString& priority = QString());
QString task_done(const QString& task_id);
QString task_delete(const QString& task_id);
QString task_edit(const QString& task_id, const QString& title = QString(),
                  const QString& description = QString(), const QString& due = QString(),
                  const QString& priority = QString());

// Exports of a stored task record; always answer with a text, never throw.
QString _notion_add(const zuvo::Json& task);
QString _trello_add(const zuvo::Json& task);

}  // namespace dernwick
