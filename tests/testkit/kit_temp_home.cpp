#include "zuvo_test/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zuvo::test {

TempHome::TempHome() : old_home_(qgetenv("HOME")) {
    qputenv("HOME", dir_.path().toLocal8Bit());
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"}) {
        old_xdg_.emplace_back(v, qEnvironmentVariableIsSet(v) ? std::optional<QByteArray>(qgetenv(v)) : std::nullopt);
        qunsetenv(v);
    }
    for (const char* v : {"GEMINI_API_KEY", "VERCEL_TOKEN"}) {
        qputenv(v, QByteArray());
        qunsetenv(v);
    }
    platform::set_credentials(&keys_);
}

TempHome::~TempHome() {
    platform::set_credentials(nullptr);
    qputenv("HOME", old_home_);
    for (const auto& [v, old] : old_xdg_)
        if (old) qputenv(v, *old);
        else qunsetenv(v);
}

void TempHome::write(const QString& relative, const QByteArray& data) const {
    const QString p = file(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly)) f.write(data);
}

QByteArray TempHome::read(const QString& relative) const {
    QFile f(file(relative));
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

}  // namespace zuvo::test
