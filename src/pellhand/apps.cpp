// Opening things: system apps, paths, shortcuts (.desktop entries), web addresses, and
// showing an item in the file manager.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>
#include <map>

#include "internal.h"

namespace pellhand {

using detail::fail;
using detail::ok;
using detail::runner;

namespace {

// ---- desktop entries ---------------------------------------------------------------------
struct DesktopEntry {
    std::map<QString, QString> keys;  // of the [Desktop Entry] group, still escaped
    QString value(const QString& key) const {
        const auto it = keys.find(key);
        return it == keys.end() ? QString() : it->second;
    }
    bool flag(const QString& key) const { return value(key).trimmed() == QLatin1String("true"); }
};

std::optional<DesktopEntry> read_desktop_entry(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    DesktopEntry e;
    bool in_group = false, seen_group = false;
    QTextStream in(&f);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            in_group = line == QLatin1String("[Desktop Entry]");
            seen_group = seen_group || in_group;
            continue;
        }
        if (!in_group) continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        if (!e.keys.count(key)) e.keys[key] = line.mid(eq + 1).trimmed();
    }
    if (!seen_group) return std::nullopt;
    return e;
}

// String escapes of the entry format: \s \n \t \r \\.
QString unescape_value(const QString& v) {
    QString out;
    out.reserve(v.size());
    for (int i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar c = v[++i];
            if (c == QLatin1Char('s')) out += QLatin1Char(' ');
            else if (c == QLatin1Char('n')) out += QLatin1Char('\n');
            else if (c == QLatin1Char('t')) out += QLatin1Char('\t');
            else if (c == QLatin1Char('r')) out += QLatin1Char('\r');
            else if (c == QLatin1Char('\\')) out += QLatin1Char('\\');
            else { out += QLatin1Char('\\'); out += c; }
        } else {
            out += v[i];
        }
    }
    return out;
}

QString localized(const DesktopEntry& e, const QString& key) {
    const QString locale = QLocale::system().name();  // e.g. "hi_IN"
    for (const QString& l : {locale, locale.section(QLatin1Char('_'), 0, 0)}) {
        const QString v = e.value(key + QLatin1Char('[') + l + QLatin1Char(']'));
        if (!v.isEmpty()) return unescape_value(v);
    }
    return unescape_value(e.value(key));
}

// Splits an Exec line into arguments (quoting rules of the entry format) and expands its
// field codes. Empty when the line is malformed.
QStringList exec_arguments(const DesktopEntry& e, const QString& file) {
    const QString s = unescape_value(e.value(QStringLiteral("Exec")));
    QStringList raw;
    QList<bool> quoted;
    QString cur;
    bool in_quote = false, token = false, was_quoted = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (in_quote) {
            if (c == QLatin1Char('\\') && i + 1 < s.size() &&
                QStringLiteral("\"`$\\").contains(s[i + 1])) {
                cur += s[++i];
            } else if (c == QLatin1Char('"')) {
                in_quote = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (token) { raw << cur; quoted << was_quoted; }
            cur.clear();
            token = was_quoted = false;
        } else if (c == QLatin1Char('"')) {
            in_quote = token = was_quoted = true;
        } else {
            cur += c;
            token = true;
        }
    }
    if (in_quote) return {};
    if (token) { raw << cur; quoted << was_quoted; }

    QStringList args;
    for (int i = 0; i < raw.size(); ++i) {
        const QString& a = raw[i];
        if (!quoted[i]) {
            static const QStringList dropped = {"%f", "%F", "%u", "%U", "%d", "%D", "%n", "%N", "%v", "%m"};
            if (dropped.contains(a)) continue;
            if (a == QLatin1String("%i")) {
                const QString icon = e.value(QStringLiteral("Icon"));
                if (!icon.isEmpty()) args << QStringLiteral("--icon") << icon;
                continue;
            }
        }
        QString out;
        for (int j = 0; j < a.size(); ++j) {
            if (a[j] == QLatin1Char('%') && j + 1 < a.size()) {
                const QChar code = a[++j];
                if (code == QLatin1Char('%')) out += QLatin1Char('%');
                else if (code == QLatin1Char('c')) out += localized(e, QStringLiteral("Name"));
                else if (code == QLatin1Char('k')) out += file;
                // other codes stand for files or URLs, of which none are passed
            } else {
                out += a[j];
            }
        }
        args << out;
    }
    return args;
}

QStringList application_dirs() {
    QStringList dirs;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty()) home = QDir::homePath() + QStringLiteral("/.local/share");
    dirs << home + QStringLiteral("/applications");
    QString data = qEnvironmentVariable("XDG_DATA_DIRS");
    if (data.isEmpty()) data = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : data.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs << d + QStringLiteral("/applications");
    return dirs;
}

// An entry is launched only from an applications folder or when it is marked executable,
// as file managers do; any other .desktop file is only a document.
bool trusted_entry(const QString& path) {
    const QFileInfo fi(path);
    if (fi.isExecutable()) return true;
    const QString canonical = fi.canonicalFilePath();
    for (const QString& dir : application_dirs()) {
        const QString d = QFileInfo(dir).canonicalFilePath();
        if (!d.isEmpty() && canonical.startsWith(d + QLatin1Char('/'))) return true;
    }
    return false;
}

