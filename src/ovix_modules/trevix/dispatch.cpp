#include "trevix/dispatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>

#include "trevix/assignment.h"
#include "trevix/code.h"
#include "trevix/desktop.h"
#include "trevix/files.h"
#include "trevix/memory.h"
#include "trevix/module.h"
#include "trevix/vision.h"
#include "zuvo/args.h"
#include "zuvo/async.h"
#include "zuvo/clock.h"
#include "zuvo/text.h"

namespace trevix {

using zuvo::cut_chars;
using zuvo::qs;
using zuvo::u8;

namespace {

// The argument under `key`, or `fallback` when absent; a null stays null.
Json arg(const Json& args, const char* key, const Json& fallback) {
    const auto it = args.find(key);
    return it == args.end() ? fallback : *it;
}

QString text_arg(const Json& args, const char* key, const Json& fallback) {
    return need_text(arg(args, key, fallback), key);
}

long long int_arg(const Json& value, const char* what) {
    if (value.is_number_integer() || value.is_number_unsigned() || value.is_boolean()) return *zuvo::py_int(value);
    throw TypeError(std::string("'") + what + "' must be an integer, not " + value.type_name());
}

int coordinate(const Json& value, const char* what) {
    const auto v = zuvo::py_int(value);
    if (!v || value.is_boolean()) throw std::runtime_error(std::string(what) + " must be a number, not " + value.type_name());
    return int(*v);
}

// One webcam request's own hand-off: written by the capture thread, read by the request.
struct CamSlot {
    std::mutex m;
    QString path, error;
    std::atomic<bool> set{false};
};

// Capture threads that have not been collected yet. Never destroyed: a capture still running
// when the process ends is left alone.
std::mutex threads_lock;
std::list<std::unique_ptr<WebcamThread>>& cam_threads() {
    static auto* list = new std::list<std::unique_ptr<WebcamThread>>;
    return *list;
}

void sweep_threads() {
    std::lock_guard<std::mutex> l(threads_lock);
    auto& threads = cam_threads();
    for (auto it = threads.begin(); it != threads.end();) {
        if ((*it)->isFinished()) {
            (*it)->wait();
            it = threads.erase(it);
        } else {
            ++it;
        }
    }
}

QString webcam(const Json& args) {
    const Json prompt = arg(args, "analyze_prompt",
                            "Describe in detail what you see. Identify objects, people, colors, text, background.");
    if (const QString problem = folder_problem(CAM_DIR()); !problem.isEmpty()) return QStringLiteral("❌ Webcam error: ") + problem;
    sweep_threads();
    auto slot = std::make_shared<CamSlot>();
    auto thread = std::make_unique<WebcamThread>(CAM_DIR());
    QObject::connect(thread.get(), &WebcamThread::sig_ok, thread.get(), [slot](const QString& p) {
        std::lock_guard<std::mutex> l(slot->m);
        slot->path = p;
        slot->error.clear();
        slot->set = true;
    }, Qt::DirectConnection);
    QObject::connect(thread.get(), &WebcamThread::sig_error, thread.get(), [slot](const QString& e) {
        std::lock_guard<std::mutex> l(slot->m);
        slot->error = e;
        slot->path.clear();
        slot->set = true;
    }, Qt::DirectConnection);
    WebcamThread* raw = thread.get();
    {
        std::lock_guard<std::mutex> l(threads_lock);
        cam_threads().push_back(std::move(thread));
    }
    raw->start();
    for (int i = 0; i < 75; ++i) {
        zuvo::clock().sleep(0.2);
        if (slot->set) break;
    }
    QString path, error;
    {
        std::lock_guard<std::mutex> l(slot->m);
        path = slot->path;
        error = slot->error;
    }
    if (!error.isEmpty()) return QStringLiteral("❌ Webcam error: ") + error;
    if (path.isEmpty() || !QFileInfo::exists(path)) return QStringLiteral("❌ Photo capture failed");
    const QString description = _analyze_image_with_gemini(path, need_text(prompt, "prompt"));
    return QStringLiteral("📸 Photo captured: ") + QFileInfo(path).fileName() + QStringLiteral("\n\n🔍 Analysis:\n") +
           description + QStringLiteral("\n\n📁 Saved: ") + path;
}

QString screen(const Json& args) {
    const Json prompt = arg(args, "analyze_prompt",
                            "Describe what is visible on screen. Identify open applications, errors, code, text. Be "
                            "specific and helpful.");
    const auto path = ScreenCapture::capture();
    if (!path)
        return QStringLiteral("❌ Screenshot failed. Install: sudo apt install libxtst6 OR run under an X display "
                              "(Qt screen grab)");
    return QStringLiteral("🖥️ Screen analyzed\n\n👁️ What I see:\n") + _analyze_image_with_gemini(*path, need_text(prompt, "prompt"));
}

// Up to 4 MiB of a text file, its bytes that are no UTF-8 left out.
QString read_text_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.read(4 << 20));
}

