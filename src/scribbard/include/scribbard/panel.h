#pragma once
// Shows one coding-agent run live: state dot, status and Stop button, the agent's plan, its
// output lines (at most 300) and a footer line. Owns its own runner.
#include <QString>
#include <QVariantList>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace scribbard {

class ZuvoCoderEngine;

class ZuvoCoderPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int MAX_LINES = 300;

    explicit ZuvoCoderPanel(QWidget* parent = nullptr);
    ~ZuvoCoderPanel() override;

    void start_task(const QString& task, const std::optional<QString>& output_dir = std::nullopt);
    void closePanel();

    ZuvoCoderEngine* engine() const { return engine_.get(); }
    int line_count() const { return line_count_; }

signals:
    void sig_close();
    void sig_done(const QString& summary);
    void sig_error(const QString& message);

private slots:
    void _on_started(const QString& prov, const QString& model);
    void _on_tool(const QString& label);
    void _on_tool_result(const QString& summary, bool ok);
    void _on_text(const QString& delta);
    void _on_todos(const QVariantList& todos);
    void _on_notice(const QString& text);
    void _on_code_line(const QString& line);
    void _on_done(const QString& summary);
    void _on_error(const QString& msg);
    void _on_stop();

private:
    void _setup_ui();
    void _connect_engine();
    void _add_line(const QString& line);
    void _clear_code();
    void _clear_todos();
    void _set_dot(const char* color);

    std::unique_ptr<ZuvoCoderEngine> engine_;
    int line_count_ = 0;
    QLabel* dot_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* stop_btn_ = nullptr;
    QVBoxLayout* todo_layout_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* code_widget_ = nullptr;
    QVBoxLayout* code_vl_ = nullptr;
    QLabel* prog_ = nullptr;
};

}  // namespace scribbard
