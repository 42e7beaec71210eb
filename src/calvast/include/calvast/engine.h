#pragma once
// Runs the studio's website jobs through the coding-agent bridge: build or refine, a review
// (static check, then the page's runtime check) and up to two automatic fix rounds.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;

namespace scribbard {
class ZuvoCoderEngine;
}

namespace calvast {

constexpr int MAX_FIX_ROUNDS = 2;

// runtime_checker(folder, done): calls `done` exactly once on the GUI thread with the issues
// it found (nullopt or empty when none or when it could not run).
using RuntimeDone = std::function<void(const std::optional<QStringList>&)>;
using RuntimeChecker = std::function<void(const QString& folder, RuntimeDone done)>;

class StudioEngine : public QObject {
    Q_OBJECT
    // Read by the main window, which knows the engine only as a QObject.
    Q_PROPERTY(QStringList issues_left MEMBER issues_left)
public:
    // Time limit of one agent run in seconds, by run kind.
    static const std::map<QString, double> LIMIT_S;

    explicit StudioEngine(QObject* parent = nullptr);
    ~StudioEngine() override;

    bool available() const;
    // Throws std::runtime_error when the project folder cannot be made; nothing starts then.
    QString build(const QString& prompt);
    void refine(const QString& d, const QString& request);
    void cancel();

    QString dir;
    bool working = false;
    QString mode;
    int rounds = 0;
    RuntimeChecker runtime_checker;
    // Checks that still failed at the end of the last job (after its last fix round); empty
    // when its review was clean. The job's sig_done carries what its first run made.
    QStringList issues_left;
    std::map<QString, double> limit_s = LIMIT_S;  // tests scale these down

    scribbard::ZuvoCoderEngine* coder() const { return coder_.get(); }

signals:
    void sig_log(const QString& line);
    void sig_step(int step);
    void sig_files();
    void sig_ready(const QString& folder);
    void sig_done(const QString& folder, const QString& summary);
    void sig_error(const QString& message);

private:
    void _begin(const QString& mode, const QString& task, bool expect_files);
    void _start(const QString& task, bool expect_files);
    void _watchdog();
    void _on_tool(const QString& label);
    void _on_result(const QString& summary, bool ok);
    void _on_agent_done(const QString& summary);
    void _on_agent_error(const QString& msg);
    void _run_review(const QString& summary);
    void _finish(const QStringList& issues, const QString& summary);
    void _stop_agent();
    void _drop_empty_folder();

    bool ready_sent_ = false;
    QString built_;        // the summary of the job's first run
    bool live_ = false;    // an agent run of the current job may still report its end
    quint64 review_ = 0;   // identity of the review in progress
    QTimer* wd_ = nullptr;
    std::unique_ptr<scribbard::ZuvoCoderEngine> coder_;
};

}  // namespace calvast
