#pragma once
// The home dashboard's painted gauges: a ring with a clockwise arc, and a battery outline.
#include <QColor>
#include <QString>
#include <QWidget>

namespace skelda {

// Drops the fraction toward zero and clamps into 0..100; throws std::invalid_argument for a
// value that is not a finite number.
int gauge_value(double v);

class Ring : public QWidget {
    Q_OBJECT
public:
    Ring(const QString& label, const QString& color);
    void set_value(double v);

    // Side of the ring square for a widget of w × h.
    static int side(int w, int h);
    // Span of the value arc in sixteenths of a degree (negative: clockwise).
    static int span(int value);

    QString label;
    QColor color;
    int value = 0;

protected:
    void paintEvent(QPaintEvent* e) override;
};

class BatteryStat : public QWidget {
    Q_OBJECT
public:
    BatteryStat();
    void set_value(double v);

    int value = 0;

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace skelda
