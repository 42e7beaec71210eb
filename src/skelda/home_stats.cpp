#include "skelda/home_stats.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QTimer>
#include <exception>

#include "skelda/home_gauges.h"
#include "skelda/style.h"
#include "skelda/shown_timer.h"
#include "zuvo/system_query.h"

namespace skelda {

StatsCard::StatsCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("stats"));
    setStyleSheet(_card_style(QStringLiteral("stats")));
    setFixedHeight(134);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(14, 12, 14, 8);
    lay->setSpacing(2);
    cpu = new Ring(QStringLiteral("CPU"), QStringLiteral("#2A8BE8"));
    ram = new Ring(QStringLiteral("RAM"), QStringLiteral("#27B5E6"));
    disk = new Ring(QStringLiteral("Storage"), QStringLiteral("#F43B4E"));
    bat = new BatteryStat;
    lay->addWidget(cpu, 1);
    lay->addWidget(ram, 1);
    lay->addWidget(disk, 1);
    lay->addWidget(bat, 1);
    auto* timer = new QTimer(this);
    timer->setInterval(2000);
    connect(timer, &QTimer::timeout, this, &StatsCard::refresh);
    new ShownTimer(timer, this, [this] { refresh(); });  // fresh figures when shown again
    refresh();
}

void StatsCard::refresh() {
    try {
        auto& q = zuvo::platform::system_query();
        cpu->set_value(q.cpu_percent());
        ram->set_value(q.memory().percent);
        // The root of the drive that holds the current folder.
        disk->set_value(q.disk_usage(QFileInfo(QStringLiteral("/")).absoluteFilePath()).percent);
        const auto b = q.battery();
        bat->set_value(b ? b->percent : 100.0);
    } catch (...) {
        // The next tick tries again.
    }
}

}  // namespace skelda
#include "skelda/moc_home_stats.cpp"