// The answer for what the reader gave, by `action`: `label` names the kind in "read".
QString read_answer(const QString& label, const QString& name, const QString& text, const QString& act, bool is_act) {
    if (is_act && act == QLatin1String("read"))
        return QStringLiteral("📄 ") + label + QStringLiteral(" (") + name + QStringLiteral("):\n\n") + cut_chars(text, 4000);
    if (is_act && act == QLatin1String("summarize")) return QStringLiteral("📝 Summary:\n") + PDFReader::summarize(text);
    if (is_act && act == QLatin1String("quiz")) {
        const auto qs_ = PDFReader::quiz(text);
        if (qs_.empty()) return QStringLiteral("❌ Could not generate quiz");
        QStringList lines{QStringLiteral("📚 Quiz (%1 questions):").arg(qs_.size())};
        for (const QuizItem& q : qs_) lines << QStringLiteral("\n") + q.q + QStringLiteral("\nAnswer: ") + q.answer;
        return lines.join(QLatin1Char('\n'));
    }
    if (is_act && act == QLatin1String("ocr")) return QStringLiteral("📄 Content:\n") + cut_chars(text, 3000);
    return cut_chars(text, 2000);
}

QString read_file(const Json& args) {
    const Json action = arg(args, "action", "read");
    const Json file_path_v = arg(args, "file_path", "");
    if (!zuvo::truthy(file_path_v)) return QStringLiteral("📂 File path batao. Bol: '[filename] padho' ya full path do.");
    const QString file_path = need_text(file_path_v, "file_path");
    const QString ext = extension_of(file_path);
    const QString act = action.is_string() ? qs(action.get<std::string>()) : QString();
    const bool is_act = action.is_string();
    static const QStringList images = {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".tiff", ".webp"};
    const bool word_name = ext == QLatin1String(".docx") || ext == QLatin1String(".doc");
    const bool image_name = images.contains(ext);

    // The file: the path itself when something is there, else the first match of a search for
    // the name (a Word or PDF name prefers a match of its own kind).
    QString path = file_path;
    if (!QFileInfo::exists(file_path)) {
        const QStringList found = image_name ? FileBrowser::find_file(file_path) : FileBrowser::find_file(file_path, 3);
        if (found.isEmpty())
            return image_name ? QStringLiteral("❌ Image not found: ") + file_path : QStringLiteral("Not found: ") + file_path;
        path = found.first();
        if (!image_name)
            for (const QString& p : found) {
                const QString e = extension_of(p);
                if (word_name ? (e == QLatin1String(".docx") || e == QLatin1String(".doc")) : e == QLatin1String(".pdf")) {
                    path = p;
                    break;
                }
            }
    }
    const QString name = QFileInfo(path).fileName();

    // The reader is chosen by what the file is, not by its name.
    const ContentKind kind = content_kind(path);
    switch (kind) {
        case ContentKind::Missing:
            return QStringLiteral("File not found: ") + path;
        case ContentKind::NotAFile:
            return QStringLiteral("❌ Yeh file nahi hai (folder, device ya pipe): ") + path;
        case ContentKind::Unreadable:
            return QStringLiteral("❌ File padhi nahi ja saki (permission?): ") + path;
        case ContentKind::Empty:
            return QStringLiteral("❌ File khali hai (0 bytes): ") + path;
        case ContentKind::Pdf:
            return read_answer(QStringLiteral("PDF"), name, PDFReader::extract(path), act, is_act);
        case ContentKind::Word:
        case ContentKind::OldOffice:
            if (kind == ContentKind::Word || ext == QLatin1String(".doc")) {
                const QString text = DocReader::extract(path);
                if (is_act && act == QLatin1String("read"))
                    return QStringLiteral("📄 Word File (") + name + QStringLiteral("):\n\n") + cut_chars(text, 4000);
                if (is_act && act == QLatin1String("summarize")) return QStringLiteral("📝 Summary:\n") + PDFReader::summarize(text);
                return cut_chars(text, 3000);
            }
            break;
        case ContentKind::Image:
            return QStringLiteral("📄 Text extracted from image:\n\n") + extract_text_from_image(path);
        case ContentKind::Text:
            return read_answer(QStringLiteral("Text File"), name, zuvo::strip(read_text_file(path)), act, is_act);
        case ContentKind::Other:
            break;
    }
    return QStringLiteral("❌ ") + name +
           QStringLiteral(": yeh PDF, Word, image ya text file nahi hai — is format ko padh nahi sakte");
}

