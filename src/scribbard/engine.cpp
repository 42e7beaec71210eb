#include "scribbard/engine.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextCodec>
#include <QTextDecoder>
#include <QTimer>
#include <deque>
#include <memory>

#include "scribbard/contract.h"
#include "scribbard/website.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace scribbard {

using zuvo::Json;

const QString WEBSITE_INSTRUCTIONS = QStringLiteral(
    "[ZUVO instructions] Build this as a complete, modern, responsive website. Create ONE NEW "
    "subfolder (short kebab-case name based on the project) inside the current working directory "
    "and put ALL files there (index.html, style.css, script.js, assets). Use real polished content "
    "(no lorem ipsum), semantic accessible HTML, mobile-first CSS. Finish with a one-line summary "
    "and the folder name.");
const QString CREATE_FILES_REMINDER = QStringLiteral(
    "IMPORTANT: You MUST actually create the files now using your file-writing tools. Do not just "
    "describe the plan.");
const QString RESUME_NOTE = QStringLiteral(
    "[Previous attempt was interrupted. Check the files already created in the working directory "
    "and complete ONLY the remaining parts; do not recreate finished files.]");
const QStringList FATAL_MARKERS = {"API key", "API_KEY", "401", "403", "429", "quota", "Node.js nahi"};
const QString NODE_DOWNLOAD_URL = QStringLiteral("https://nodejs.org/en/download");

namespace {

constexpr int KEPT_LINES = 12;
constexpr int FAILURE_LINES = 4;
constexpr int NOTICE_CHARS = 70;

QString joined(const std::deque<QString>& lines, size_t last_n) {
    QStringList out;
    const size_t from = lines.size() > last_n ? lines.size() - last_n : 0;
    for (size_t i = from; i < lines.size(); ++i) out << lines[i];
    return out.join(QLatin1Char('\n'));
}

QVariant to_variant(const Json& v) {
    switch (v.type()) {
    case Json::value_t::object: {
        QVariantMap m;
        for (auto it = v.begin(); it != v.end(); ++it) m.insert(zuvo::qs(it.key()), to_variant(it.value()));
        return m;
    }
    case Json::value_t::array: {
        QVariantList l;
        for (const Json& x : v) l << to_variant(x);
        return l;
    }
    case Json::value_t::string: return zuvo::qs(v.get<std::string>());
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer: return qlonglong(v.get<long long>());
    case Json::value_t::number_unsigned: return qulonglong(v.get<unsigned long long>());
    case Json::value_t::number_float: return v.get<double>();
    default: return QVariant();
    }
}

}  // namespace

// One launch of the agent: its child, progress file and the two watchers' state.
struct ZuvoCoderEngine::Attempt : QObject {
    quint64 serial = 0;
    int number = 0;
    QString pf;
    qint64 pos = 0;
    QProcess* proc = nullptr;
    QTimer* timer = nullptr;
    std::unique_ptr<QTextDecoder> decoder;
    QString pending;               // output text after the last line end
    std::deque<QString> last;      // the most recent output lines
    bool reading = false;          // a pass over the progress file is handing out events
    bool want_final = false;       // a final pass was asked for during that pass
    bool tail_done = false;
    bool exited = false;
    bool exit_handled = false;
    bool crashed = false;
    int exit_code = 0;
};

// Watcher signals are queued, as if they came from a thread of their own, so receivers may
// stop or restart the runner from a slot. At delivery, a run that has been replaced hears
// nothing more, and a stopped run hears none of its endings.
template <typename F>
void ZuvoCoderEngine::_post(bool ending, F f) {
    if (sync_ > 0) {  // inside run(): reported before run returns
        f();
        return;
    }
    const quint64 serial = serial_, stops = stops_;
    QMetaObject::invokeMethod(
        this,
        [this, serial, stops, ending, f = std::move(f)] {
            if (serial_ != serial || (ending && stops_ != stops)) return;
            f();
        },
        Qt::QueuedConnection);
}

