#include "scribbard/contract.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextCodec>

#include "tuneset/tuneset.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace scribbard {

namespace {

QMutex seam_mutex;
QString module_override;
QStringList candidates_override;
QString fallback_override;

QString own_library_dir() {
#ifdef Q_OS_WIN
    HMODULE handle = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&own_library_dir), &handle)) {
        wchar_t buf[MAX_PATH * 4];
        const DWORD n = GetModuleFileNameW(handle, buf, DWORD(sizeof(buf) / sizeof(buf[0])));
        if (n > 0) return QFileInfo(QString::fromWCharArray(buf, int(n))).absolutePath();
    }
#else
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&own_library_dir), &info) && info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
#endif
    return QCoreApplication::applicationDirPath();
}


}  // namespace

QString module_dir() {
    {
        QMutexLocker lock(&seam_mutex);
        if (!module_override.isEmpty()) return module_override;
    }
    return own_library_dir();
}

void set_module_dir(const QString& dir) {
    QMutexLocker lock(&seam_mutex);
    module_override = dir;
}

QString coder_dir(const QString& module) { return QDir(module).filePath(QStringLiteral("zuvo_coder")); }

QString node_entry(const QString& module) {
    return QDir(coder_dir(module)).filePath(QStringLiteral("dist/cli.js"));
}

QStringList node_candidates() {
    QMutexLocker lock(&seam_mutex);
    if (!candidates_override.isEmpty()) return candidates_override;
    return {QStringLiteral("C:\\Program Files\\nodejs\\node.exe"),
            QStringLiteral("C:\\Program Files (x86)\\nodejs\\node.exe"),
            QStringLiteral("~\\AppData\\Roaming\\nvm\\current\\node.exe")};
}

QString node_fallback() {
    QMutexLocker lock(&seam_mutex);
    return fallback_override.isEmpty() ? QStringLiteral("node") : fallback_override;
}

void set_node_lookup(const QStringList& candidates, const QString& fallback) {
    QMutexLocker lock(&seam_mutex);
    candidates_override = candidates;
    fallback_override = fallback;
}

QString _node() {
    for (QString c : node_candidates()) {
        if (c.startsWith(QLatin1Char('~'))) c = QDir::homePath() + c.mid(1);
        if (QFileInfo(c).isFile()) return c;
    }
    return node_fallback();
}

bool program_exists(const QString& program) {
    if (program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\')))
        return QFileInfo(program).isFile();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QStringList command_arguments(const QString& entry, const QString& task, const QString& dir,
                              const QString& progress_file, const QString& provider,
                              const std::optional<QString>& model) {
    QStringList args{entry,
                     QStringLiteral("run"),
                     task,
                     QStringLiteral("--dir"),
                     dir,
                     QStringLiteral("--progress-file"),
                     progress_file,
                     QStringLiteral("--provider"),
                     provider};
    if (model && !model->isEmpty()) args << QStringLiteral("--model") << *model;
    return args;
}


namespace {

// The stored key, else `api_key` of the settings file, else its `gemini_api_key`; never throws.
QString key_outside_environment() {
    try {
        const QString stored = tuneset::read_stored_key();
        if (!stored.isEmpty()) return stored;
        Json settings;
        {
            QMutexLocker lock(&tuneset::_lock());
            settings = tuneset::_read();
        }
        const Json a = settings.value("api_key", Json());
        const Json v = zuvo::truthy(a) ? a : settings.value("gemini_api_key", Json());
        return v.is_string() ? zuvo::qs(v.get<std::string>()) : QString();
    } catch (...) {
        return QString();
    }
}

}  // namespace

ChildEnvironment child_environment(const QString& module) {
    ChildEnvironment out;
    out.env = QProcessEnvironment::systemEnvironment();
    const auto lines = read_dotenv(QDir(module).filePath(QStringLiteral(".env")));
    if (!lines) {
        out.error = QStringLiteral("ZUVO Coder .env file padh nahi paaye (UTF-8 text chahiye)");
        return out;
    }
    for (const auto& [k, v] : *lines) out.env.insert(k, v);
    const QString name = QStringLiteral("GEMINI_API_KEY");
    if (out.env.value(name).isEmpty()) {
        // No key from .env or inherited (an empty .env entry hides the inherited one): the
        // credential store, then the settings file.
        const QString key = key_outside_environment();
        if (!key.isEmpty()) {
            zuvo::register_secret(key);
            out.env.insert(name, key);
        }
    } else {
        zuvo::register_secret(out.env.value(name));
    }
    return out;
}

QString create_progress_file() {
    QTemporaryFile f(QDir(QDir::tempPath()).filePath(QStringLiteral("tmpXXXXXXXX_zc.jsonl")));
    f.setAutoRemove(false);
    if (!f.open()) return QString();
    const QString path = QFileInfo(f.fileName()).absoluteFilePath();
    f.close();
    return path;
}

EventBatch read_event_lines(const QString& pf, qint64 pos, bool final) {
    EventBatch out;
    out.pos = pos;
    QFile f(pf);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return out;
    if (pos > f.size() || !f.seek(pos)) return out;
    const QByteArray data = f.readAll();
    f.close();
    int end = -1;  // bytes [0, end) are whole lines
    for (int i = data.size() - 1; i >= 0; --i) {
        if (data[i] == '\n' || data[i] == '\r') {
            end = i + 1;
            break;
        }
    }
    if (final) end = data.size();
    if (end <= 0) return out;
    int start = 0;
    for (int i = 0; i <= end; ++i) {
        if (i < end && data[i] != '\n' && data[i] != '\r') continue;
        const QByteArray raw = data.mid(start, i - start);
        start = i + 1;
        const std::optional<QString> text = zuvo::decode_utf8_strict(raw);
        if (!text) continue;  // an unreadable line is dropped, never read again
        const QString line = zuvo::strip(*text);
        if (line.isEmpty()) continue;
        Json ev;
        if (zuvo::json_parse(zuvo::u8(line), ev)) out.events.push_back(std::move(ev));
    }
    out.pos = pos + end;
    return out;
}

qint64 _read_events(const QString& pf, qint64 pos, const std::function<void(const Json&)>& dispatch,
                    bool final) {
    EventBatch batch = read_event_lines(pf, pos, final);
    for (const Json& ev : batch.events) {
        try {
            dispatch(ev);
        } catch (...) {
            // A line its receiver cannot take is dropped; the rest still count.
        }
    }
    return batch.pos;
}

}  // namespace scribbard