QString browse(const Json& args) {
    const Json action = arg(args, "action", "recent_files");
    const QString act = action.is_string() ? qs(action.get<std::string>()) : QStringLiteral("\x01");
    if (act == QLatin1String("recent_files")) return FileBrowser::recent_files();
    if (act == QLatin1String("find_pdfs")) {
        const QStringList found = FileBrowser::find_pdfs();
        if (found.isEmpty()) return QStringLiteral("No PDFs found");
        QStringList lines;
        for (int i = 0; i < found.size() && i < 15; ++i) lines << QStringLiteral("  • ") + found[i];
        return QStringLiteral("📄 PDFs:\n") + lines.join(QLatin1Char('\n'));
    }
    if (act == QLatin1String("find_file")) {
        const Json filename = arg(args, "filename", "");
        if (!zuvo::truthy(filename)) return QStringLiteral("❌ Filename batao");
        const QString name = need_text(filename, "filename");
        const QStringList found = FileBrowser::find_file(name);
        if (found.isEmpty()) return QStringLiteral("❌ '") + name + QStringLiteral("' nahi mila");
        QStringList lines;
        for (const QString& p : found) lines << QStringLiteral("  • ") + p;
        return QStringLiteral("🔍 Found:\n") + lines.join(QLatin1Char('\n'));
    }
    if (act == QLatin1String("list_folder"))
        return FileBrowser::list_folder(text_arg(args, "path", u8(QDir::homePath())));
    return QStringLiteral("Unknown action");
}

