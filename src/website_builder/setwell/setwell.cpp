#include "setwell/setwell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <exception>
#include <map>

#include "tuneset/tuneset.h"
#include "zuvo/credentials.h"
#include "zuvo/dotenv.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace setwell {

const char* const GITHUB_TOKEN_TARGET = "ZUVO_GITHUB_TOKEN";
const char* const HOSTING_TOKEN_TARGET = "ZUVO_HOSTING_TOKEN";
const char* const VERCEL_TOKEN_ENV = "VERCEL_TOKEN";
const char* const VERCEL_TEAM_ENV = "VERCEL_TEAM_ID";

namespace {

const QString kTag = QStringLiteral("[Hexaloom]");

QString expand_home(const QString& path) {
    if (path == QLatin1String("~")) return QDir::homePath();
    if (path.startsWith(QLatin1String("~/"))) return QDir::homePath() + path.mid(1);
    return path;
}

QString text_setting(const char* key) {
    const Json v = tuneset::get(QLatin1String(key));
    return v.is_string() ? zuvo::strip(zuvo::qs(v.get<std::string>())) : QString();
}

double number_setting(const char* key, double def, double low) {
    const Json v = tuneset::get(QLatin1String(key));
    if (!v.is_number()) return def;
    const double d = v.get<double>();
    return d >= low ? d : def;
}

QString secret(const char* target) {
    try {
        const QString s = zuvo::strip(zuvo::platform::credentials().read(QLatin1String(target)));
        if (!s.isEmpty()) zuvo::register_secret(s);
        return s;
    } catch (...) {
        return QString();
    }
}

// The import, also handing back the tokens the file held (used for this run when the store
// refuses them).
QStringList import_into(const QString& path, std::map<QString, QString>* tokens) {
    QStringList stored;
    const auto lines = zuvo::read_dotenv(path);
    if (!lines) {
        zuvo::log_line(kTag, QStringLiteral(".env beside the program is no UTF-8 text; not imported"));
        return stored;
    }
    for (const auto& [key, raw] : *lines) {
        const QString value = zuvo::strip(raw);
        if (value.isEmpty()) continue;
        if (key == QLatin1String("GITHUB_TOKEN") || key == QLatin1String("HOSTING_TOKEN") ||
            key == QLatin1String(VERCEL_TOKEN_ENV)) {
            zuvo::register_secret(value);
            if (tokens) (*tokens)[key == QLatin1String("GITHUB_TOKEN") ? key : QStringLiteral("HOSTING_TOKEN")] = value;
            const char* target = key == QLatin1String("GITHUB_TOKEN") ? GITHUB_TOKEN_TARGET : HOSTING_TOKEN_TARGET;
            try {
                auto& store = zuvo::platform::credentials();
                if (store.read(QLatin1String(target)) != value) {
                    store.write(QLatin1String(target), value);
                    stored << key;
                }
            } catch (const std::exception& e) {
                zuvo::log_line(kTag, key + QStringLiteral(" could not be kept in the credential store: ") +
                                         zuvo::scrub_secrets(QString::fromUtf8(e.what())));
            }
        } else if (key == QLatin1String("GITHUB_USERNAME") || key == QLatin1String("PROJECTS_DIR") ||
                   key == QLatin1String("DB_PATH") || key == QLatin1String("HOSTING_TEAM_ID") ||
                   key == QLatin1String(VERCEL_TEAM_ENV)) {
            const QString name = key == QLatin1String(VERCEL_TEAM_ENV) ? QStringLiteral("HOSTING_TEAM_ID") : key;
            if (!text_setting(zuvo::u8(name).c_str()).isEmpty()) continue;
            tuneset::set_(name, zuvo::u8(value));
            stored << key;
        }
    }
    return stored;
}

}  // namespace

namespace {
// The running program's folder, also before the application object exists (the loader runs
// first); empty when it cannot be told, so no .env of the working folder is read instead.
QString own_program_dir() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
#ifdef Q_OS_LINUX
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
#else
    return QString();
#endif
}
}  // namespace

QStringList import_dotenv(const QString& path) { return import_into(path, nullptr); }

