#include "lumbrel/monitor_page.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <cmath>

#include "lumbrel/bus.h"
#include "lumbrel/kit.h"
#include "lumbrel/live_chart.h"
#include "lumbrel/process_table.h"
#include "lumbrel/ring_gauge.h"
#include "skelda/segmented.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "zuvo/text.h"

namespace lumbrel {

namespace {
QString whole(double v) { return zuvo::qs(zuvo::format_fixed(v, 0)); }
QString one(double v) { return zuvo::qs(zuvo::format_fixed(v, 1)); }
}  // namespace

QString fmt_uptime(double sec) {
    const long long s = static_cast<long long>(std::trunc(sec));
    auto floordiv = [](long long a, long long b) {
        long long q = a / b;
        if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
        return q;
    };
    const long long days = floordiv(s, 86400);
    long long r = s - 86400 * days;
    const long long hours = floordiv(r, 3600);
    r -= 3600 * hours;
    const long long minutes = floordiv(r, 60);
    QString out = QString::number(hours) + QStringLiteral("h ") + QString::number(minutes) + QLatin1Char('m');
    if (days != 0) out = QString::number(days) + QStringLiteral("d ") + out;
    return out;
}

SystemMonitorPage::SystemMonitorPage(Bus* bus_)
    : skelda::PageBase(QStringLiteral("System Monitor"),
                       QStringLiteral("Live CPU, RAM, disk, network aur top processes"),
                       QStringLiteral("activity")),
      bus(bus_) {
    chip = new QLabel;
    chip->setStyleSheet(QStringLiteral("color:#EDEBF0;background:rgba(255,255,255,0.06);border:1px solid ") +
                        skelda::T.line + QStringLiteral(";border-radius:14px;padding:5px 14px;") +
                        skelda::F(500, 12));
    header_right->addWidget(chip);

    g_cpu = new RingGauge(QStringLiteral("CPU"), QStringLiteral("cpu"));
    g_ram = new RingGauge(QStringLiteral("Memory"), QStringLiteral("grid"));
    g_disk = new RingGauge(QStringLiteral("Disk"), QStringLiteral("folder"));
    g_bat = new RingGauge(QStringLiteral("Battery"), QStringLiteral("bolt"));
    gauges = {g_cpu, g_ram, g_disk, g_bat};
    tiles = new QGridLayout;
    tiles->setSpacing(12);
    for (size_t i = 0; i < gauges.size(); ++i) {
        auto [card, lay] = skelda::make_card();
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(gauges[i]);
        cards[i] = card;
    }
    place_tiles(4);
    body->addLayout(tiles);

    c_perf = new LiveChart(QStringLiteral("CPU & Memory \u2014 last 60 sec"),
                           {{QStringLiteral("CPU"), QStringLiteral("#2A8BE8")},
                            {QStringLiteral("Memory"), QStringLiteral("#B65CFF")}},
                           QStringLiteral("%"), 100.0);
    c_net = new LiveChart(QStringLiteral("Network"),
                          {{QStringLiteral("Download"), QStringLiteral("#2BD66B")},
                           {QStringLiteral("Upload"), QStringLiteral("#F5C542")}},
                          QStringLiteral("KB/s"), std::nullopt);
    charts = new QBoxLayout(QBoxLayout::LeftToRight);
    charts->setSpacing(12);
    for (LiveChart* c : {c_perf, c_net}) {
        auto [card, lay] = skelda::make_card();
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(c);
        charts->addWidget(card, 1);
    }
    body->addLayout(charts);

    procs = new ProcessTable(bus);
    {
        auto [card, lay] = skelda::make_card(QStringLiteral("Top processes"), QStringLiteral("cpu"), procs->seg());
        lay->addWidget(procs);
        body->addWidget(card);
    }
    {
        auto [card, lay] = skelda::make_card(QStringLiteral("System info"), QStringLiteral("monitor"));
        info = new QGridLayout;
        info->setHorizontalSpacing(18);
        info->setVerticalSpacing(8);
        lay->addLayout(info);
        body->addWidget(card);
    }
    body->addStretch(1);

    sampler = new SysSampler(this);
    connect(sampler, &SysSampler::data, this, &SystemMonitorPage::apply);
}

void SystemMonitorPage::on_show() { sampler->start(); }

void SystemMonitorPage::hideEvent(QHideEvent* e) {
    sampler->stop();
    PageBase::hideEvent(e);
}

void SystemMonitorPage::resizeEvent(QResizeEvent* e) {
    PageBase::resizeEvent(e);
    const int w = width();
    const bool wide = w >= 1000;
    const int want = w >= 880 ? 4 : 2;
    if (want != cols) place_tiles(want);
    const auto dir = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (charts->direction() != dir) charts->setDirection(dir);
}

void SystemMonitorPage::place_tiles(int n) {
    cols = n;
    while (QLayoutItem* item = tiles->takeAt(0)) delete item;
    for (int i = 0; i < 4; ++i) tiles->addWidget(cards[size_t(i)], i / n, i % n);
    for (int c = 0; c < 4; ++c) tiles->setColumnStretch(c, c < n ? 1 : 0);
}

void SystemMonitorPage::apply(const Sample& d) {
    if (!isVisible()) return;
    if (d.cpu && d.ram && d.ram_used && d.ram_total) {
        QString cores;
        if (d.info)
            for (const auto& [label, text] : *d.info)
                if (label == QLatin1String("Cores") && !text.isEmpty()) {
                    const int cut = text.indexOf(QStringLiteral(" /"));
                    cores = (cut < 0 ? text : text.left(cut)) + QStringLiteral(" cores");
                    break;
                }
        g_cpu->set_value(*d.cpu, whole(*d.cpu) + QLatin1Char('%'), cores);
        g_ram->set_value(*d.ram, whole(*d.ram) + QLatin1Char('%'),
                         one(*d.ram_used) + QStringLiteral(" / ") + one(*d.ram_total) + QStringLiteral(" GB"));
        c_perf->push({{QStringLiteral("CPU"), *d.cpu}, {QStringLiteral("Memory"), *d.ram}});
    }
    if (d.net) c_net->push({{QStringLiteral("Download"), d.net->first}, {QStringLiteral("Upload"), d.net->second}});
    if (d.disk)
        g_disk->set_value(d.disk->percent, whole(d.disk->percent) + QLatin1Char('%'),
                          whole(d.disk->used_gb) + QStringLiteral(" / ") + whole(d.disk->total_gb) + QStringLiteral(" GB"));
    if (d.has_bat) {
        if (d.bat) {
            const auto& b = *d.bat;
            g_bat->set_value(b.percent, whole(b.percent) + QLatin1Char('%'),
                             b.plugged ? QStringLiteral("Charging \u26A1") : QStringLiteral("On battery"),
                             (b.plugged || b.percent > 30) ? skelda::T.green : skelda::T.red);
        } else {
            g_bat->set_value(0, QStringLiteral("n/a"), QStringLiteral("Desktop PC"), skelda::T.dim);
        }
    }
    if (d.uptime)
        chip->setText(QStringLiteral("Uptime ") + fmt_uptime(*d.uptime) + QStringLiteral("  \u00B7  ") +
                      (d.nproc ? QString::number(*d.nproc) : QStringLiteral("?")) + QStringLiteral(" processes"));
    if (d.info && !d.info->empty() && !info_shown) {
        info_shown = true;
        std::vector<std::pair<QString, QString>> rows;
        for (const auto& e : *d.info)
            if (e.first != QLatin1String("Uptime")) rows.push_back(e);
        const int n = int(rows.size());
        const int h = (n + 1) / 2;
        for (int i = 0; i < n; ++i) {
            info->addWidget(_label(rows[size_t(i)].first, QString(), 13), i % h, 2 * (i / h));
            info->addWidget(_label(rows[size_t(i)].second, QStringLiteral("#EDEBF0"), 13), i % h, 2 * (i / h) + 1);
        }
        info->setColumnStretch(1, 1);
        info->setColumnStretch(3, 1);
    }
    if (d.procs) procs->set_procs(*d.procs);
}

}  // namespace lumbrel
#include "lumbrel/moc_monitor_page.cpp"
