#pragma once
// The coding-agent panel's title band, task rows and output rows.
#include <QColor>
#include <QLabel>
#include <QMap>
#include <QVariant>
#include <QWidget>

class QTimer;

namespace scribbard {

// The painted title band with a slowly pulsing glow line. The pulse's timer runs only while the
// band is shown, and goes on from the phase where it stopped.
class AnimatedHeader : public QWidget {
    Q_OBJECT
public:
    explicit AnimatedHeader(QWidget* parent = nullptr);
    double phase() const { return phase_; }
    bool pulsing() const;
    // Glow-line alpha (20..160) and title green (100..240) at a phase.
    static int glow_alpha(double phase);
    static int title_green(double phase);

public slots:
    void _tick();

protected:
    void paintEvent(QPaintEvent* _) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    double phase_ = 0.0;
    QTimer* timer_;
};

// One to-do item of the agent's plan: a status icon and the item's text.
class TodoItem : public QWidget {
    Q_OBJECT
public:
    static const QMap<QString, QString> IC;  // status -> icon
    static const QMap<QString, QString> CL;  // status -> icon colour
    explicit TodoItem(const QVariant& item, QWidget* parent = nullptr);
};

// One output line, coloured by what it says.
class CodeLine : public QLabel {
    Q_OBJECT
public:
    explicit CodeLine(const QString& line, QWidget* parent = nullptr);
    static QString _col(const QString& line);
};

}  // namespace scribbard
