#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cmath>

#include "trevix/code.h"
#include "trevix/module.h"
#include "zuvo/args.h"
#include "zuvo/program_runner.h"
#include "zuvo/text.h"

namespace trevix {

namespace {

const QRegularExpression::PatternOptions UNI = QRegularExpression::UseUnicodePropertiesOption;

QString first_group(const QString& pattern, const QString& text, bool nocase = false) {
    QRegularExpression re(pattern, UNI | (nocase ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString normalise_lines(const QByteArray& bytes) {
    QString t = zuvo::decode_utf8_lossy(bytes.toStdString());
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

}  // namespace

const std::vector<QString>& ErrorDetector::DANGEROUS() {
    static const std::vector<QString> v = {
        QStringLiteral(R"(rm\s+-rf)"),         QStringLiteral(R"(del\s+/[sfq])"),
        QStringLiteral(R"(format\s+[a-z]:)"),  QStringLiteral(R"(DROP\s+DATABASE)"),
        QStringLiteral(R"(shutil\.rmtree)"),   QStringLiteral(R"(dd\s+if=)"),
    };
    return v;
}

const std::vector<std::pair<QString, QString>>& ErrorDetector::FIXES() {
    static const std::vector<std::pair<QString, QString>> v = {
        {"ModuleNotFoundError", "pip install {module}"},
        {"ImportError", "pip install {module}"},
        {"SyntaxError", "Line {line} par syntax error — brackets/quotes check karo"},
        {"IndentationError", "Indentation galat — spaces ya tabs consistent rakho"},
        {"NameError", "'{name}' define nahi — pehle declare karo"},
        {"TypeError", "Type mismatch — function arguments check karo"},
        {"AttributeError", "Object mein ye attribute nahi — spelling check karo"},
        {"FileNotFoundError", "File '{file}' nahi mili — path check karo"},
        {"KeyError", "Dict mein '{key}' nahi — .get() use karo"},
        {"IndexError", "Index out of range — length check karo"},
        {"ZeroDivisionError", "Zero se divide nahi hota"},
        {"RecursionError", "Infinite recursion — base case add karo"},
    };
    return v;
}

std::pair<bool, QString> ErrorDetector::check_safe(const QString& cmd) {
    for (const QString& p : DANGEROUS()) {
        QRegularExpression re(p, UNI | QRegularExpression::CaseInsensitiveOption);
        if (re.match(cmd).hasMatch())
            return {false, QStringLiteral("⚠️ DANGEROUS: pattern '") + p + QStringLiteral("' detected")};
    }
    return {true, QStringLiteral("OK")};
}

Json ErrorDetector::analyze(const QString& error_text) {
    QString type = QStringLiteral("Unknown");
    QString tmpl = QStringLiteral("Error: {msg}");
    for (const auto& [k, t] : FIXES())
        if (error_text.contains(k)) {
            type = k;
            tmpl = t;
            break;
        }
    Json line = nullptr;
    long long line_no = 0;
    const QString digits = first_group(QStringLiteral(R"(line (\d+))"), error_text, true);
    if (!digits.isEmpty()) {
        for (QChar c : digits) line_no = line_no * 10 + c.digitValue();
        line = line_no;
    }
    const QStringList pieces = zuvo::strip(error_text).split(QLatin1Char('\n'));
    const QString message = zuvo::strip(pieces.isEmpty() ? QString() : pieces.last());

    auto or_else = [](const QString& v, const char* d) { return v.isEmpty() ? QString::fromLatin1(d) : v; };
    QRegularExpression keyre(QStringLiteral(R"(KeyError: '?(.+?)'?$)"), UNI);
    const auto km = keyre.match(error_text);
    const QString key = km.hasMatch() ? zuvo::strip(km.captured(1)) : QStringLiteral("key");
    const QString fields[][2] = {
        {QStringLiteral("{module}"), or_else(first_group(QStringLiteral(R"(No module named '(.+?)')"), error_text), "module")},
        {QStringLiteral("{name}"), or_else(first_group(QStringLiteral(R"(name '(.+?)' is not defined)"), error_text), "var")},
        {QStringLiteral("{key}"), key},
        {QStringLiteral("{file}"), or_else(first_group(QStringLiteral(R"(No such file.*: '(.+?)')"), error_text), "file")},
        {QStringLiteral("{line}"), line_no ? QString::number(line_no) : QStringLiteral("?")},
        {QStringLiteral("{msg}"), zuvo::cut_chars(message, 80)},
    };
    QString fix = tmpl;
    for (const auto& f : fields) fix.replace(f[0], f[1]);

    Json out = Json::object();
    out["error_type"] = zuvo::u8(type);
    out["message"] = zuvo::u8(message);
    out["line"] = line;
    out["fix"] = zuvo::u8(fix);
    return out;
}

QString ErrorDetector::python() {
    const QString env = qEnvironmentVariable("ZUVO_PYTHON");
    if (!env.isEmpty()) return env;
    const QString found = zuvo::platform::program_runner().find(QStringLiteral("python3"));
    return found.isEmpty() ? QStringLiteral("python") : found;
}

Json ErrorDetector::run_code(const QString& code, const Json& timeout) {
    const auto seconds = zuvo::py_int(timeout);
    if (!seconds) {
        // Says what is taken, and what came instead.
        const std::string got = timeout.is_string() ? "a text ('" + zuvo::u8(zuvo::cut_chars(zuvo::qs(timeout.get<std::string>()), 40)) + "')"
                                : timeout.is_number() ? "a number out of range (" + timeout.dump() + ")"
                                : timeout.is_null()   ? "null"
                                                      : std::string("a ") + (timeout.is_array() ? "list" : "map");
        throw TypeError("timeout must be a whole number of seconds such as 30 (a number, not text), not " + got);
    }
    Json out = Json::object();
    const auto verdict = check_safe(code);
    if (!verdict.first) {
        out["success"] = false;
        out["error"] = zuvo::u8(verdict.second);
        out["needs_confirm"] = true;
        return out;
    }
    QString script;
    try {
        QTemporaryFile tmp(QDir(QDir::tempPath()).filePath(QStringLiteral("tmpXXXXXXXX.py")));
        tmp.setAutoRemove(false);
        if (!tmp.open()) throw std::runtime_error(zuvo::u8(tmp.errorString()));
        script = tmp.fileName();
        if (tmp.write(code.toUtf8()) < 0) throw std::runtime_error(zuvo::u8(tmp.errorString()));
        tmp.close();

        zuvo::platform::RunOptions o;
        o.program = python();
        o.args = QStringList{script};
        o.timeout_ms = *seconds <= 0 ? 0 : int(std::min<long long>(*seconds, 24 * 3600) * 1000);
        const auto r = zuvo::platform::program_runner().run(o);
        if (r.timed_out) {
            QFile::remove(script);
            out["success"] = false;
            out["error"] = "Timeout (" + std::to_string(*seconds) + "s)";
            return out;
        }
        if (!r.started) throw std::runtime_error("[Errno 2] No such file or directory: '" + zuvo::u8(o.program) + "'");
        const QString so = normalise_lines(r.out), se = normalise_lines(r.err);
        if (!QFile::remove(script)) throw std::runtime_error("cannot remove " + zuvo::u8(script));
        out["success"] = r.exit_code == 0;
        out["output"] = zuvo::u8(zuvo::cut_chars(so, 2000));
        out["error"] = zuvo::u8(zuvo::cut_chars(se, 1000));
        out["analysis"] = se.isEmpty() ? Json(nullptr) : analyze(se);
        return out;
    } catch (const std::exception& e) {
        if (!script.isEmpty()) QFile::remove(script);
        Json failed = Json::object();
        failed["success"] = false;
        failed["error"] = e.what();
        return failed;
    }
}

}  // namespace trevix