ZuvoCoderEngine::ZuvoCoderEngine(QObject* parent)
    : QObject(parent),
      module_dir_(module_dir()),
      coder_dir_(coder_dir(module_dir_)),
      node_entry_(node_entry(module_dir_)) {}

ZuvoCoderEngine::~ZuvoCoderEngine() {
    running_ = false;
    for (const QPointer<QObject>& o : attempts_) {
        auto* a = static_cast<Attempt*>(o.data());
        if (!a || !a->proc) continue;
        a->proc->disconnect(this);
        a->proc->disconnect(a);
        if (a->proc->state() != QProcess::NotRunning) {
            a->proc->kill();
            a->proc->waitForFinished(1000);
        }
    }
}

bool ZuvoCoderEngine::is_available() const { return QFileInfo(node_entry_).isFile(); }

bool ZuvoCoderEngine::_current(const Attempt* a) const {
    return a->serial == serial_ && a->number == ctx_.attempt;
}

void ZuvoCoderEngine::run(const QString& task, const std::optional<QString>& output_dir,
                          const QString& provider, const std::optional<QString>& model, bool raw,
                          bool expect_files) {
    ++sync_;
    struct Leave {
        int& n;
        ~Leave() { --n; }
    } leave{sync_};
    if (running_) {
        emit sig_error(QStringLiteral("ZUVO Coder already running!"));
        return;
    }
    if (!is_available()) {
        emit sig_error(QStringList{QStringLiteral("ZUVO Coder build nahi mili!"),
                                   QDir::toNativeSeparators(node_entry_),
                                   QStringLiteral("Fix: zuvo_coder/ mein 'npm install && npm run build' chalao")}
                           .join(QLatin1Char('\n')));
        return;
    }
    QString dir = output_dir ? *output_dir : QDir::home().filePath(QStringLiteral("ZUVO_Websites"));
    // The agent runs in its own folder, so a relative folder would point somewhere else for it.
    dir = QDir(dir).absolutePath();
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir())
        throw CoderError("ZUVO Coder output folder nahi bana: " + zuvo::u8(QDir::toNativeSeparators(dir)));

    std::optional<QString> m = model;
    if (!m && provider == QLatin1String("gemini")) m = QStringLiteral("gemini-3.5-flash-lite");

    QString text = task;
    if (!raw && (is_website_command(task) || task.toLower().contains(QLatin1String("website"))))
        text += QStringLiteral("\n\n") + WEBSITE_INSTRUCTIONS;

    running_ = true;
    ++serial_;
    ctx_ = Ctx{text, dir, provider, m, 0, expect_files};
    _launch();
}

void ZuvoCoderEngine::_launch_failed(const QString& message) {
    running_ = false;
    if (!progress_file_.isEmpty()) QFile::remove(progress_file_);
    _post(true, [this, message] { emit sig_error(message); });
}

void ZuvoCoderEngine::_launch(const QString& extra) {
    ctx_.attempt += 1;
    attempt_over_ = false;
    before_ = _snapshot(ctx_.dir);

    progress_file_.clear();  // the last attempt's file goes with its process
    const QString pf = create_progress_file();
    if (pf.isEmpty()) {
        _launch_failed(QStringLiteral("ZUVO Coder progress file nahi bani (temp folder check karo)"));
        return;
    }
    progress_file_ = pf;

    const QString program = _node();
    const QStringList args = command_arguments(node_entry_, ctx_.task + extra, ctx_.dir, pf,
                                               ctx_.provider, ctx_.model);
    const ChildEnvironment env = child_environment(module_dir_);
    if (!env.error.isEmpty()) {
        _launch_failed(env.error);
        return;
    }
    if (!program_exists(program)) {
        _launch_failed(QStringList{QStringLiteral("Node.js nahi mila!"),
                                   NODE_DOWNLOAD_URL + QStringLiteral(" install karo"),
                                   QStringLiteral("Phir: zuvo_coder/ mein 'npm install && npm run build'")}
                           .join(QLatin1Char('\n')));
        return;
    }

    auto* a = new Attempt;
    a->setParent(this);
    a->serial = serial_;
    a->number = ctx_.attempt;
    a->pf = pf;
    a->decoder.reset(QTextCodec::codecForName("UTF-8")->makeDecoder());
    attempts_.removeAll(QPointer<QObject>());
    attempts_ << QPointer<QObject>(a);
    a->proc = new QProcess(a);
    a->proc->setProgram(program);
    a->proc->setArguments(args);
    a->proc->setWorkingDirectory(coder_dir_);
    a->proc->setProcessEnvironment(env.env);
    a->proc->setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_WIN
    a->proc->setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* cpa) { cpa->flags |= CREATE_NO_WINDOW; });
