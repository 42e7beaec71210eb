#pragma once
// The older navy-and-cyan widget set: bottom control strip, key entry dialog, stats strip,
// tool sidebar and top bar. Ready classes; each carries its own colours and sheets.
#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QMap>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace fennick {

class ScreenShareButton;

class BottomControls : public QWidget {
    Q_OBJECT
public:
    BottomControls();

    // A pill button with a horizontal gradient from s1 through s2 to s3.
    static QPushButton* _btn(const QString& text, const QString& s1, const QString& s2, const QString& s3, int w,
                             int h);

    QPushButton* mute_btn = nullptr;
    QPushButton* speak_btn = nullptr;
    ScreenShareButton* screen_btn = nullptr;
    QPushButton* cam_btn = nullptr;
    QPushButton* voice_btn = nullptr;

signals:
    void sig_mute();
    void sig_speak();
    void sig_camera();
    void sig_voice();
    void sig_screenshare();
};

class ApiKeySetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit ApiKeySetupDialog(QWidget* parent = nullptr, const QString& current_api_key = QString());
    // The typed key without white space at either end.
    QString get_api_key() const;

    QLineEdit* key_input() const { return key_input_; }
    QLabel* status_label() const { return status_; }

private:
    QString api_key_;
    QLineEdit* key_input_ = nullptr;
    QLabel* status_ = nullptr;
};

class StatsWidget : public QFrame {
    Q_OBJECT
public:
    StatsWidget();

    static QLabel* _lbl(const QString& text, const QString& color, int size, bool bold, int w = 0);
    void _refresh();

    QLabel* weather_label() const { return weather_; }
    // battery, cpu, ram, time
    QLabel* value_label(const QString& key) const { return stat_lbls_.value(key); }

private:
    QLabel* weather_ = nullptr;
    QMap<QString, QLabel*> stat_lbls_;
};

class ToolRow : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class LeftSidebar : public QFrame {
    Q_OBJECT
public:
    explicit LeftSidebar(bool has_hexaloom = false);

    void update_mic_level(double rms);
    void update_screenshare_status(bool active);
    void update_hexaloom_status(bool building, const QString& msg = QString());
    void update_camera_status(bool active);
    void update_camera_frame(const QImage& img);

    QLabel* mic_level_label() const { return mic_level_lbl_; }
    QLabel* hexaloom_label() const { return hx_status_lbl_; }
    QLabel* screenshare_label() const { return ss_status_lbl_; }
    QLabel* camera_status_label() const { return cam_status_; }
    QLabel* camera_preview() const { return cam_lbl_; }

signals:
    void sig_tool_clicked(const QString& key);

private:
    ToolRow* _tool_row(const QString& key, const QString& icon, const QString& name, const QString& dark,
                       const QString& light);

    bool has_hexaloom_ = false;
    QLabel* mic_level_lbl_ = nullptr;
    QLabel* hx_status_lbl_ = nullptr;
    QLabel* ss_status_lbl_ = nullptr;
    QLabel* cam_status_ = nullptr;
    QLabel* cam_lbl_ = nullptr;
};

class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(const QString& live_model_key = QStringLiteral("3.1"));

    void set_model_label(const QString& key);
    void set_status(const QString& state, const QString& label);

    QLabel* status_label() const { return status_; }
    QPushButton* mode_button() const { return mode_btn_; }
    QPushButton* mic_button() const { return mic_sel_btn_; }
    QPushButton* api_button() const { return api_btn_; }
    QPushButton* model_button() const { return model_btn_; }

signals:
    void sig_mode();
    void sig_mic_select();
    void sig_api_change();
    void sig_model();

private:
    QLabel* status_ = nullptr;
    QPushButton* mode_btn_ = nullptr;
    QPushButton* mic_sel_btn_ = nullptr;
    QPushButton* api_btn_ = nullptr;
    QPushButton* model_btn_ = nullptr;
};

}  // namespace fennick
