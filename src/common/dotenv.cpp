#include "zuvo/dotenv.h"

#include <QFile>

#include "zuvo/text.h"

namespace zuvo {
namespace {

QString strip_all(const QString& s, QChar c) {
    int a = 0, b = s.size();
    while (a < b && s[a] == c) ++a;
    while (b > a && s[b - 1] == c) --b;
    return s.mid(a, b - a);
}

}  // namespace

std::optional<std::vector<std::pair<QString, QString>>> read_dotenv(const QString& path) {
    std::vector<std::pair<QString, QString>> out;
    QFile f(path);
    if (!f.exists()) return out;
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<QString> text = decode_utf8_strict(f.readAll());
    if (!text) return std::nullopt;
    QString all = *text;
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& raw : all.split(QLatin1Char('\n'))) {
        const QString line = strip(raw);
        if (!line.contains(QLatin1Char('=')) || line.startsWith(QLatin1Char('#'))) continue;
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = strip(line.left(eq));
        QString value = strip(line.mid(eq + 1));
        value = strip_all(strip_all(value, QLatin1Char('"')), QLatin1Char('\''));
        if (key.isEmpty()) continue;  // no variable can carry an empty name
        out.emplace_back(key, value);
    }
    return out;
}

}  // namespace zuvo