#endif
    connect(a->proc, &QProcess::readyReadStandardOutput, a, [this, a] { _out(a); });
    connect(a->proc, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), a,
            [this, a](int code, QProcess::ExitStatus status) { _exited(a, code, status == QProcess::CrashExit); });
    a->proc->start(QIODevice::ReadOnly);
    if (!a->proc->waitForStarted(30000)) {
        const QString why = zuvo::scrub_secrets(a->proc->errorString());
        a->proc->disconnect(a);
        a->deleteLater();
        _launch_failed(QStringLiteral("ZUVO Coder start nahi hua: ") + why);
        return;
    }
    proc_ = a->proc;

    a->timer = new QTimer(a);
    a->timer->setInterval(timing.tail_ms);
    connect(a->timer, &QTimer::timeout, a, [this, a] { _tail(a); });
    a->timer->start();
    _tail(a);  // the first read happens at once
}

// ---- output reader ----

void ZuvoCoderEngine::_out(Attempt* a) {
    if (!a->proc) return;
    a->pending += a->decoder->toUnicode(a->proc->readAllStandardOutput());
    int start = 0;
    for (int i = 0; i < a->pending.size(); ++i) {
        const QChar c = a->pending[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) continue;
        const QString line = a->pending.mid(start, i - start);
        start = i + 1;
        if (line.isEmpty()) continue;
        a->last.push_back(line);
        while (a->last.size() > size_t(KEPT_LINES)) a->last.pop_front();
        _post(false, [this, line] { emit sig_code_line(line); });
    }
    a->pending.remove(0, start);
}

void ZuvoCoderEngine::_exited(Attempt* a, int code, bool crashed) {
    _out(a);
    if (a->decoder->needsMoreData()) a->pending += QChar(QChar::ReplacementCharacter);
    if (!a->pending.isEmpty()) {  // a last line without its line end
        const QString line = a->pending;
        a->pending.clear();
        a->last.push_back(line);
        while (a->last.size() > size_t(KEPT_LINES)) a->last.pop_front();
        _post(false, [this, line] { emit sig_code_line(line); });
    }
#ifndef Q_OS_WIN
    if (crashed) code = -code;  // killed by a signal
#endif
    a->exited = true;
    a->exit_code = code;
    a->crashed = crashed;
    if (!a->reading) _finish_exit(a);
}

void ZuvoCoderEngine::_finish_exit(Attempt* a) {
    if (a->exit_handled) return;
    a->exit_handled = true;
    _tail_pass(a, true);  // events written just before the exit still count
    // The attempt is over and its file read to the end: nothing of it stays in the temp folder.
    QFile::remove(a->pf);
    const QString tail = joined(a->last, FAILURE_LINES);
    if (a->crashed || a->exit_code != 0) {
        _attempt_failed(a, QStringLiteral("ZUVO Coder process error (exit %1)\n").arg(a->exit_code) + tail);
    } else {
        // A clean exit that reported neither a result nor an error still ends the attempt.
        _attempt_failed(a, QStringLiteral("ZUVO Coder bina result ke band ho gaya (exit 0)\n") + tail);
    }
    a->deleteLater();
}

