// Volume and mute through pactl, media keys through playerctl, brightness through sysfs.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>

#include "internal.h"

namespace pellhand {

using detail::fail;
using detail::ok;
using detail::runner;
using zuvo::platform::ProgramOutcome;

namespace {

const QString kPactl = QStringLiteral("pactl");
const QString kSink = QStringLiteral("@DEFAULT_SINK@");

ProgramOutcome pactl(const QStringList& args) {
    return runner().run(kPactl, args, timing().command_timeout_ms);
}

bool have(const QString& program) { return !runner().find(program).isEmpty(); }

ActionResult no_mixer() {
    return fail(QStringLiteral("Volume control nahi mila (pactl install karo)"));
}

// ---- backlight ---------------------------------------------------------------------------
struct Backlight {
    QString dir;
    double max = 0;
};

std::optional<Backlight> find_backlight() {
    const QDir dir(detail::sys_root() + QStringLiteral("/class/backlight"));
    if (!dir.exists()) return std::nullopt;
    // Firmware interfaces drive the panel best, raw ones least.
    auto rank = [&](const QString& name) {
        QFile f(dir.filePath(name) + QStringLiteral("/type"));
        const QByteArray type = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
        if (type == "firmware") return 0;
        if (type == "platform") return 1;
        return 2;
    };
    std::optional<Backlight> best;
    int best_rank = 99;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        QFile f(dir.filePath(name) + QStringLiteral("/max_brightness"));
        if (!f.open(QIODevice::ReadOnly)) continue;
        bool good = false;
        const double max = f.readAll().trimmed().toDouble(&good);
        if (!good || max <= 0) continue;
        const int r = rank(name);
        if (r < best_rank) {
            best_rank = r;
            best = Backlight{dir.filePath(name), max};
        }
    }
    return best;
}

}  // namespace

std::optional<int> get_volume() {
    if (!have(kPactl)) return std::nullopt;
    const ProgramOutcome o = pactl({QStringLiteral("get-sink-volume"), kSink});
    if (!o.succeeded()) return std::nullopt;
    static const QRegularExpression percent(QStringLiteral("(\\d+)%"));
    const QRegularExpressionMatch m = percent.match(QString::fromUtf8(o.out));
    if (!m.hasMatch()) return std::nullopt;
    return std::clamp(m.captured(1).toInt(), 0, 100);
}

ActionResult set_volume(int level) {
    level = std::clamp(level, 0, 100);
    if (!have(kPactl)) return no_mixer();
    const ProgramOutcome o =
        pactl({QStringLiteral("set-sink-volume"), kSink, QString::number(level) + QLatin1Char('%')});
    if (!o.succeeded()) return fail(QStringLiteral("Volume set nahi hua: ") + detail::complaint(o));
    return ok(QStringLiteral("Volume %1% kar diya").arg(level));
}

bool is_muted() {
    if (!have(kPactl)) return false;
    const ProgramOutcome o = pactl({QStringLiteral("get-sink-mute"), kSink});
    if (!o.succeeded()) return false;
    const QString text = QString::fromUtf8(o.out).trimmed().toLower();
    return text.endsWith(QLatin1String("yes"));
}

ActionResult toggle_mute() {
    if (!have(kPactl)) return no_mixer();
    const ProgramOutcome o = pactl({QStringLiteral("set-sink-mute"), kSink, QStringLiteral("toggle")});
    if (!o.succeeded()) return fail(QStringLiteral("Mute nahi hua: ") + detail::complaint(o));
    return ok(is_muted() ? QStringLiteral("Mute ho gaya") : QStringLiteral("Unmute ho gaya"));
}

std::optional<int> get_brightness() {
    const std::optional<Backlight> b = find_backlight();
    if (!b) return std::nullopt;
    QFile f(b->dir + QStringLiteral("/brightness"));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    bool good = false;
    const double now = f.readAll().trimmed().toDouble(&good);
    if (!good) return std::nullopt;
    return std::clamp(int(std::lround(now * 100.0 / b->max)), 0, 100);
}

ActionResult set_brightness(int level) {
    level = std::clamp(level, 0, 100);
    const std::optional<Backlight> b = find_backlight();
    if (!b) return fail(QStringLiteral("Is display par brightness control nahi hai"));
    const long raw = std::lround(level * b->max / 100.0);
    QFile f(b->dir + QStringLiteral("/brightness"));
    if (f.open(QIODevice::WriteOnly) && f.write(QByteArray::number(qlonglong(raw))) > 0 && f.flush())
        return ok(QStringLiteral("Brightness %1% kar di").arg(level));
    // Without write access to sysfs, brightnessctl asks logind for the session.
    if (have(QStringLiteral("brightnessctl"))) {
        const ProgramOutcome o = runner().run(
            QStringLiteral("brightnessctl"),
            {QStringLiteral("--device=") + QDir(b->dir).dirName(), QStringLiteral("set"),
             QString::number(level) + QLatin1Char('%')},
            timing().command_timeout_ms);
        if (o.succeeded()) return ok(QStringLiteral("Brightness %1% kar di").arg(level));
        return fail(QStringLiteral("Brightness set nahi hui: ") + detail::complaint(o));
    }
    return fail(QStringLiteral("Brightness badalne ki permission nahi hai"));
}

ActionResult media_key(const QString& name) {
    struct Key { const char* name; const char* player_command; const char* volume_step; const char* label; };
    static const Key keys[] = {
        {"prevtrack", "previous", nullptr, "Previous track"},
        {"playpause", "play-pause", nullptr, "Play / Pause"},
        {"nexttrack", "next", nullptr, "Next track"},
        {"volumeup", nullptr, "+5%", "Volume +"},
        {"volumedown", nullptr, "-5%", "Volume -"},
        {"volumemute", nullptr, "", "Mute toggle"},
    };
    const Key* key = nullptr;
    for (const Key& k : keys)
        if (name == QLatin1String(k.name)) key = &k;
    if (!key) return fail(QStringLiteral("Ye media key nahi pehchani: ") + name);

    if (key->player_command) {
        const QString playerctl = QStringLiteral("playerctl");
        if (!have(playerctl)) return fail(QStringLiteral("Media control ke liye playerctl nahi mila"));
        const ProgramOutcome o = runner().run(playerctl, {QString::fromLatin1(key->player_command)},
                                              timing().command_timeout_ms);
        if (o.succeeded()) return ok(QString::fromLatin1(key->label));
        if (QString::fromUtf8(o.err + o.out).contains(QLatin1String("No players")))
            return fail(QStringLiteral("Koi media player nahi chal raha"));
        return fail(QStringLiteral("Media key nahi chali: ") + detail::complaint(o));
    }
    if (!have(kPactl)) return no_mixer();
    const QString step = QString::fromLatin1(key->volume_step);
    const ProgramOutcome o = step.isEmpty()
        ? pactl({QStringLiteral("set-sink-mute"), kSink, QStringLiteral("toggle")})
        : pactl({QStringLiteral("set-sink-volume"), kSink, step});
    if (!o.succeeded()) return fail(QStringLiteral("Media key nahi chali: ") + detail::complaint(o));
    return ok(QString::fromLatin1(key->label));
}

}  // namespace pellhand
