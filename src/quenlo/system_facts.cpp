// Facts about the PC: disk space, time since start-up, the Wi-Fi connection and whether a
// host answers on its web ports.
#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QTcpSocket>

#include "internal.h"
#include "tuneset/tuneset.h"
#include "zuvo/clock.h"
#include "zuvo/program_runner.h"
#include "zuvo/system_query.h"

namespace quenlo {

namespace {

QString gb(double bytes) { return QString::fromStdString(zuvo::format_fixed(bytes / 1e9, 0)); }

#ifdef Q_OS_LINUX
// File-system types that live on a device (not marked "nodev" in /proc/filesystems).
QSet<QString> device_fs_types() {
    QSet<QString> out;
    QFile f(QStringLiteral("/proc/filesystems"));
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> cols = line.trimmed().split('\t');
        if (line.startsWith("nodev") || cols.isEmpty() || cols.last().isEmpty()) continue;
        out.insert(QString::fromLatin1(cols.last().trimmed()));
    }
    out.insert(QStringLiteral("zfs"));
    return out;
}
#endif

// Wi-Fi facts from nmcli, written in the label form of `netsh wlan show interfaces`.
QString nmcli_as_netsh(const QString& terse) {
    auto fields = [](const QString& line) {
        QStringList out{QString()};
        for (int i = 0; i < line.size(); ++i) {
            if (line[i] == QLatin1Char('\\') && i + 1 < line.size()) out.last() += line[++i];
            else if (line[i] == QLatin1Char(':')) out << QString();
            else out.last() += line[i];
        }
        return out;
    };
    for (const QString& line : terse.split(QLatin1Char('\n'))) {
        const QStringList f = fields(line.trimmed());
        if (f.size() < 5 || f[0].trimmed() != QLatin1String("*")) continue;
        const QString rate = f[3].section(QLatin1Char(' '), 0, 0);
        const int mhz = f[4].section(QLatin1Char(' '), 0, 0).toInt();
        const QString band = mhz <= 0 ? QStringLiteral("?")
                             : mhz < 3000 ? QStringLiteral("2.4 GHz")
                             : mhz < 5925 ? QStringLiteral("5 GHz")
                                          : QStringLiteral("6 GHz");
        return QStringLiteral("    SSID                   : %1\n"
                              "    Signal                 : %2%\n"
                              "    Receive rate (Mbps)    : %3\n"
                              "    Radio type             : %4\n")
            .arg(f[1], f[2], rate, band);
    }
    return QString();
}

QList<int> ping_ports() {
    QList<int> ports;
    const Json v = tuneset::get(QStringLiteral("quick_ping_ports"));
    if (v.is_array())
        for (const Json& p : v)
            if (p.is_number_integer() && p.get<long long>() > 0 && p.get<long long>() < 65536) ports << p.get<int>();
    if (ports.isEmpty() || (v.is_array() && ports.size() != int(v.size()))) ports = {443, 80};
    return ports;
}

}  // namespace

std::vector<Partition> default_partitions() {
    std::vector<Partition> out;
#ifdef Q_OS_LINUX
    const QSet<QString> physical = device_fs_types();
#endif
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid()) continue;
        Partition p;
        p.fstype = v.isReady() ? QString::fromLatin1(v.fileSystemType()) : QString();
        p.opts = v.isReadOnly() ? QStringLiteral("ro") : QStringLiteral("rw");
#ifdef Q_OS_WIN
        p.device = p.mountpoint = QDir::toNativeSeparators(v.rootPath());
#else
        p.device = QString::fromLocal8Bit(v.device());
        p.mountpoint = v.rootPath();
#endif
#ifdef Q_OS_LINUX
        if (!physical.contains(p.fstype)) continue;
#endif
        out.push_back(p);
    }
    return out;
}

Usage default_usage(const QString& mountpoint) {
    QStorageInfo s(mountpoint);
    if (!s.isValid() || !s.isReady()) throw std::runtime_error("no usage for this mount point");
    Usage u;
    u.total = quint64(s.bytesTotal());
    u.free = quint64(s.bytesAvailable());
    u.used = u.total - quint64(s.bytesFree());
    const double whole = double(u.used) + double(u.free);
    u.percent = whole > 0 ? zuvo::round_half_even(double(u.used) / whole * 100.0, 1) : 0.0;
    return u;
}