// ---- event follower ----

void ZuvoCoderEngine::_tail(Attempt* a) {
    if (a->tail_done) return;
    const bool alive = a->proc && a->proc->state() != QProcess::NotRunning;
    if (running_ && _current(a) && alive) {
        _tail_pass(a, false);
    } else {
        _tail_pass(a, true);
    }
}

void ZuvoCoderEngine::_tail_pass(Attempt* a, bool final) {
    if (a->tail_done) return;
    if (a->reading) {  // asked again from inside a slot: finish after the current pass
        a->want_final = a->want_final || final;
        return;
    }
    QPointer<Attempt> guard(a);
    a->reading = true;
    bool last = final;
    for (;;) {
        if (last) {
            a->tail_done = true;
            if (a->timer) a->timer->stop();
        }
        EventBatch batch = read_event_lines(a->pf, a->pos, last);
        a->pos = batch.pos;
        for (const Json& ev : batch.events) {
            try {
                _dispatch(a, ev);
            } catch (...) {
                // An event its receiver cannot take is dropped.
            }
            if (!guard) return;
        }
        if (last || !a->want_final) break;
        last = true;
    }
    a->reading = false;
    if (a->exited) _finish_exit(a);
}

void ZuvoCoderEngine::_dispatch(Attempt* a, const Json& ev) {
    if (!ev.is_object() || a->serial != serial_) return;  // a later run owns the signals now
    const auto member = [&ev](const char* name) -> const Json* {
        auto it = ev.find(name);
        return it == ev.end() ? nullptr : &*it;
    };
    const auto text = [&](const char* name, const char* def, bool& ok) -> QString {
        const Json* v = member(name);
        if (!v) return QString::fromUtf8(def);
        if (!v->is_string()) {
            ok = false;
            return QString();
        }
        return zuvo::qs(v->get<std::string>());
    };
    const Json* t = member("type");
    const std::string type = (t && t->is_string()) ? t->get<std::string>() : std::string();
    bool ok = true;
    if (type == "started") {
        const QString provider = text("provider", "?", ok);
        const QString model = text("model", "?", ok);
        if (ok) _post(false, [this, provider, model] { emit sig_started(provider, model); });
    } else if (type == "tool") {
        const QString label = text("label", "Working...", ok);
        if (ok) _post(false, [this, label] { emit sig_tool(label); });
    } else if (type == "tool_result") {
        const QString summary = text("summary", "", ok);
        const Json* good = member("ok");
        if (good && !good->is_boolean()) return;
        const bool result = good ? good->get<bool>() : true;
        if (ok) _post(false, [this, summary, result] { emit sig_tool_result(summary, result); });
    } else if (type == "todos") {
        const Json* todos = member("todos");
        if (todos && !todos->is_array()) return;
        QVariantList list;
        if (todos)
            for (const Json& item : *todos)
                list << to_variant(item);
        _post(false, [this, list] { emit sig_todos(list); });
    } else if (type == "notice") {
        const QString notice = text("text", "", ok);
        if (ok) _post(false, [this, notice] { emit sig_notice(notice); });
    } else if (type == "done") {
        const QString summary = text("summary", "Website ready!", ok);
        if (ok)
            _attempt_done(a, summary);
        else
            _attempt_failed(a, QStringLiteral("ZUVO Coder ka result samajh nahi aaya (summary text nahi hai)"));
    } else if (type == "error") {
        const Json* m = member("message");
        QString message = QStringLiteral("Error");
        if (m) message = m->is_string() ? zuvo::qs(m->get<std::string>()) : zuvo::qs(zuvo::json_dumps(*m));
        _attempt_failed(a, message);
    }
}

// ---- files ----

std::map<QString, double> ZuvoCoderEngine::_snapshot(const QString& d) {
    std::map<QString, double> out;
    QDirIterator it(d, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (!info.exists()) continue;  // vanished during the walk
        const QDateTime t = info.fileTime(QFileDevice::FileModificationTime);
        if (!t.isValid()) continue;
        out[path] = double(t.toMSecsSinceEpoch()) / 1000.0;
    }
    return out;
}

