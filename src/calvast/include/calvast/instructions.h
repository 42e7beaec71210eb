#pragma once
// The instruction texts handed to the coding agent and the task texts built from them.
#include <QString>
#include <QStringList>

namespace calvast {

// The build instructions; the CDN and placeholder-image hosts come from settings
// ("studio_cdn", "studio_photos", "studio_avatars").
QString build_rules();
extern const QString REFINE_RULES;  // holds "{request}"
extern const QString FIX_RULES;     // holds "{issues}"

QString build_task(const QString& brief);
QString refine_task(const QString& request);
QString fix_task(const QStringList& issues);

}  // namespace calvast
