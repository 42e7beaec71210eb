#pragma once
// A small painted on/off switch: a pill track that fills to red while a white knob slides.
#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace glimmet {

class ToggleSwitch : public QWidget {
    Q_OBJECT
public:
    explicit ToggleSwitch(bool checked = false, const QString& name = QStringLiteral("toggle"));

    bool isChecked() const { return on_; }
    // Silent unless `emit_signal`; the same state again does nothing at all.
    void setChecked(bool on, bool emit_signal = false);

    // Track colour at knob position t (0 off, 1 on).
    static QColor track_color(double t);

    double _pos = 0.0;
    QVariantAnimation* _anim = nullptr;

signals:
    void toggled(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void _set_pos(const QVariant& v);
    bool on_ = false;
};

}  // namespace glimmet