QStringList ZuvoCoderEngine::_new_files() const {
    QStringList out;
    for (const auto& [path, mtime] : _snapshot(ctx_.dir)) {
        auto it = before_.find(path);
        if (it == before_.end() || mtime > it->second) out << path;
    }
    return out;
}

// ---- ending an attempt ----

void ZuvoCoderEngine::_attempt_done(Attempt* a, const QString& summary) {
    if (!_current(a) || !running_ || attempt_over_) return;
    attempt_over_ = true;
    const QStringList files = _new_files();
    if (!files.isEmpty() || !ctx_.expect_files) {
        running_ = false;
        _post(true, [this, summary] { emit sig_done(summary); });
        return;
    }
    if (ctx_.attempt < MAX_ATTEMPTS) {
        const QString notice =
            QStringLiteral("Model ne koi file nahi banayi — retry %1/%2").arg(ctx_.attempt).arg(MAX_ATTEMPTS - 1);
        _post(true, [this, notice] { emit sig_notice(notice); });
        _relaunch(a, QStringLiteral("\n\n") + CREATE_FILES_REMINDER);
        return;
    }
    running_ = false;
    _post(true, [this] {
        emit sig_error(QStringLiteral(
            "ZUVO Coder ne koi file nahi banayi (model ne kaam nahi kiya). Dobara try karo ya prompt detail mein do."));
    });
}

void ZuvoCoderEngine::_attempt_failed(Attempt* a, const QString& msg) {
    if (!_current(a) || !running_ || attempt_over_) return;
    attempt_over_ = true;
    bool fatal = false;
    for (const QString& marker : FATAL_MARKERS)
        if (msg.contains(marker)) fatal = true;
    if (!fatal && ctx_.attempt < MAX_ATTEMPTS) {
        const int nl = msg.indexOf(QLatin1Char('\n'));
        const QString first = zuvo::cut_chars(nl < 0 ? msg : msg.left(nl), NOTICE_CHARS);
        const QString notice =
            QStringLiteral("Error aaya — retry %1/%2: ").arg(ctx_.attempt).arg(MAX_ATTEMPTS - 1) + first;
        _post(true, [this, notice] { emit sig_notice(notice); });
        _relaunch(a, QStringLiteral("\n\n") + RESUME_NOTE);
        return;
    }
    running_ = false;
    _post(true, [this, msg] { emit sig_error(msg); });
}

void ZuvoCoderEngine::_relaunch(Attempt* a, const QString& extra) {
    if (a->proc && a->proc->state() != QProcess::NotRunning) a->proc->terminate();
    const quint64 serial = serial_;
    const int number = a->number;
    QTimer::singleShot(timing.retry_pause_ms, this, [this, serial, number, extra] {
        // A stop, or a new run, during the pause wins.
        if (running_ && serial_ == serial && ctx_.attempt == number) _launch(extra);
    });
}

// ---- stopping ----

void ZuvoCoderEngine::stop() {
    running_ = false;
    ++stops_;
    if (proc_ && proc_->state() != QProcess::NotRunning) {
        QPointer<QProcess> p = proc_;
        p->terminate();
        if (p && !p->waitForFinished(timing.stop_wait_ms) && p && p->state() != QProcess::NotRunning)
            p->kill();
    }
    // Children of earlier attempts that ignored their terminate go too.
    for (const QPointer<QObject>& o : attempts_) {
        auto* a = static_cast<Attempt*>(o.data());
        if (a && a->proc && a->proc->state() != QProcess::NotRunning) a->proc->kill();
    }
    if (!progress_file_.isEmpty() && QFile::exists(progress_file_)) QFile::remove(progress_file_);
    proc_ = nullptr;
}

}  // namespace scribbard
#include "scribbard/moc_engine.cpp"
