#pragma once
// The coding-agent runner: starts the outside agent on one task at a time, follows its
// progress file, retries an attempt that fails or ends without files, and reports through
// signals delivered on the thread the runner lives in.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <map>
#include <optional>
#include <stdexcept>

#include "zuvo/json.h"

class QProcess;

namespace scribbard {

struct CoderTiming {
    int tail_ms = 150;          // how often the progress file is read
    int retry_pause_ms = 1500;  // pause between an ended attempt and the next launch
    int stop_wait_ms = 3000;    // how long stop() waits for a terminated child before killing
};

// Raised by run() when the output folder cannot be created.
class CoderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

extern const QString WEBSITE_INSTRUCTIONS;
extern const QString CREATE_FILES_REMINDER;
extern const QString RESUME_NOTE;
extern const QStringList FATAL_MARKERS;
extern const QString NODE_DOWNLOAD_URL;

class ZuvoCoderEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_ATTEMPTS = 3;

    explicit ZuvoCoderEngine(QObject* parent = nullptr);
    ~ZuvoCoderEngine() override;

    bool is_available() const;
    bool is_running() const { return running_; }

    // Throws CoderError when the output folder cannot be created; everything else is a signal.
    void run(const QString& task, const std::optional<QString>& output_dir = std::nullopt,
             const QString& provider = QStringLiteral("gemini"),
             const std::optional<QString>& model = std::nullopt, bool raw = false,
             bool expect_files = true);
    void stop();

    CoderTiming timing;

signals:
    void sig_tool(const QString& label);
    void sig_tool_result(const QString& summary, bool ok);
    void sig_text(const QString& text);  // declared for receivers; never emitted
    void sig_todos(const QVariantList& todos);
    void sig_notice(const QString& text);
    void sig_started(const QString& provider, const QString& model);
    void sig_done(const QString& summary);
    void sig_error(const QString& message);
    void sig_code_line(const QString& line);

private:
    struct Attempt;
    struct Ctx {
        QString task;
        QString dir;
        QString provider;
        std::optional<QString> model;
        int attempt = 0;
        bool expect_files = true;
    };

    static std::map<QString, double> _snapshot(const QString& d);
    void _launch(const QString& extra = QString());
    void _dispatch(Attempt* a, const zuvo::Json& ev);
    QStringList _new_files() const;
    void _attempt_done(Attempt* a, const QString& summary);
    void _attempt_failed(Attempt* a, const QString& msg);
    void _relaunch(Attempt* a, const QString& extra);
    void _out(Attempt* a);
    void _tail(Attempt* a);
    void _tail_pass(Attempt* a, bool final);
    void _exited(Attempt* a, int code, bool crashed);
    void _finish_exit(Attempt* a);
    bool _current(const Attempt* a) const;
    void _launch_failed(const QString& message);
    template <typename F>
    void _post(bool ending, F f);

    QPointer<QProcess> proc_;
    QString progress_file_;
    bool running_ = false;
    Ctx ctx_;
    std::map<QString, double> before_;
    bool attempt_over_ = false;
    QString module_dir_;
    QString coder_dir_;
    QString node_entry_;
    quint64 serial_ = 0;  // identity of the current run; late watchers of older runs are ignored
    quint64 stops_ = 0;   // counts stop() calls
    int sync_ = 0;        // inside run()
    QList<QPointer<QObject>> attempts_;
};

}  // namespace scribbard
