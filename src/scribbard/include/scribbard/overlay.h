#pragma once
// A frameless, non-modal dialog that lays the coding-agent panel over its parent window,
// follows that window and reports the run's end.
#include <QDialog>
#include <QString>
#include <optional>

namespace scribbard {

class ZuvoCoderPanel;

class ZuvoCoderOverlay : public QDialog {
    Q_OBJECT
public:
    explicit ZuvoCoderOverlay(QWidget* parent = nullptr);

    void show_panel(const QString& task, const std::optional<QString>& output_dir = std::nullopt);
    // Made when first asked for or shown: until then nothing of it is seen.
    ZuvoCoderPanel* panel() const;
    void setVisible(bool visible) override;

    bool eventFilter(QObject* obj, QEvent* event) override;

public slots:
    void hide_panel();

signals:
    void sig_done(const QString& summary);
    void sig_error(const QString& message);

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private slots:
    void _on_done(const QString& summary);
    void _on_error(const QString& msg);

private:
    void _fit_to_parent();

    mutable ZuvoCoderPanel* panel_ = nullptr;
};

}  // namespace scribbard