Values load(const QString& program_dir) {
    Values v = load_without_tokens(program_dir);
    read_tokens(v);
    return v;
}

void read_tokens(Values& v) {
    // The store's token first; the one the imported file held when the store has none. A
    // hosting token in the environment comes before both, as the model key does.
    const QString github = secret(GITHUB_TOKEN_TARGET);
    if (!github.isEmpty()) v.GITHUB_TOKEN = github;
    const QString env = zuvo::strip(qEnvironmentVariable(VERCEL_TOKEN_ENV));
    if (!env.isEmpty()) {
        zuvo::register_secret(env);
        v.HOSTING_TOKEN = env;
        return;
    }
    const QString hosting = secret(HOSTING_TOKEN_TARGET);
    if (!hosting.isEmpty()) v.HOSTING_TOKEN = hosting;
}

Values load_without_tokens(const QString& program_dir) {
    Values v;
    std::map<QString, QString> from_file;
    try {
        const QString dir = program_dir.isEmpty() ? own_program_dir() : program_dir;
        const QStringList imported =
            dir.isEmpty() ? QStringList() : import_into(QDir(dir).filePath(QStringLiteral(".env")), &from_file);
        if (!imported.isEmpty())
            zuvo::log_line(kTag, QStringLiteral("Imported from .env: ") + imported.join(QStringLiteral(", ")));
    } catch (...) {
        zuvo::log_line(kTag, QStringLiteral(".env import failed"));
    }
    v.GITHUB_TOKEN = from_file[QStringLiteral("GITHUB_TOKEN")];
    v.HOSTING_TOKEN = from_file[QStringLiteral("HOSTING_TOKEN")];
    v.GITHUB_USERNAME = text_setting("GITHUB_USERNAME");
    v.HOSTING_TEAM_ID = zuvo::strip(qEnvironmentVariable(VERCEL_TEAM_ENV));
    if (v.HOSTING_TEAM_ID.isEmpty()) v.HOSTING_TEAM_ID = text_setting("HOSTING_TEAM_ID");

    const QString base = QDir::homePath() + QStringLiteral("/.ovix/hexaloom");
    QDir().mkpath(base);
    v.PROJECTS_DIR = expand_home(text_setting("PROJECTS_DIR"));
    if (v.PROJECTS_DIR.isEmpty()) v.PROJECTS_DIR = base + QStringLiteral("/projects");
    v.DB_PATH = expand_home(text_setting("DB_PATH"));
    if (v.DB_PATH.isEmpty()) v.DB_PATH = base + QStringLiteral("/projects.json");
    QDir().mkpath(QFileInfo(v.DB_PATH).absolutePath());

    v.HTTP_TIMEOUT = number_setting("HEXALOOM_HTTP_TIMEOUT", v.HTTP_TIMEOUT, 0.001);
    v.DEPLOY_POLL = number_setting("HOSTING_POLL_INTERVAL", v.DEPLOY_POLL, 0.001);
    v.DEPLOY_TIMEOUT = number_setting("HOSTING_DEPLOY_TIMEOUT", v.DEPLOY_TIMEOUT, 0.001);
    v.ALIAS_WAIT = number_setting("HOSTING_ALIAS_TIMEOUT", v.ALIAS_WAIT, 0);
    const int start = int(number_setting("PREVIEW_PORT_START", v.PREVIEW_PORT_START, 1));
    const int end = int(number_setting("PREVIEW_PORT_END", v.PREVIEW_PORT_END, 2));
    if (start < end && end <= 65536) {
        v.PREVIEW_PORT_START = start;
        v.PREVIEW_PORT_END = end;
    }
    return v;
}

Json validate_keys(const Values& values) {
    Json missing = Json::array();
    if (values.GITHUB_TOKEN.isEmpty()) missing.push_back("GITHUB_TOKEN");
    if (values.GITHUB_USERNAME.isEmpty()) missing.push_back("GITHUB_USERNAME");
    if (values.HOSTING_TOKEN.isEmpty()) missing.push_back("HOSTING_TOKEN");
    Json out = Json::object();
    out["ok"] = missing.empty();
    out["missing"] = missing;
    return out;
}

}  // namespace setwell