bool shown_here(const DesktopEntry& e) {
    const QStringList current =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QStringList only = e.value(QStringLiteral("OnlyShowIn")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList never = e.value(QStringLiteral("NotShowIn")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& d : current)
        if (never.contains(d)) return false;
    if (only.isEmpty()) return true;
    for (const QString& d : current)
        if (only.contains(d)) return true;
    return false;
}

QString first_installed(const QStringList& candidates) {
    for (const QString& c : candidates)
        if (!runner().find(c).isEmpty()) return c;
    return QString();
}

QStringList terminal_prefix() {
    static const std::vector<std::pair<QString, QString>> terms = {
        {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
        {"xfce4-terminal", "-x"}, {"xterm", "-e"}};
    for (const auto& [term, flag] : terms)
        if (!runner().find(term).isEmpty()) return {term, flag};
    return {};
}

ActionResult launch_entry(const QString& path, const DesktopEntry& e) {
    QStringList args = exec_arguments(e, path);
    const QString name = localized(e, QStringLiteral("Name"));
    const QString label = name.isEmpty() ? QFileInfo(path).completeBaseName() : name;
    if (args.isEmpty()) return fail(label + QStringLiteral(" ka shortcut kharab hai"));
    if (e.flag(QStringLiteral("Terminal"))) {
        const QStringList prefix = terminal_prefix();
        if (prefix.isEmpty()) return fail(label + QStringLiteral(" ke liye terminal nahi mila"));
        args = prefix + args;
    }
    const QString program = args.takeFirst();
    QString workdir = unescape_value(e.value(QStringLiteral("Path")));
    if (!workdir.isEmpty() && !QFileInfo(workdir).isDir()) workdir.clear();
    if (!runner().start_detached(program, args, workdir))
        return fail(label + QStringLiteral(" nahi khula"));
    return ok(path);
}

QString expand_home(const QString& path) {
    if (path == QLatin1String("~")) return QDir::homePath();
    if (path.startsWith(QLatin1String("~/"))) return QDir::homePath() + path.mid(1);
    return path;
}

bool session_bus_configured() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace

ActionResult open_path(const QString& path_in) {
    const QString path = expand_home(path_in.trimmed());
    if (path.isEmpty()) return fail(QStringLiteral("Path khaali hai"));
    const QFileInfo fi(path);
    if (!fi.exists()) return fail(QStringLiteral("Nahi mila: ") + path);
    const QString abs = fi.absoluteFilePath();
    if (fi.isFile() && fi.suffix() == QLatin1String("desktop") && trusted_entry(abs)) {
        if (const std::optional<DesktopEntry> e = read_desktop_entry(abs)) {
            const QString type = e->value(QStringLiteral("Type"));
            if (type == QLatin1String("Application")) return launch_entry(abs, *e);
            if (type == QLatin1String("Link")) return open_url(unescape_value(e->value(QStringLiteral("URL"))));
        }
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(abs)))
        return fail(QStringLiteral("Khul nahi paya: ") + abs);
    return ok(abs);
}

ActionResult reveal_in_explorer(const QString& path_in) {
    const QString path = expand_home(path_in.trimmed());
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists()) return fail(QStringLiteral("Nahi mila: ") + path);
    const QString abs = fi.absoluteFilePath();
    if (session_bus_configured()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
            call << QStringList{QUrl::fromLocalFile(abs).toString()} << QString();
            const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
            if (reply.type() == QDBusMessage::ReplyMessage) return ok(abs);
        }
    }
    // No file manager service: open the folder that holds the item.
    const QString folder = fi.absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return fail(QStringLiteral("File manager nahi khula"));
    return ok(abs);
}

ActionResult open_url(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return fail(QStringLiteral("Web address khaali hai"));
    QUrl url(t, QUrl::StrictMode);
    if (url.scheme().isEmpty() || (!t.contains(QLatin1String("://")) && url.scheme() != QLatin1String("mailto")))
        url = QUrl(QStringLiteral("https://") + t, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!url.isValid() || (!(web && !url.host().isEmpty()) && scheme != QLatin1String("mailto")))
        return fail(QStringLiteral("Galat web address: ") + t);
    if (!QDesktopServices::openUrl(url)) return fail(QStringLiteral("Browser nahi khula"));
    return ok(QStringLiteral("Browser mein khola: ") + (web ? url.host() : url.path()));
}

