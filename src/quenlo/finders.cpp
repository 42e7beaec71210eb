// Looking through one folder: its size, its biggest and newest files, and duplicate files.
// Nothing is ever changed on disk.
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>

#include "internal.h"
#include "zuvo/clock.h"

namespace quenlo {

namespace {

QString fixed(double v, int decimals) { return QString::fromStdString(zuvo::format_fixed(v, decimals)); }

// Descending by value, then by path in code-point order, greater first.
template <class T>
void sort_desc(std::vector<std::pair<T, QString>>& items) {
    std::vector<std::pair<T, std::string>> keyed;
    keyed.reserve(items.size());
    for (const auto& [v, p] : items) keyed.emplace_back(v, zuvo::u8(p));
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (keyed[a].first != keyed[b].first) return keyed[a].first > keyed[b].first;
        return keyed[a].second > keyed[b].second;
    });
    std::vector<std::pair<T, QString>> out;
    out.reserve(items.size());
    for (size_t i : order) out.push_back(items[i]);
    items.swap(out);
}

// Size of a file the walk gave (following links); false when it cannot be read.
bool file_size(const QString& path, qint64* size) {
    const QFileInfo fi(path);
    if (!fi.exists() || fi.isDir()) return false;
    *size = fi.size();
    return true;
}

// MD5 of the whole file, read in pieces; empty when it cannot be read.
QByteArray md5_of(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    QCryptographicHash h(QCryptographicHash::Md5);
    if (!h.addData(&f)) return QByteArray();
    return h.result().toHex();
}

}  // namespace

QString Quick::f_foldersize(const Match& m) {
    const auto folder = _folder(m.group(QStringLiteral("folder")));
    if (!folder || !QFileInfo(*folder).isDir()) return QStringLiteral("Folder nahi mila.");
    Walk walk(*folder, zuvo::clock().wall() + options_.timing.size_walk_s);
    quint64 total = 0;
    long long count = 0;
    QString path;
    while (walk.next(&path)) {
        qint64 size = 0;
        if (!file_size(path, &size)) continue;
        total += quint64(size);
        ++count;
    }
    const QString name = path_base(*folder);
    if (total > 1000000000ULL)
        return QStringLiteral("📁 %1: %2 files, %3 GB").arg(name, QString::number(count), fixed(double(total) / 1e9, 2));
    return QStringLiteral("📁 %1: %2 files, %3 MB").arg(name, QString::number(count), fixed(double(total) / 1e6, 1));
}

QString Quick::f_bigfiles(const Match& m) {
    const auto folder = _folder(m.group(QStringLiteral("folder")));
    if (!folder) return QStringLiteral("Folder nahi mila.");
    Walk walk(*folder, zuvo::clock().wall() + options_.timing.big_walk_s);
    std::vector<std::pair<qint64, QString>> files;
    QString path;
    while (walk.next(&path)) {
        qint64 size = 0;
        if (file_size(path, &size)) files.emplace_back(size, path);
    }
    sort_desc(files);
    if (files.empty()) return QStringLiteral("Koi file nahi mili.");
    QStringList lines{QStringLiteral("🐘 ") + path_base(*folder) + QStringLiteral(" ki sabse badi files:")};
    for (size_t i = 0; i < files.size() && i < 6; ++i)
        lines << QStringLiteral("• %1 MB — %2").arg(fixed(double(files[i].first) / 1e6, 0), path_base(files[i].second));
    return lines.join(QLatin1Char('\n'));
}

QString Quick::f_dupes(const Match& m) {
    const auto folder = _folder(m.group(QStringLiteral("folder")));
    if (!folder) return QStringLiteral("Folder nahi mila.");
    Walk walk(*folder, zuvo::clock().wall() + options_.timing.dupes_walk_s);
    std::vector<std::pair<qint64, std::vector<QString>>> by_size;  // first-seen order
    std::map<qint64, size_t> size_at;
    QString path;
    while (walk.next(&path)) {
        qint64 size = 0;
        if (!file_size(path, &size) || size <= 1024) continue;
        auto it = size_at.find(size);
        if (it == size_at.end()) {
            size_at[size] = by_size.size();
            by_size.push_back({size, {path}});
        } else {
            by_size[it->second].second.push_back(path);
        }
    }
    std::vector<std::vector<QString>> groups;
    quint64 wasted = 0;
    for (const auto& [size, paths] : by_size) {
        if (paths.size() < 2 || size > 300000000) continue;
        std::vector<std::pair<QByteArray, std::vector<QString>>> by_digest;
        for (const QString& p : paths) {
            const QByteArray digest = md5_of(p);
            if (digest.isEmpty()) continue;
            auto it = std::find_if(by_digest.begin(), by_digest.end(), [&](const auto& d) { return d.first == digest; });
            if (it == by_digest.end()) by_digest.push_back({digest, {p}});
            else it->second.push_back(p);
        }
        for (auto& [digest, same] : by_digest) {
            if (same.size() < 2) continue;
            wasted += quint64(size) * quint64(same.size() - 1);
            groups.push_back(std::move(same));
        }
    }
    if (groups.empty()) return QStringLiteral("✅ ") + path_base(*folder) + QStringLiteral(" mein duplicate files nahi mili.");
    QStringList lines{QStringLiteral("♻️ %1 duplicate group mile, ~%2 MB waste (sirf report, kuch delete nahi kiya):")
                          .arg(QString::number(groups.size()), fixed(double(wasted) / 1e6, 0))};
    for (size_t g = 0; g < groups.size() && g < 6; ++g) {
        QStringList names;
        for (size_t i = 0; i < groups[g].size() && i < 3; ++i) names << path_base(groups[g][i]);
        lines << QStringLiteral("• ") + names.join(QStringLiteral(" = "));
    }
    return lines.join(QLatin1Char('\n'));
}

QString Quick::f_recent(const Match& m) {
    const auto folder = _folder(m.group(QStringLiteral("folder")));
    if (!folder) return QStringLiteral("Folder nahi mila.");
    Walk walk(*folder, zuvo::clock().wall() + options_.timing.recent_walk_s);
    std::vector<std::pair<double, QString>> files;
    QString path;
    while (walk.next(&path)) {
        const QFileInfo fi(path);
        if (!fi.exists()) continue;
        const QDateTime t = fi.lastModified();
        if (!t.isValid()) continue;
        files.emplace_back(double(t.toMSecsSinceEpoch()) / 1000.0, path);
    }
    sort_desc(files);
    if (files.empty()) return QStringLiteral("Koi file nahi mili.");
    QStringList lines{QStringLiteral("🕘 ") + path_base(*folder) + QStringLiteral(" ki latest files:")};
    for (size_t i = 0; i < files.size() && i < 6; ++i) {
        const QDateTime t = local_time(files[i].first);
        lines << QStringLiteral("• %1 %2 %3 — %4")
                     .arg(two(t.date().day()), month_abbr(t.date().month()), t.toString(QStringLiteral("HH:mm")),
                          path_base(files[i].second));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace quenlo
