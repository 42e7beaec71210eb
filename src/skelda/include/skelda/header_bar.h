#pragma once
// The top strip of the frameless main window: status pill with its menu, and window buttons.
#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace skelda {

// Stands in for a button of another bar: its calls become a new text for a menu entry.
class Proxy {
public:
    explicit Proxy(std::function<void(const QString&)> cb = {}) : cb_(std::move(cb)) {}
    void setText(const QString& t) const { if (cb_) cb_(t); }
    void set_sharing(bool on) const;

private:
    std::function<void(const QString&)> cb_;
};

class HeaderBar : public QWidget {
    Q_OBJECT
public:
    explicit HeaderBar(const QString& live_model_key = QStringLiteral("3.1"),
                       const std::vector<std::pair<QString, QString>>& models = {}, QWidget* parent = nullptr);

    // "error" shows Offline, anything else Online while a session is open; always echoes
    // sig_status_text.
    void set_status(const QString& state, const QString& label);
    // Whether a live session is open. While none is, the pill reads Offline whatever the state;
    // a new header counts one as open.
    void set_session(bool open);
    bool session_open() const { return _session; }
    void set_model_label(const QString& key);
    void set_mode_label(const QString& text);

    void _set_online(bool ok);
    void _toggle_max();

    QPushButton* _online = nullptr;
    QLabel* _dot = nullptr;
    QLabel* _otxt = nullptr;
    QLabel* _chev = nullptr;
    QMenu* _menu = nullptr;
    std::map<QString, QAction*> _act;
    QMenu* _model_menu = nullptr;
    QActionGroup* _model_group = nullptr;
    std::vector<std::pair<QString, QAction*>> _model_acts;
    std::vector<QPushButton*> _win_btns;  // minimise, maximise, close
    Proxy cam_btn, voice_btn, screen_btn;
    bool _session = true;
    bool _error = false;  // the last state was "error"

signals:
    void sig_mode();
    void sig_mic_select();
    void sig_api_change();
    void sig_model(const QString& key);
    void sig_voice();
    void sig_camera();
    void sig_screenshare();
    void sig_status_text(const QString& state, const QString& label);
    // Raised when a left press on the empty strip starts a window move (tests, diagnostics).
    void _move_started();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

}  // namespace skelda