QString clipboard(const Json& args) {
    const Json action = arg(args, "action", "");
    const QString act = action.is_string() ? qs(action.get<std::string>()) : QStringLiteral("\x01");
    if (act == QLatin1String("get")) {
        const QString t = ClipboardAutomation::get();
        return t.isEmpty() ? QStringLiteral("Clipboard empty") : QStringLiteral("📋 Clipboard:\n") + cut_chars(t, 500);
    }
    if (act == QLatin1String("set"))
        return ClipboardAutomation::set(text_arg(args, "text", "")) ? QStringLiteral("✅ Clipboard set") : QStringLiteral("❌ Failed");
    if (act == QLatin1String("copy_from_app")) {
        const Copied c = ClipboardAutomation::copy_from_app(text_arg(args, "source_app", ""));
        if (!c.ok) return QStringLiteral("❌ ") + c.text;
        return QStringLiteral("📋 Copied:\n") + cut_chars(c.text, 500);
    }
    if (act == QLatin1String("paste_to_app")) {
        const QString dest = text_arg(args, "dest_app", "");
        return ClipboardAutomation::paste_to_app(dest, text_arg(args, "text", "")) ? QStringLiteral("✅ Pasted")
                                                                                  : QStringLiteral("❌ Failed");
    }
    if (act == QLatin1String("run_in_vscode")) {
        const QString clip = ClipboardAutomation::get();
        const Json r = ClipboardAutomation::run_in_vscode(text_arg(args, "text", u8(clip)));
        if (zuvo::truthy(r.value("success", Json(false))))
            return r.contains("message") ? py_str(r["message"]) : QStringLiteral("Done");
        return QStringLiteral("❌ ") + py_str(r.value("error", Json("")));
    }
    return QStringLiteral("Unknown action");
}

QString run_code(const Json& args) {
    const Json r = ErrorDetector::run_code(text_arg(args, "code", ""), arg(args, "timeout", 30));
    if (zuvo::truthy(r.value("needs_confirm", Json(false)))) return QStringLiteral("⚠️ Safety check: ") + py_str(r["error"]);
    if (!r.contains("success")) throw std::runtime_error("KeyError: 'success'");
    if (zuvo::truthy(r["success"]))
        return QStringLiteral("✅ Code successful:\n") + (r.contains("output") ? py_str(r["output"]) : QStringLiteral("(no output)"));
    const Json analysis = r.contains("analysis") && zuvo::truthy(r["analysis"]) ? r["analysis"] : Json::object();
    QString out = QStringLiteral("❌ Error:\n") + cut_chars(r.contains("error") ? py_str(r["error"]) : QString(), 400);
    const Json fix = analysis.value("fix", Json(""));
    if (zuvo::truthy(fix)) out += QStringLiteral("\n💡 Fix: ") + py_str(fix);
    return out;
}

QString analyze_error(const Json& args) {
    const Json a = ErrorDetector::analyze(text_arg(args, "error_text", ""));
    const QString line = a["line"].is_null() ? QStringLiteral("?") : py_str(a["line"]);
    return QStringLiteral("🔍 Error: ") + py_str(a["error_type"]) + QStringLiteral("\n  Line: ") + line +
           QStringLiteral("\n  Message: ") + py_str(a["message"]) + QStringLiteral("\n  💡 Fix: ") + py_str(a["fix"]);
}

QString screen_control(const Json& args) {
    if (!flags().INPUT_OK)
        return QStringLiteral("❌ ") + Automation::library_name() + QStringLiteral(" not installed: ") + Automation::install_hint();
    const Json action = arg(args, "action", "");
    try {
        const QString act = action.is_string() ? qs(action.get<std::string>()) : QStringLiteral("\x01");
        if (act == QLatin1String("click")) {
            const Json x = arg(args, "x", 0), y = arg(args, "y", 0);
            const QPoint at(coordinate(x, "x"), coordinate(y, "y"));
            Automation::click(at, zuvo::truthy(arg(args, "double", nullptr)) ? 2 : 1);
            return QStringLiteral("✅ Clicked (") + py_str(x) + QLatin1Char(',') + py_str(y) + QLatin1Char(')');
        }
        if (act == QLatin1String("type")) {
            Automation::type(text_arg(args, "text", ""), 0.03);
            return QStringLiteral("✅ Typed");
        }
        if (act == QLatin1String("hotkey")) {
            QStringList keys;
            for (const QString& k : text_arg(args, "keys", "").split(QLatin1Char(','))) keys << zuvo::strip(k);
            Automation::chord(keys);
            return QStringLiteral("✅ Hotkey: ") + keys.join(QLatin1Char('+'));
        }
        if (act == QLatin1String("scroll")) {
            const Json dir = arg(args, "direction", "down");
            const long long amount = int_arg(arg(args, "amount", 3), "amount");
            const bool down = dir.is_string() && dir.get<std::string>() == "down";
            Automation::scroll(int(down ? -amount : amount));
            return QStringLiteral("✅ Scrolled");
        }
        if (act == QLatin1String("move")) {
            Automation::move(QPoint(coordinate(arg(args, "x", 0), "x"), coordinate(arg(args, "y", 0), "y")));
            return QStringLiteral("✅ Moved");
        }
        return QStringLiteral("Unknown action");
    } catch (const std::exception& e) {
        return QStringLiteral("❌ Error: ") + QString::fromUtf8(e.what());
    }
}

