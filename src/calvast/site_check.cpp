#include "calvast/site_check.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <mutex>

#include "calvast/store.h"
#include "zuvo/text.h"

namespace calvast {

namespace {

std::mutex g_mu;
QString g_node;
std::atomic<int> g_timeout_ms{15000};

using RE = QRegularExpression;
const RE::PatternOptions CI = RE::CaseInsensitiveOption | RE::UseUnicodePropertiesOption;
const RE::PatternOptions CS = RE::UseUnicodePropertiesOption;

QStringList captures(const RE& re, const QString& text) {
    QStringList out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) out << it.next().captured(1);
    return out;
}

QStringList top_level(const QString& d, const QString& pattern) {
    QStringList out;
    const auto list = QDir(d).entryInfoList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& fi : list) out << fi.absoluteFilePath();
    out.sort();
    return out;
}

// True with the first error lines of `node --check` when the script does not parse; false
// when it parses or the check could not be carried out.
bool syntax_error(const QString& script, QString& lines) {
    QProcess p;
    p.setProgram(_node_exe());
    p.setArguments({QStringLiteral("--check"), script});
    p.start();
    if (!p.waitForStarted(g_timeout_ms)) return false;
    if (!p.waitForFinished(g_timeout_ms)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() == 0) return false;
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QStringList keep;
    for (const QString& line : err.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        if (zuvo::strip(line).isEmpty()) continue;
        keep << line;
        if (keep.size() == 3) break;
    }
    lines = keep.join(QStringLiteral(" | "));
    return true;
}

}  // namespace

void set_node_program(const QString& program) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_node = program;
}
void set_node_timeout_ms(int ms) { g_timeout_ms = ms > 0 ? ms : 15000; }

QString _node_exe() {
    {
        std::lock_guard<std::mutex> lock(g_mu);
        if (!g_node.isEmpty()) return g_node;
    }
    for (const char* p : {"C:\\Program Files\\nodejs\\node.exe", "C:\\Program Files (x86)\\nodejs\\node.exe"})
        if (QFileInfo::exists(QString::fromLatin1(p))) return QString::fromLatin1(p);
    return QStringLiteral("node");
}

QStringList static_check(const QString& d) {
    static const RE doctype(QStringLiteral("<!doctype html"), CI);
    static const RE viewport(QStringLiteral("name=[\"']viewport[\"']"), CI);
    static const RE tag(QStringLiteral("<[^>]+>"), CS);
    static const RE css_link(QStringLiteral("<link[^>]+href=[\"']([^\"']+\\.css)[\"']"), CI);
    static const RE js_src(QStringLiteral("<script[^>]+src=[\"']([^\"']+\\.js)[\"']"), CI);
    static const RE id_attr(QStringLiteral("\\bid=[\"']([^\"']+)[\"']"), CS);
    static const RE class_attr(QStringLiteral("\\bclass=[\"']([^\"']+)[\"']"), CS);
    static const RE by_id(QStringLiteral("getElementById\\(\\s*['\"]([\\w-]+)['\"]"), CS);
    static const RE query(QStringLiteral("querySelector(?:All)?\\(\\s*['\"]([#.][\\w-]+)['\"]"), CS);
    static const RE blanks(QStringLiteral("\\s+"), CS);

    QStringList issues;
    const QDir dir(d);
    const QString idx = dir.filePath(QStringLiteral("index.html"));
    if (!QFileInfo::exists(idx)) return {QStringLiteral("index.html bana hi nahi — create karo.")};
    const QString html = _read(idx);

    if (!doctype.match(html).hasMatch()) issues << QStringLiteral("index.html: <!DOCTYPE html> missing");
    if (!html.contains(QLatin1String("<title>"), Qt::CaseInsensitive))
        issues << QStringLiteral("index.html: <title> missing");
    if (!viewport.match(html).hasMatch())
        issues << QStringLiteral("index.html: <meta name=\"viewport\"> missing (not responsive)");
    QString text = html;
    text.replace(tag, QString());
    if (zuvo::len_chars(zuvo::strip(text)) < 400)
        issues << QStringLiteral("index.html: bahut kam content — sections adhoore lag rahe hain");

    const QStringList css_refs = captures(css_link, html);
    const QStringList js_refs = captures(js_src, html);
    for (const QString& ref : css_refs + js_refs) {
        if (ref.startsWith("http:") || ref.startsWith("https:") || ref.startsWith("//") || ref.startsWith("data:"))
            continue;
        const QString local = ref.section(QLatin1Char('?'), 0, 0);
        if (!QFileInfo::exists(dir.filePath(local)))
            issues << "index.html links '" + ref + "' but that file does not exist";
    }
    bool local_css = false;
    for (const QString& ref : css_refs + js_refs)
        if (!ref.startsWith("http") && !ref.startsWith("//") && ref.endsWith(".css")) local_css = true;
    if (!local_css && !html.toLower().contains(QLatin1String("<style")))
        issues << QStringLiteral("index.html: koi stylesheet link nahi hai (style.css link karo)");

    const QStringList id_list = captures(id_attr, html);
    const QSet<QString> ids(id_list.begin(), id_list.end());
    QSet<QString> classes;
    for (const QString& v : captures(class_attr, html))
        for (const QString& w : v.split(blanks, Qt::SkipEmptyParts)) classes.insert(w);

    for (const QString& script : top_level(d, QStringLiteral("*.js"))) {
        const QString name = QFileInfo(script).fileName();
        QString err;
        if (syntax_error(script, err)) issues << name + ": JavaScript syntax error — " + err;
        const QString src = _read(script);
        QStringList seen;
        for (const QString& id : captures(by_id, src)) {
            if (seen.contains(id)) continue;
            seen << id;
            if (!ids.contains(id))
                issues << name + " uses getElementById('" + id + "') but index.html has no id=\"" + id + "\"";
        }
        seen.clear();
        for (const QString& sel : captures(query, src)) {
            if (seen.contains(sel)) continue;
            seen << sel;
            const QString rest = sel.mid(1);
            if (sel.startsWith('#') && !ids.contains(rest))
                issues << name + " queries '" + sel + "' but no such id in index.html";
            else if (sel.startsWith('.') && !classes.contains(rest))
                issues << name + " queries '" + sel + "' but no such class in index.html";
        }
    }
    for (const QString& sheet : top_level(d, QStringLiteral("*.css"))) {
        const QString name = QFileInfo(sheet).fileName();
        const QString css = _read(sheet);
        if (css.count('{') != css.count('}')) issues << name + ": unbalanced { } braces (CSS broken)";
        if (zuvo::len_chars(zuvo::strip(css)) < 300) issues << name + ": almost empty — styling incomplete";
    }
    return issues.mid(0, 12);
}

}  // namespace calvast
