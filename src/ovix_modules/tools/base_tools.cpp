#include "base_tools.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cstdio>
#include <stdexcept>

#include "zuvo/clock.h"
#include "zuvo/output_file.h"
#include "zuvo/text.h"

namespace tools {

using zuvo::Json;

namespace {

Json string_param(const char* description) {
    Json p = Json::object();
    p["type"] = "string";
    p["description"] = description;
    return p;
}

QString text_arg(const Json& args, const char* key) {
    if (!args.is_object()) return QString();
    const auto it = args.find(key);
    if (it == args.end() || it->is_null()) return QString();
    return it->is_string() ? zuvo::qs(it->get<std::string>()) : zuvo::qs(it->dump());
}

QString extension_for(const QString& language) {
    static const QHash<QString, QString> ext = {
        {"python", "py"}, {"py", "py"}, {"javascript", "js"}, {"js", "js"}, {"typescript", "ts"},
        {"html", "html"}, {"css", "css"}, {"c", "c"}, {"cpp", "cpp"}, {"c++", "cpp"}, {"java", "java"},
        {"go", "go"}, {"rust", "rs"}, {"bash", "sh"}, {"shell", "sh"}, {"sql", "sql"}, {"json", "json"},
        {"markdown", "md"}};
    return ext.value(language.trimmed().toLower(), QStringLiteral("txt"));
}

}  // namespace

Json base_declarations() {
    Json write = Json::object();
    write["name"] = "write_code";
    write["description"] =
        "Save code that you wrote for the user into a file in the user's ZUVO_Code folder (Documents). Use it "
        "whenever the user asks you to write a script, program or snippet.";
    Json wp = Json::object();
    wp["type"] = "object";
    Json props = Json::object();
    props["filename"] = string_param("File name for the code, e.g. hello.py");
    props["code"] = string_param("The complete code to save");
    props["language"] = string_param("Programming language, e.g. python");
    wp["properties"] = props;
    wp["required"] = Json::array({"code"});
    write["parameters"] = wp;

    Json when = Json::object();
    when["name"] = "get_datetime";
    when["description"] = "Get the current local date, day and time of the user's PC.";
    Json np = Json::object();
    np["type"] = "object";
    np["properties"] = Json::object();
    when["parameters"] = np;
    return Json::array({write, when});
}

QSet<QString> base_names() { return {QStringLiteral("write_code"), QStringLiteral("get_datetime")}; }

QString code_folder() { return QDir::homePath() + QStringLiteral("/Documents/ZUVO_Code"); }

QString safe_file_name(const QString& requested, const QString& language) {
    // Only the last path part counts, so no name can leave the folder.
    QString name = requested;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9._ -]")));
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    if (name.isEmpty()) name = QStringLiteral("zuvo_code");
    if (!name.contains(QLatin1Char('.'))) name += QLatin1Char('.') + extension_for(language);
    return zuvo::cut_chars(name, 120);
}

// What QLocale::c() gives for "dddd, d MMMM yyyy, hh:mm AP", written directly for years 0-9999 (the
// live session answers this tool on its own thread).
QString datetime_text(const QDate& date, const QTime& time) {
    static const char* const DAYS[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    static const char* const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    if (!date.isValid() || !time.isValid() || date.year() < 0 || date.year() > 9999) {
        const QLocale c = QLocale::c();
        return QStringLiteral("🕒 ") + c.toString(date, QStringLiteral("dddd, d MMMM yyyy")) + QStringLiteral(", ") +
               c.toString(time, QStringLiteral("hh:mm AP"));
    }
    const int h12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%s, %d %s %04d, %02d:%02d %s", DAYS[date.dayOfWeek() - 1], date.day(),
                                MONTHS[date.month() - 1], date.year(), h12, time.minute(), time.hour() < 12 ? "AM" : "PM");
    return QStringLiteral("🕒 ") + QString::fromLatin1(buf, n);
}

bool runs_inline(const QString& name) { return name == QLatin1String("get_datetime"); }

QString run_tool(const QString& name, const Json& args) {
    if (name == QLatin1String("get_datetime")) {
        QDate date;
        QTime time;
        zuvo::local_date_time(zuvo::clock().wall(), &date, &time);
        return datetime_text(date, time);
    }
    if (name == QLatin1String("write_code")) {
        const QString code = text_arg(args, "code");
        if (code.isEmpty()) return QStringLiteral("❌ Code khaali hai — save karne ko kuch nahi mila.");
        const QString dir = code_folder();
        if (!QDir().mkpath(dir)) throw std::runtime_error("cannot create the ZUVO_Code folder");
        const QString file = safe_file_name(text_arg(args, "filename"), text_arg(args, "language"));
        const QFileInfo fi(file);
        // Never replace a file the user already has, also one made while this one is written.
        auto name_for = [&](int n) {
            return n == 0 ? dir + QLatin1Char('/') + file
                          : dir + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral("_%1.").arg(n) + fi.suffix();
        };
        int first = 0;
        while (QFileInfo::exists(name_for(first))) ++first;
        zuvo::OutputFile out(name_for(first), zuvo::OutputFile::Existing::Keep);
        if (!out.open() || !out.write(code.toUtf8()) || !out.commit_free(name_for, first))
            throw std::runtime_error(zuvo::u8(out.error()));
        const QString path = out.path();
        return QStringLiteral("✅ Code saved: ") + QDir::toNativeSeparators(path);
    }
    return QStringLiteral("❌ Tool nahi mila: ") + name;
}

}  // namespace tools