QString assignment(const Json& args) {
    AssignmentGenerator gen;
    const QString title = text_arg(args, "title", "Assignment");
    const Json content_v = arg(args, "content", "");
    const QString student = text_arg(args, "student_name", "Student");
    const QString subject = text_arg(args, "subject", "General Studies");
    const Json out_v = arg(args, "output_filename", nullptr);
    if (!zuvo::truthy(content_v) || zuvo::len_chars(need_text(content_v, "content")) < 200)
        return QStringLiteral("❌ Content too short. Write full detailed content first (8+ sections, 200+ words each).");
    std::optional<QString> out_name;
    if (!out_v.is_null()) out_name = need_text(out_v, "output_filename");
    const QString result = gen.build_pdf(title, student, subject, need_text(content_v, "content"), out_name);
    if (!result.isEmpty() && QFileInfo::exists(result)) {
        return QStringLiteral("✅ Assignment PDF ready!\n📁 Path: ") + result + QStringLiteral("\n📊 Size: ") +
               QString::number(QFileInfo(result).size() / 1024) +
               QStringLiteral(" KB\nHeading: 14pt Times-Bold ✓\nBody: 12pt Times-Roman justified ✓");
    }
    return QStringLiteral("❌ PDF failed: ") + result;
}

QString save_memory(const Json& args) {
    const Json type = arg(args, "type", "note");
    const Json content_v = arg(args, "content", "");
    const QString content = need_text(content_v, "content");
    const QString title = args.contains("title") ? need_text(args["title"], "title") : cut_chars(content, 50);
    const Json tags_v = arg(args, "tags", "");
    const QString tags_text = need_text(tags_v, "tags");
    QStringList tags;
    for (const QString& t : tags_text.split(QLatin1Char(','))) {
        const QString s = zuvo::strip(t);
        if (!s.isEmpty()) tags << s;
    }
    QString error = folder_problem(MEM_DIR());
    if (!error.isEmpty()) return QStringLiteral("❌ Memory save nahi hui: ") + error;
    const bool saved = type.is_string() && type.get<std::string>() == "note"
                           ? KESMARMemory::add_note(title, content, tags, KESMARMemory::Write::now, &error)
                           : KESMARMemory::add_fact(content, QString(), &error);
    if (!saved) return QStringLiteral("❌ Memory save nahi hui: ") + error;
    return QStringLiteral("✅ Memory saved — ") + py_str(type) + QStringLiteral(": '") + title + QLatin1Char('\'');
}

QString search_memory(const Json& args) {
    const QString query = text_arg(args, "query", "");
    const long long limit = int_arg(arg(args, "limit", 5), "limit");
    if (const QString problem = folder_problem(MEM_DIR()); !problem.isEmpty())
        return QStringLiteral("❌ Memory nahi mil saki: ") + problem;
    const auto found = KESMARMemory::search(query, limit);
    if (found.empty()) return QStringLiteral("Koi memory nahi mili.");
    QStringList lines{QStringLiteral("🧠 %1 memories found:").arg(found.size())};
    for (const Json& r : found) {
        if (!r.contains("type")) throw std::runtime_error("KeyError: 'type'");
        QString text;
        for (const char* k : {"content", "fact", "title"})
            if (r.contains(k) && zuvo::truthy(r[k])) {
                text = py_str(r[k]);
                break;
            }
        lines << QStringLiteral("  [") + py_str(r["type"]) + QStringLiteral("] ") + cut_chars(text, 180);
    }
    return lines.join(QLatin1Char('\n'));
}

