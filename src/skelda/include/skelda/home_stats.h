#pragma once
// The home dashboard's row of live gauges: CPU, RAM, storage and battery, sampled every 2 s.
#include <QFrame>

namespace skelda {

class Ring;
class BatteryStat;

class StatsCard : public QFrame {
    Q_OBJECT
public:
    explicit StatsCard(QWidget* parent = nullptr);
    // Samples the machine and feeds the gauges; a failing query ends this round quietly.
    void refresh();

    Ring* cpu;
    Ring* ram;
    Ring* disk;
    BatteryStat* bat;
};

}  // namespace skelda