Reach default_connect(const QString& host, int port, double timeout_s) {
    QTcpSocket s;
    s.setProxy(QNetworkProxy::NoProxy);
    s.connectToHost(host, quint16(port));
    if (s.waitForConnected(int(timeout_s * 1000))) {
        s.abort();
        return Reach::Connected;
    }
    const auto err = s.error();
    s.abort();
    return err == QAbstractSocket::HostNotFoundError ? Reach::NoAddress : Reach::Failed;
}

QString Quick::f_disk(const Match&) {
    QStringList lines;
    for (const Partition& p : fac().partitions()) {
        if (p.opts.contains(QLatin1String("cdrom")) || p.fstype.isEmpty()) continue;
        Usage u;
        try {
            u = fac().usage(p.mountpoint);
        } catch (...) {
            continue;
        }
        lines << QStringLiteral("• %1 %2/%3 GB (%4% full, %5 GB free)")
                     .arg(p.device, gb(double(u.used)), gb(double(u.total)),
                          QString::fromStdString(zuvo::format_fixed(u.percent, 0)), gb(double(u.free)));
    }
    return QStringLiteral("💽 Disk:\n") + lines.join(QLatin1Char('\n'));
}

QString Quick::f_uptime(const Match&) {
    const double boot = zuvo::platform::system_query().boot_time();
    return QStringLiteral("⏲️ PC ") + _dur(zuvo::clock().wall() - boot) + QStringLiteral(" se chal raha hai.");
}

QString Quick::f_wifi(const Match&) {
    QString out;
    const int timeout_ms = int(options_.timing.wifi_timeout_s * 1000);
    if (fac().wifi_netsh) {
        const auto r = runner().run(QStringLiteral("netsh"), {"wlan", "show", "interfaces"}, timeout_ms);
        if (!r.started || r.timed_out) return QStringLiteral("WiFi info nahi mili.");
#ifdef Q_OS_WIN
        out = QString::fromLocal8Bit(r.out);
#else
        out = zuvo::decode_utf8_lossy(r.out.toStdString());
#endif
    } else {
        const auto r = runner().run(QStringLiteral("nmcli"),
                                    {"-t", "-f", "IN-USE,SSID,SIGNAL,RATE,FREQ", "device", "wifi", "list", "--rescan", "no"},
                                    timeout_ms);
        if (!r.succeeded()) return QStringLiteral("WiFi info nahi mili.");
        out = nmcli_as_netsh(zuvo::decode_utf8_lossy(r.out.toStdString()));
    }
    if (!out.contains(QLatin1String("SSID"))) return QStringLiteral("📶 WiFi connected nahi hai.");
    // The label goes into the pattern as written (its dots stand for the parentheses).
    static const std::vector<QRegularExpression> labels = [] {
        std::vector<QRegularExpression> out;
        for (const char* label : {"SSID", "Signal", "Receive rate .Mbps.", "Radio type"})
            out.emplace_back(QStringLiteral("^\\s*") + QLatin1String(label) + QStringLiteral("\\s*:\\s*(.+)$"),
                             QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption);
        return out;
    }();
    QStringList v;
    for (const QRegularExpression& re : labels) {
        const QRegularExpressionMatch m = re.match(out);
        v << (m.hasMatch() ? zuvo::strip(m.captured(1)) : QStringLiteral("?"));
    }
    return QStringLiteral("📶 WiFi: %1 | Signal: %2 | Speed: %3 Mbps | Band: %4").arg(v[0], v[1], v[2], v[3]);
}

QString Quick::f_ping(const Match& m) {
    QString host = zuvo::strip(m.group(QStringLiteral("host")).value_or(QString()));
    static const QRegularExpression scheme(QStringLiteral("^https?://"));
    host.remove(scheme);
    host = host.section(QLatin1Char('/'), 0, 0);
    static const QRegularExpression ok(QStringLiteral(R"(^[a-z0-9.\-]+$)"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (!ok.match(host).hasMatch()) return QString();
    for (int port : ping_ports()) {
        const double t0 = zuvo::clock().monotonic();
        const Reach r = fac().connect(host, port, options_.timing.connect_timeout_s);
        if (r == Reach::Connected) {
            const long long ms = (long long)((zuvo::clock().monotonic() - t0) * 1000.0);
            return QStringLiteral("🟢 %1 chal raha hai — %2 ms").arg(host, QString::number(ms));
        }
        if (r == Reach::NoAddress) return QStringLiteral("🔴 %1 ka address (DNS) nahi mila.").arg(host);
    }
    return QStringLiteral("🔴 %1 reach nahi ho raha.").arg(host);
}

}  // namespace quenlo