QString memory_summary() {
    if (const QString problem = folder_problem(MEM_DIR()); !problem.isEmpty())
        return QStringLiteral("❌ Memory nahi mil saki: ") + problem;
    const Json s = KESMARMemory::get_summary();
    const QString recent = KESMARMemory::get_recent_context(8);
    return QStringLiteral("🧠 Memory:\n  Conversations:") + py_str(s["conversations"]) + QStringLiteral("\n  Notes:") +
           py_str(s["notes"]) + QStringLiteral("\n  Facts:") + py_str(s["facts"]) + QStringLiteral("\n\nRecent:\n") +
           (recent.isEmpty() ? QStringLiteral("(none yet)") : recent);
}

QThreadPool& pool() {
    static QThreadPool* p = [] {
        auto* tp = new QThreadPool();
        tp->setMaxThreadCount(4);
        tp->setExpiryTimeout(30000);
        return tp;
    }();
    return *p;
}

}  // namespace

QString run_feature(const QString& name, const Json& args) {
    if (!args.is_object()) throw TypeError("args must be a dict, not " + std::string(args.type_name()));
    if (name == QLatin1String("save_memory")) return save_memory(args);
    if (name == QLatin1String("search_memory")) return search_memory(args);
    if (name == QLatin1String("get_memory_summary")) return memory_summary();
    if (name == QLatin1String("take_webcam_photo")) return webcam(args);
    if (name == QLatin1String("analyze_screen")) return screen(args);
    if (name == QLatin1String("read_file")) return read_file(args);
    if (name == QLatin1String("browse_files")) return browse(args);
    if (name == QLatin1String("clipboard_action")) return clipboard(args);
    if (name == QLatin1String("run_code")) return run_code(args);
    if (name == QLatin1String("analyze_error")) return analyze_error(args);
    if (name == QLatin1String("screen_control")) return screen_control(args);
    if (name == QLatin1String("create_assignment_pdf")) return assignment(args);
    return QStringLiteral("Unknown tool: ") + name;
}

void dispatch_advanced_feature(const QString& name, const Json& args, QObject* context, zuvo::ToolDone done,
                               zuvo::ToolFailed failed) {
    if (!args.is_object()) {
        zuvo::tool_fail(context, done, failed, QStringLiteral("args must be a dict, not ") + QLatin1String(args.type_name()));
        return;
    }
    auto outcome = std::make_shared<std::pair<bool, QString>>();
    auto work = [name, args, outcome] {
        try {
            outcome->second = run_feature(name, args);
            outcome->first = true;
        } catch (const std::exception& e) {
            outcome->second = zuvo::scrub_secrets(QString::fromUtf8(e.what()));
        } catch (...) {
            outcome->second = QStringLiteral("unknown error");
        }
    };
    if (!context) {
        // No thread to answer on: the pool job answers itself.
        pool().start([work, done, failed, outcome] {
            work();
            if (outcome->first) zuvo::tool_reply(nullptr, done, outcome->second);
            else zuvo::tool_fail(nullptr, done, failed, outcome->second);
        });
        return;
    }
    zuvo::run_async_void(
        context, work,
        [context, done, failed, outcome] {
            if (outcome->first) zuvo::tool_reply(context, done, outcome->second);
            else zuvo::tool_fail(context, done, failed, outcome->second);
        },
        {}, &pool());
}

}  // namespace trevix
