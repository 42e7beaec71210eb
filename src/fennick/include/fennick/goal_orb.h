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
    const std::vector<Spark>& sparks() const { return sparks_; }
    double energy() const { return energy_; }
    double t() const { return t_; }
    const std::array<double, 3>& ring_phases() const { return rphase_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double t_ = 0.0;
    std::vector<Spark> sparks_;
    long long sc_ = 0;
    double energy_ = 0.0;
    std::array<double, 3> rphase_{{0.0, 1.0, 2.0}};
};

}  // namespace fennick
