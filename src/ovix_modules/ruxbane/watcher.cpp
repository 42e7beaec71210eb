// Download status and the shutdown-when-done watcher.
#include <QSet>

#include "internal.h"
#include "ruxbane.h"
#include "zuvo/clock.h"
#include "zuvo/power.h"

namespace ruxbane {

using namespace detail;

QString _get_download_status(const QString& steam_path) {
    QStringList active, pending;
    for (const SteamGame& g : _get_steam_games(steam_path)) {
        if (g.state == 1026) active << g.name;
        else if (g.state == 6 || g.state == 516) pending << g.name;
    }
    QStringList sentences;
    if (!active.isEmpty()) sentences << QStringLiteral("Downloading: ") + active.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!pending.isEmpty()) {
        QString s = QStringLiteral("Pending updates: ") + pending.mid(0, 5).join(QStringLiteral(", "));
        if (pending.size() > 5) s += QStringLiteral(" and %1 more").arg(pending.size() - 5);
        sentences << s + QLatin1Char('.');
    }
    return sentences.isEmpty() ? QStringLiteral("No active downloads or pending updates.") : sentences.join(QLatin1Char(' '));
}

void _system_shutdown() {
    // The system's own command, waited for: "shutdown /s /t 10", osascript or "systemctl poweroff".
    const auto o = zuvo::platform::power().shutdown_now();
    if (!o.ok) throw std::runtime_error(zuvo::u8(QStringLiteral("shutdown failed: ") + o.error));
}

void _watch_and_shutdown(const QString& steam_path, const Speak& speak, int check_interval, int timeout_hours) {
    zuvo::log_line(QString(), QStringLiteral("[VoruDivodar]..."));
    auto& clock = zuvo::clock();
    const double deadline = clock.wall() + double(timeout_hours) * 3600.0;
    // Games seen downloading (by manifest): the shutdown waits until each is up to date.
    QSet<QString> seen;
    QStringList active;
    for (int check = 0; check < 24 && active.isEmpty(); ++check) {
        clock.sleep(5);
        for (const SteamGame& g : _get_steam_games(steam_path))
            if (g.state == 1026) {
                active << g.name;
                seen.insert(g.acf);
            }
    }
    if (active.isEmpty()) return;
    if (speak) speak(QStringLiteral("Download started for %1. I'll shut down when done.").arg(active.join(QStringLiteral(", "))));
    while (clock.wall() < deadline) {
        clock.sleep(check_interval);
        bool downloading = false;
        QSet<QString> finished;
        for (const SteamGame& g : _get_steam_games(steam_path)) {
            if (g.state == 1026) {
                downloading = true;
                seen.insert(g.acf);
            } else if (g.state == 4) {
                finished.insert(g.acf);
            }
        }
        if (downloading) continue;
        // A download stopped in another state (paused, failed) is not done: keep watching.
        if (!finished.contains(seen)) continue;
        if (speak) speak(QStringLiteral("Download complete. Shutting down now."));
        clock.sleep(5);
        _system_shutdown();
        return;
    }
    if (speak) speak(QStringLiteral("Download taking too long. Cancelling auto-shutdown."));
}

}  // namespace ruxbane
