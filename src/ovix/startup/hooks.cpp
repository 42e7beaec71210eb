#include "startup/hooks.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <stdexcept>

#include "startup/keys.h"
#include "tuneset/tuneset.h"
#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace ovix {

using zuvo::Json;

QEvent::Type HexaloomEvent::TYPE() {
    static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
    return t;
}

QEvent::Type QuickEvent::TYPE() {
    static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
    return t;
}

QEvent::Type ZuvoCoderDoneEvent::TYPE() {
    static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
    return t;
}

bool builtin_is_website_command(const QString& text) {
    static const char* const web[] = {"website", "web page", "webpage", "web app", "landing page",
                                      "portfolio", "site bana", "web bana"};
    static const char* const action[] = {"bana", "banao", "bana do", "banana", "chahiye",
                                         "create", "build", "make", "design", "develop"};
    const QString t = text.toLower();
    bool has_web = false, has_action = false;
    for (const char* w : web) has_web = has_web || t.contains(QLatin1String(w));
    for (const char* a : action) has_action = has_action || t.contains(QLatin1String(a));
    return has_web && has_action;
}

namespace {

// The settings object; throws when the file cannot be read or is not a JSON object.
Json read_settings(const QString& path, bool missing_ok) {
    QFile f(path);
    // Opened first: a file being replaced by a rename can look gone by name for a moment.
    if (!f.open(QIODevice::ReadOnly)) {
        if (missing_ok && !QFileInfo::exists(path)) return Json::object();
        throw std::runtime_error(zuvo::u8(QStringLiteral("cannot read ") + path));
    }
    Json j;
    if (!zuvo::json_parse(f.readAll().toStdString(), j)) throw std::runtime_error(zuvo::u8(path + QStringLiteral(" is not valid JSON")));
    if (!j.is_object()) throw std::runtime_error(zuvo::u8(path + QStringLiteral(" does not hold a JSON object")));
    return j;
}

}  // namespace

bool _load_edge_pref() {
    QMutexLocker lock(&tuneset::_lock());
    try {
        // Parsed once per change; a file being rewritten keeps its last content.
        const auto cfg = zuvo::read_json_file_kept(_get_config_path_early()).json;
        if (!cfg || !cfg->is_object()) return true;
        const auto it = cfg->find("edge_glow");
        return it == cfg->end() ? true : zuvo::truthy(*it);
    } catch (...) {
        return true;
    }
}

void _save_edge_pref(bool on) {
    const tuneset::WriteLock lock;
    try {
        const QString path = _get_config_path_early();
        Json cfg = read_settings(path, true);
        cfg["edge_glow"] = on;
        const std::string text = tuneset::_written_form(cfg);
        QString error;
        if (!zuvo::write_file_atomic(path, QByteArray(text.data(), int(text.size())), &error))
            throw std::runtime_error(zuvo::u8(error));
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[CONFIG]"), QStringLiteral("Error saving edge glow: ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace ovix
