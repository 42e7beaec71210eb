// The debugging tools: error lines on the screen, the model's analysis with offline rules
// behind it, fixes with backups, and runs of the user's script.
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextCodec>
#include <QUrl>

#include "dernwick/module.h"
#include "dernwick/screen.h"
#include "dernwick/tasks.h"
#include "zuvo/clock.h"
#include "zuvo/image_file.h"
#include "zuvo/os.h"
#include "zuvo/output_file.h"
#include "zuvo/program_runner.h"
#include "zuvo/text.h"

namespace dernwick {

namespace {

using zuvo::platform::program_runner;

QString time_stamp() {
    return QDateTime::fromMSecsSinceEpoch(qint64(zuvo::clock().wall() * 1000.0), Qt::LocalTime)
        .toString(QStringLiteral("HHmmss"));
}

// The active window's capture.
QImage snap() { return _take_screenshot(_get_active_hwnd_rect()); }

// A file's text with every line break as "\n"; none when it cannot be read or is not UTF-8.
std::optional<QString> read_text(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    QTextCodec::ConverterState state;
    QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0) return std::nullopt;
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Written whole with the platform's line breaks, put in place only once complete (a failure leaves
// the file as it was); a backup (Keep) never replaces a file that appeared under its name.
bool write_text(const QString& path, QString text, zuvo::OutputFile::Existing existing = zuvo::OutputFile::Existing::Replace) {
    if (zuvo::platform::is_windows()) text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    zuvo::OutputFile out(path, existing);
    return out.open() && out.write(text.toUtf8()) && out.commit() == zuvo::OutputFile::Put::Done;
}

// The first backup name not yet taken: f.bak, then f.bak.2, f.bak.3, ...
QString free_backup(const QString& path) {
    const QString first = path + QStringLiteral(".bak");
    if (!QFileInfo::exists(first)) return first;
    for (int n = 2;; ++n) {
        const QString next = first + QLatin1Char('.') + QString::number(n);
        if (!QFileInfo::exists(next)) return next;
    }
}

bool is_backup_name(const QString& name) {
    static const QRegularExpression re(QStringLiteral("\\.bak(\\.\\d+)?$"), QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

QString code_dir() { return QDir(QDir::homePath()).filePath(QStringLiteral("Documents/KESMAR_Code")); }

// Characters cmd.exe reads in a batch file's command line.
bool has_cmd_metacharacters(const QString& path) {
    for (const QChar c : path)
        if (QStringLiteral("&|<>^%!\"\r\n").contains(c)) return true;
    return false;
}

QString extension_of(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1) return QString();
    return name.mid(dot).toLower();
}

}  // namespace

bool _open_in_vscode(const QString& filepath, int line) {
    try {
        auto& runner = program_runner();
        const QString target = filepath + QLatin1Char(':') + QString::number(line);
        const QString local = qEnvironmentVariableIsSet("LOCALAPPDATA") ? qEnvironmentVariable("LOCALAPPDATA") : QString();
        const QString sep = zuvo::platform::is_windows() ? QStringLiteral("\\") : QStringLiteral("/");
        QStringList first = {QStringLiteral("Programs"), QStringLiteral("Microsoft VS Code"), QStringLiteral("Code.exe")};
        if (!local.isEmpty()) first.prepend(local);
        for (const QString& exe : {first.join(sep), QStringLiteral("C:\\Program Files\\Microsoft VS Code\\Code.exe")})
            if (QFileInfo::exists(exe)) return runner.start_detached(exe, {QStringLiteral("--goto"), target});
        bool on_path = false;
        if (zuvo::platform::is_windows()) {
            zuvo::platform::RunOptions o;
            o.program = QStringLiteral("where");
            o.args = QStringList{QStringLiteral("code")};
            o.timeout_ms = -1;
            on_path = runner.run(o).succeeded();
        } else {
            on_path = !runner.find(QStringLiteral("code")).isEmpty();
        }
        if (on_path) return runner.start_detached(QStringLiteral("code"), {QStringLiteral("--goto"), target});
        return false;
    } catch (...) {
        return false;
    }
}

std::optional<QString> _apply_fix_to_file(const QString& filepath, const QString& original_code,
                                          const QString& fixed_code) {
    if (!QFileInfo::exists(filepath)) return std::nullopt;
    const auto before = read_text(filepath);
    if (!before) return std::nullopt;
    const QString backup = free_backup(filepath);
    if (!write_text(backup, *before, zuvo::OutputFile::Existing::Keep)) return std::nullopt;
    QString content = *before;
    QString fixed = fixed_code;
    fixed.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString original = original_code;
    original.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const int at = original.isEmpty() ? -1 : content.indexOf(original);
    if (at >= 0)
        content.replace(at, original.size(), fixed);
    else
        content = fixed;
    if (!write_text(filepath, content)) return std::nullopt;
    return backup;
}

QString _offline_error_fix(const QString& error_text) {
    const QString e = error_text.toLower();
    if (e.contains(QLatin1String("modulenotfounderror")) || e.contains(QLatin1String("no module named"))) {
        static const QRegularExpression re(QStringLiteral("no module named '([^']+)'"));
        const auto m = re.match(e);
        const QString mod = m.hasMatch() ? m.captured(1) : QStringLiteral("package");
        return QStringLiteral("**Root Cause:** `") + mod + QStringLiteral("` install nahi\n**Fix:**\n```\npip install ") +
               mod + QStringLiteral("\n```");
    }
    if (e.contains(QLatin1String("syntaxerror")))
        return QStringLiteral("**Root Cause:** Syntax error — bracket/colon/indent missing\n**Fix:** Error line check karo");
    if (e.contains(QLatin1String("nameerror"))) {
        static const QRegularExpression re(QStringLiteral("name '([^']+)' is not defined"));
        const auto m = re.match(e);
        const QString var = m.hasMatch() ? m.captured(1) : QStringLiteral("variable");
        return QStringLiteral("**Root Cause:** `") + var + QStringLiteral("` defined nahi\n**Fix:**\n```python\n") + var +
               QStringLiteral(" = None\n```");
    }
    if (e.contains(QLatin1String("typeerror")))
        return QStringLiteral("**Root Cause:** Wrong data type\n**Fix:** `int(val)` ya `str(val)` use karo");
    if (e.contains(QLatin1String("permissionerror")))
        return QStringLiteral("**Root Cause:** Permission denied\n**Fix:** Admin mode mein CMD chalao");
    if (e.contains(QLatin1String("indentationerror")))
        return QStringLiteral("**Root Cause:** Indentation galat\n**Fix:** Sirf spaces use karo (4 per level)");
    return QStringLiteral("**Error:**\n") + zuvo::cut_chars(error_text, 300) +
           QStringLiteral("\n\n**Suggestion:** Full traceback KESMAR ko do");
}

QString debug_screenshot(const QString& save_path) {
    const QImage image = snap();
    if (image.isNull()) return QStringLiteral("❌ Screenshot nahi le saka");
    QString path = save_path;
    if (path.isEmpty()) path = QDir(DEBUG_DIR()).filePath(QStringLiteral("debug_") + time_stamp() + QStringLiteral(".png"));
    QString why;
    if (!zuvo::platform::save_image_file(image, path, nullptr, -1, &why))
        throw std::runtime_error(zuvo::u8(QStringLiteral("cannot save the image to ") + path + QStringLiteral(": ") + why));
    if (!HAS_TESS())
        return QStringLiteral("📸 Screenshot: ") + path +
               QStringLiteral("\n⚠️ OCR ke liye Tesseract install karo: 'ocr install karo' bolo KESMAR ko");
    const QString text = _ocr_with_tesseract(image);
    static const char* keywords[] = {"error", "exception", "traceback", "failed", "syntaxerror", "typeerror", "nameerror"};
    QStringList hits;
    for (const QString& line : text.toLower().split(QLatin1Char('\n'))) {
        for (const char* k : keywords)
            if (line.contains(QLatin1String(k))) {
                hits << line;
                break;
            }
    }
    if (!hits.isEmpty()) {
        QStringList listed;
        for (const QString& h : hits.mid(0, 10)) listed << QStringLiteral("  • ") + h;
        return QStringLiteral("📸 ") + path + QStringLiteral("\n🔴 Errors found:\n") + listed.join(QLatin1Char('\n')) +
               QStringLiteral("\n\nFull text:\n") + zuvo::cut_chars(text, 500);
    }
    return QStringLiteral("📸 ") + path + QStringLiteral("\n📄 Screen text:\n") + zuvo::cut_chars(text, 600);
}

QString debug_error(const QString& error_text, const QString& file_path, bool take_screenshot) {
    QString error = error_text;
    QImage image;
    QString b64;
    if (take_screenshot && error.isEmpty()) {
        image = snap();
        if (!image.isNull()) {
            b64 = _img_to_b64(image);
            error = _ocr_with_tesseract(image);
        }
    }
    if (error.isEmpty()) return QStringLiteral("❌ Error text nahi mila — error_text do ya screen pe error dikhao");
    QString code;
    if (!file_path.isEmpty() && QFileInfo::exists(file_path)) code = read_text(file_path).value_or(QString());
    const QString section = code.isEmpty() ? QString()
                                           : QStringLiteral("CODE FILE (") + file_path + QStringLiteral("):\n```\n") +
                                                 zuvo::cut_chars(code, 3000) + QStringLiteral("\n```");
    const QString prompt = QStringLiteral("You are an expert programmer debugging assistant.\n\nERROR:\n") + zuvo::cut_chars(error, 2000) +
                           QStringLiteral("\n\n") + section +
                           QStringLiteral("\n\nProvide:\n1. Root Cause — kya galat hai\n2. Fix — exact solution\n"
                                          "3. Fixed Code — corrected version\n\nReply in Hinglish. Be concise.");
    const QString answer = _ask_gemini(prompt, b64);
    const QString analysis = answer.isEmpty() ? _offline_error_fix(error) : answer;
    QString note;
    if (!image.isNull()) {
        const QString path = QDir(DEBUG_DIR()).filePath(QStringLiteral("error_") + time_stamp() + QStringLiteral(".png"));
        QString why;
        if (!zuvo::platform::save_image_file(image, path, "PNG", -1, &why))
            throw std::runtime_error(zuvo::u8(QStringLiteral("cannot save the image to ") + path + QStringLiteral(": ") + why));
        note = QStringLiteral("\n📸 Screenshot: ") + path;
    }
    return QStringLiteral("🐛 Debug Analysis:\n\n") + analysis + note;
}

QString debug_apply_fix(const QString& file_path, const QString& fixed_code, const QString& original_code,
                        bool open_vscode) {
    if (file_path.isEmpty()) return QStringLiteral("❌ file_path dena zaroori hai");
    QString path = file_path;
    if (!QFileInfo::exists(path)) {
        const QString wanted = QFileInfo(file_path).fileName();
        QString hit;
        const QDir dir(code_dir());
        if (dir.exists() && !wanted.isEmpty()) {
            for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
                if (is_backup_name(name) || !name.contains(wanted, Qt::CaseInsensitive)) continue;
                hit = dir.filePath(name);
                break;
            }
        }
        if (hit.isEmpty()) return QStringLiteral("❌ File nahi mili: ") + file_path;
        path = hit;
    }
    const auto backup = _apply_fix_to_file(path, original_code, fixed_code);
    if (!backup) return QStringLiteral("❌ Fix apply nahi hua: ") + path;
    QStringList lines = {QStringLiteral("✅ Fix applied: ") + QFileInfo(path).fileName(), QStringLiteral("   📁 ") + path,
                         QStringLiteral("   💾 Backup: ") + *backup};
    if (open_vscode) {
        if (_open_in_vscode(path)) {
            lines << QStringLiteral("   💻 VS Code mein khula");
        } else {
            lines << QStringLiteral("   📝 Default editor mein khula");
            if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString debug_run_and_check(const QString& file_path) {
    if (!QFileInfo::exists(file_path)) return QStringLiteral("❌ File nahi mili: ") + file_path;
    const QString ext = extension_of(file_path);
    QString program;
    QStringList args;
    if (ext == QLatin1String(".py")) {
        program = QStringLiteral("python");
        args = QStringList{file_path};
    } else if (ext == QLatin1String(".js")) {
        program = QStringLiteral("node");
        args = QStringList{file_path};
    } else if (ext == QLatin1String(".bat")) {
        if (has_cmd_metacharacters(file_path))
            return QStringLiteral("❌ Run error: the path holds characters the command interpreter would read as commands");
        program = file_path;
    } else {
        return QStringLiteral("❌ ") + ext + QStringLiteral(" directly run nahi kar sakta");
    }
    try {
        zuvo::platform::RunOptions o;
        o.program = program;
        o.args = args;
        o.timeout_ms = 30000;
        o.working_dir = QFileInfo(file_path).path();
        const auto out = program_runner().run(o);
        if (out.timed_out) return QStringLiteral("⏱️ 30s mein complete nahi hua — infinite loop check karo");
        if (!out.started) return QStringLiteral("❌ Run error: ") + program + QStringLiteral(" could not be started");
        const QString so = zuvo::strip(QString::fromLocal8Bit(out.out));
        if (out.exit_code == 0) return QStringLiteral("✅ Run successful!\n\nOutput:\n") + zuvo::cut_chars(so, 500);
        const QString se = zuvo::strip(QString::fromLocal8Bit(out.err));
        const QString error = se.isEmpty() ? so : se;
        return QStringLiteral("🔴 Error:\n") + zuvo::cut_chars(error, 300) + QStringLiteral("\n\n") + debug_error(error, file_path, false);
    } catch (const std::exception& e) {
        return QStringLiteral("❌ Run error: ") + QString::fromUtf8(e.what());
    }
}

}  // namespace dernwick
