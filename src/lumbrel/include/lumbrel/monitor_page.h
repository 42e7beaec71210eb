#pragma once
// The "System Monitor" page: ring gauges, live charts, uptime chip, system facts and the top
// processes, fed by a sampler that runs only while the page is shown.
#include <QString>
#include <array>

#include "lumbrel/sys_sampler.h"
#include "skelda/page_base.h"

class QBoxLayout;
class QFrame;
class QGridLayout;
class QLabel;

namespace lumbrel {

class Bus;
class LiveChart;
class ProcessTable;
class RingGauge;

// "1d 1h 1m", "0h 59m".
QString fmt_uptime(double sec);

class SystemMonitorPage : public skelda::PageBase {
    Q_OBJECT
public:
    explicit SystemMonitorPage(Bus* bus);

    void on_show() override;
    void place_tiles(int cols);
    void apply(const Sample& d);

    Bus* bus;
    bool info_shown = false;
    int cols = 4;
    QLabel* chip = nullptr;
    RingGauge* g_cpu = nullptr;
    RingGauge* g_ram = nullptr;
    RingGauge* g_disk = nullptr;
    RingGauge* g_bat = nullptr;
    std::array<RingGauge*, 4> gauges{};
    std::array<QFrame*, 4> cards{};
    QGridLayout* tiles = nullptr;
    LiveChart* c_perf = nullptr;
    LiveChart* c_net = nullptr;
    QBoxLayout* charts = nullptr;
    ProcessTable* procs = nullptr;
    QGridLayout* info = nullptr;
    SysSampler* sampler = nullptr;

protected:
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};

}  // namespace lumbrel
