#include "zuvo/names.h"

#include <QRegularExpression>

namespace zuvo {

bool valid_repo_name(const QString& name) {
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
    if (!ok.match(name).hasMatch()) return false;
    if (name == QLatin1String(".") || name == QLatin1String("..")) return false;
    return !name.endsWith(QLatin1String(".git"), Qt::CaseInsensitive);
}

}  // namespace zuvo
