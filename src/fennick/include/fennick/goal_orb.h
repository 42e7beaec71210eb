#pragma once
// The particle orb of the older widget set: star field, halo, sparks, three breathing rings,
// a pulsing core and the name, coloured and paced by the assistant state.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <utility>
#include <vector>

namespace fennick {

class GoalOrb : public QWidget {
    Q_OBJECT
public:
    struct Spark {
        double x, y, vx, vy, life, sz;
        QString col;
    };
    static constexpr int MAX_SPARKS = 400;

    explicit GoalOrb(QWidget* parent = nullptr);

    void set_state(const QString& s);
    void set_energy(double e);

    // (ring colours, core colour) of the current state.
    std::pair<QStringList, QString> _colors() const;
    void _new_spark();
    void _tick();

    QString state = QStringLiteral("idle");
    const std::vector<Spark>& sparks() const { return _sparks; }
    double energy() const { return _energy; }
    double t() const { return _t; }
    const std::array<double, 3>& ring_phases() const { return _rphase; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _t = 0.0;
    std::vector<Spark> _sparks;
    long long _sc = 0;
    double _energy = 0.0;
    std::array<double, 3> _rphase{{0.0, 1.0, 2.0}};
};

}  // namespace fennick
