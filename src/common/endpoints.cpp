#include "zuvo/endpoints.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <dlfcn.h>

#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo/text.h"

namespace zuvo {
namespace {

// A text member of a JSON file's object (kept parsed between looks), else null.
const Json* text_member(const std::shared_ptr<const Json>& file, const char* object, const std::string& key) {
    if (!file || !file->is_object()) return nullptr;
    const Json* from = file.get();
    if (object) {
        const auto it = from->find(object);
        if (it == from->end() || !it->is_object()) return nullptr;
        from = &*it;
    }
    const auto it = from->find(key);
    return it != from->end() && it->is_string() ? &*it : nullptr;
}

std::shared_ptr<const Json> settings() {
    return read_json_file_kept(QDir::homePath() + QStringLiteral("/.ovix/config.json")).json;
}

}  // namespace

QString assets_dir() {
    const QByteArray env = qgetenv("ZUVO_ASSETS_DIR");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
        if (QFileInfo(beside + QStringLiteral("/endpoints.json")).exists()) return beside;
    }
    // The build and an installed copy keep them beside this library, never in a source tree;
    // where the library lies is looked up once.
    static const QString beside_library = [] {
        QString file;
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&assets_dir), &info) && info.dli_fname)
            file = QString::fromLocal8Bit(info.dli_fname);
        else
            file = QStringLiteral("/proc/self/exe");
        const QFileInfo lib(file);
        const QString canonical = lib.canonicalFilePath();
        return QFileInfo(canonical.isEmpty() ? lib.absoluteFilePath() : canonical).absolutePath() +
               QStringLiteral("/ovix_modules/assets");
    }();
    return beside_library;
}

QString endpoint(const QString& name) {
    QString value;
    const QByteArray env = qgetenv(("ZUVO_ENDPOINT_" + name.toUpper()).toLatin1().constData());
    if (!env.isEmpty()) {
        value = QString::fromUtf8(env);
    } else {
        const std::string key = u8(name);
        const auto own = settings();
        const Json* set = text_member(own, "endpoints", key);
        const auto defaults = set ? nullptr : read_json_file_kept(assets_dir() + QStringLiteral("/endpoints.json")).json;
        if (!set) set = text_member(defaults, nullptr, key);
        if (set) value = qs(set->get<std::string>());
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
    const Json* set = text_member(settings(), nullptr, "ca_file");
    return set ? qs(set->get<std::string>()) : QString();
}

}  // namespace zuvo
