#pragma once
// The camera page's control surface: preview, start/describe/photo buttons, a settings card
// (auto-vision, frame speed, mirror, camera choice) and three statistics tiles.
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <map>

#include "glimmet/camera_view.h"
#include "glimmet/manager.h"
#include "glimmet/toggle_switch.h"

namespace glimmet {

struct StatCell {
    QFrame* frame = nullptr;
    QLabel* val = nullptr;
    QLabel* cap = nullptr;
};

class CameraVisionPanel : public QWidget {
    Q_OBJECT
public:
    // Pace key → frames per second to the model, in order.
    static const std::vector<std::pair<QString, double>>& SPEEDS();

    explicit CameraVisionPanel(vision::CameraVisionManager* camera_manager, QWidget* parent = nullptr);

    vision::CameraVisionManager* _mgr;
    CameraView* _view = nullptr;
    QPushButton* _start_btn = nullptr;
    QPushButton* _describe_btn = nullptr;
    QPushButton* _snap_btn = nullptr;
    ToggleSwitch* _auto_sw = nullptr;
    ToggleSwitch* _mirror_sw = nullptr;
    QWidget* _speed = nullptr;
    QLabel* _cam_lbl_sub = nullptr;
    QPushButton* _cam_btn = nullptr;
    StatCell _st_fps, _st_res, _st_sent;

signals:
    void sig_describe_now();
    void sig_auto_toggle(bool on);

public slots:
    void _on_toggle();
    void _on_auto(bool on);
    void _on_speed(const QString& key);
    void _on_snapshot();
    void _on_cam_next();
    void _on_state(const QString& state);
    void _on_stats(double fps, int sent, double ago, int w, int h);
    void _set_active(bool on);

private:
    void _build_ui();
    QVBoxLayout* _setting(const QString& title, const QString& sub, QWidget* widget, QLabel* sub_label = nullptr);
    StatCell _stat(const QString& value, const QString& caption);
    void _connect_signals();
};

}  // namespace glimmet