ActionResult open_app(const QString& name) {
    struct App { const char* key; const char* label; QStringList programs; };
    static const std::vector<App> apps = {
        {"task manager", "Task Manager",
         {"gnome-system-monitor", "plasma-systemmonitor", "ksysguard", "xfce4-taskmanager",
          "mate-system-monitor", "lxtask"}},
        {"settings", "Settings",
         {"gnome-control-center", "systemsettings", "systemsettings5", "xfce4-settings-manager",
          "mate-control-center", "cinnamon-settings", "lxqt-config"}},
        {"calculator", "Calculator",
         {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"}},
        {"notepad", "Notepad",
         {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "pluma", "xed", "featherpad",
          "leafpad"}},
        {"explorer", "File Explorer", {}},
        {"control panel", "Control Panel",
         {"gnome-control-center", "systemsettings", "systemsettings5", "xfce4-settings-manager",
          "mate-control-center", "cinnamon-settings", "lxqt-config"}},
        {"terminal", "Terminal",
         {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "mate-terminal",
          "lxterminal", "xterm"}},
    };
    const QString key = name.trimmed().toLower();
    for (const App& app : apps) {
        if (key != QLatin1String(app.key)) continue;
        const QString label = QString::fromLatin1(app.label);
        if (app.programs.isEmpty()) {
            // The file manager is whatever opens the home folder.
            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::homePath())))
                return fail(label + QStringLiteral(" nahi khula"));
            return ok(label + QStringLiteral(" khul gaya"));
        }
        const QString program = first_installed(app.programs);
        if (program.isEmpty()) return fail(label + QStringLiteral(" is system par nahi mila"));
        if (!runner().start_detached(program, {}, QDir::homePath()))
            return fail(label + QStringLiteral(" nahi khula"));
        return ok(label + QStringLiteral(" khul gaya"));
    }
    return fail(QStringLiteral("Ye app nahi pehchana: ") + name);
}

namespace {

// The shown application entries: (name, entry file, entry), sorted by name.
struct ShownEntry {
    QString name;
    QString file;
    DesktopEntry entry;
};

std::vector<ShownEntry> shown_entries() {
    std::vector<ShownEntry> apps;
    QSet<QString> ids;
    for (const QString& dir : application_dirs()) {
        const QString root = QDir(dir).absolutePath();
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext()) files << it.next();
        files.sort();
        for (const QString& file : files) {
            // The entry's id: its path below the folder with "/" as "-"; the first one wins.
            const QString id = file.mid(root.size() + 1).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (ids.contains(id)) continue;
            ids.insert(id);
            const std::optional<DesktopEntry> e = read_desktop_entry(file);
            if (!e || e->value(QStringLiteral("Type")) != QLatin1String("Application")) continue;
            if (e->flag(QStringLiteral("NoDisplay")) || e->flag(QStringLiteral("Hidden"))) continue;
            if (e->value(QStringLiteral("Exec")).isEmpty() || !shown_here(*e)) continue;
            const QString try_exec = unescape_value(e->value(QStringLiteral("TryExec")));
            if (!try_exec.isEmpty() && runner().find(try_exec).isEmpty()) continue;
            const QString name = localized(*e, QStringLiteral("Name")).trimmed();
            if (name.isEmpty()) continue;
            apps.push_back({name, file, *e});
        }
    }
    std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return apps;
}

}  // namespace

std::vector<std::pair<QString, QString>> start_menu_apps() {
    std::vector<std::pair<QString, QString>> apps;
    for (const ShownEntry& e : shown_entries()) apps.emplace_back(e.name, e.file);
    return apps;
}

std::vector<std::pair<QString, QString>> start_menu_programs() {
    std::vector<std::pair<QString, QString>> programs;
    for (const ShownEntry& e : shown_entries()) {
        QStringList args = exec_arguments(e.entry, e.file);
        // "env NAME=value program ...": the program is the first word that is no assignment.
        if (!args.isEmpty() && QFileInfo(args.first()).fileName() == QLatin1String("env")) {
            args.removeFirst();
            while (!args.isEmpty() && (args.first().contains(QLatin1Char('=')) || args.first().startsWith(QLatin1Char('-'))))
                args.removeFirst();
        }
        if (args.isEmpty()) continue;
        const QString path = runner().find(args.first());
        if (path.isEmpty()) continue;
        programs.emplace_back(QFileInfo(path).fileName(), path);
    }
    return programs;
}

std::vector<std::pair<QString, QString>> user_dirs() {
    const QString home = QDir::homePath();
    std::vector<std::pair<QString, QString>> out{{QStringLiteral("Home"), home}};
    const std::pair<const char*, QStandardPaths::StandardLocation> places[] = {
        {"Desktop", QStandardPaths::DesktopLocation},
        {"Documents", QStandardPaths::DocumentsLocation},
        {"Downloads", QStandardPaths::DownloadLocation},
        {"Pictures", QStandardPaths::PicturesLocation},
        {"Music", QStandardPaths::MusicLocation},
        {"Videos", QStandardPaths::MoviesLocation},
    };
    for (const auto& [label, where] : places) {
        const QString dir = QStandardPaths::writableLocation(where);
        if (dir.isEmpty() || QDir(dir) == QDir(home) || !QFileInfo(dir).isDir()) continue;
        out.emplace_back(QString::fromLatin1(label), QDir::cleanPath(dir));
    }
    return out;
}

}  // namespace pellhand
