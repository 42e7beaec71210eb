#include "zuvo/endpoints.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo/text.h"

namespace zuvo {
namespace {

Json read_settings() {
    Json j;
    if (read_json_file(QDir::homePath() + QStringLiteral("/.ovix/config.json"), j) != StoreState::Ok || !j.is_object())
        return Json::object();
    return j;
}

}  // namespace

QString assets_dir() {
    const QByteArray env = qgetenv("ZUVO_ASSETS_DIR");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
        if (QFileInfo(beside + QStringLiteral("/endpoints.json")).exists()) return beside;
    }
    return QStringLiteral(ZUVO_ASSETS_DIR);
}

QString endpoint(const QString& name) {
    QString value;
    const QByteArray env = qgetenv(("ZUVO_ENDPOINT_" + name.toUpper()).toLatin1().constData());
    if (!env.isEmpty()) {
        value = QString::fromUtf8(env);
    } else {
        const Json settings = read_settings();
        const std::string key = u8(name);
        if (settings.contains("endpoints") && settings["endpoints"].is_object() &&
            settings["endpoints"].contains(key) && settings["endpoints"][key].is_string()) {
            value = qs(settings["endpoints"][key].get<std::string>());
        } else {
            Json defaults;
            if (read_json_file(assets_dir() + QStringLiteral("/endpoints.json"), defaults) == StoreState::Ok &&
                defaults.is_object() && defaults.contains(key) && defaults[key].is_string())
                value = qs(defaults[key].get<std::string>());
        }
    }
    while (value.endsWith(QLatin1Char('/'))) value.chop(1);
    return value;
}

QString token_endpoint(const QString& name, QString* error) {
    const QString base = endpoint(name);
    auto refuse = [&](const QString& why) {
        if (error) *error = why;
        return QString();
    };
    if (base.isEmpty()) return refuse(QStringLiteral("no host is set for ") + name);
    const QUrl url(base);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return base;
    if (scheme == QLatin1String("http")) {
        const QString host = url.host().toLower();
        static const QRegularExpression v4(QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
        if (host == QLatin1String("localhost") || host == QLatin1String("::1") || v4.match(host).hasMatch()) return base;
        return refuse(QStringLiteral("plain http is refused for ") + name + QStringLiteral(" off this machine"));
    }
    return refuse(QStringLiteral("the host of ") + name + QStringLiteral(" is no https address"));
}

QString ca_file() {
    const QByteArray env = qgetenv("ZUVO_CA_FILE");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    const Json settings = read_settings();
    if (settings.contains("ca_file") && settings["ca_file"].is_string()) return qs(settings["ca_file"].get<std::string>());
    return QString();
}

}  // namespace zuvo
