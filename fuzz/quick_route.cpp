// The quick-feature route table over any text. Rules beyond a crash:
// - no text takes more than 50 ms, neither the whole walk with every pattern searched (all
//   handlers silent, no word pre-filter) nor the is-quick test, which has no length limit;
// - the word pre-filter never changes the answer: the first route that matches is the same
//   with and without it, and is_quick_command agrees with it (texts within the limit).
// The first byte shapes the text: as it is, or the rest repeated to 600 code points (the
// limit) or to 1500 (beyond it). The slowest text seen is written to
// build-fuzz/quick_route-slowest.txt and its time printed at the end.
#include <QFile>
#include <QSet>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "fuzz_common.h"
#include "quenlo.h"
#include "zuvo/text.h"

namespace {

constexpr double LIMIT_MS = 50.0;

struct Routers {
    quenlo::Router answering;  // every handler answers with its route and groups
    quenlo::Router answering_unfiltered;
    quenlo::Router silent;     // every handler gives no answer: the walk searches every pattern
};

quenlo::HandlerTable stubs(bool answer) {
    quenlo::HandlerTable t;
    QSet<QString> names;
    for (const quenlo::Route& r : quenlo::ROUTES()) names << r.handler;
    for (const auto& [key, a] : quenlo::ADAPT()) names << a.handler;
    for (const QString& n : names) {
        if (!n.startsWith(QLatin1String("f_"))) continue;
        if (!answer) {
            t[n] = [](const quenlo::Match&) { return QString(); };
            continue;
        }
        t[n] = [n](const quenlo::Match& m) {
            QString r = n;
            for (const auto& [k, v] : m.groupdict()) r += QLatin1Char('|') + k + QLatin1Char('=') + (v ? *v : QStringLiteral("<none>"));
            return r;
        };
    }
    return t;
}

Routers& routers() {
    static Routers* r = [] {
        fuzz::init();
        return new Routers{quenlo::Router(stubs(true)), quenlo::Router(stubs(true), false), quenlo::Router(stubs(false), false)};
    }();
    return *r;
}

double slowest_ms = 0;
int slowest_len = 0;

QString slowest_file() { return QStringLiteral("build-fuzz/quick_route-slowest.txt"); }

template <class F>
double time_ms(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

QString repeated(const QString& seed, int code_points) {
    if (seed.isEmpty()) return seed;
    QVector<uint> cps = seed.toUcs4();
    QVector<uint> out;
    out.reserve(code_points);
    while (out.size() < code_points) out.append(cps);
    out.resize(code_points);
    return QString::fromUcs4(out.constData(), out.size());
}

double walk_ms(const Routers& r, const QString& text) {
    return time_ms([&] { (void)r.silent.route(text); }) + time_ms([&] { (void)r.answering.is_quick_command(text); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    routers();
    if (fuzz::replaying()) return 0;
    std::atexit([] {
        std::fprintf(stderr, "[fuzz] quick_route slowest walk: %.2f ms (%d code points), text in %s\n", slowest_ms, slowest_len,
                     slowest_file().toUtf8().constData());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Routers& r = routers();
    const QString rest = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), int(size - 1));
    QString text = rest;
    switch (data[0] % 4) {
        case 1: text = repeated(rest, 600); break;
        case 2: text = repeated(rest, 1500); break;
        default: break;
    }

    double ms = walk_ms(r, text);
    if (!fuzz::replaying() && ms > LIMIT_MS) {
        // A busy machine can stall one run; a slow pattern is slow every time.
        for (int i = 0; i < 3 && ms > LIMIT_MS; ++i) ms = std::min(ms, walk_ms(r, text));
        if (ms > LIMIT_MS) fuzz::violation("a quick route walk took more than 50 ms", QString::number(ms) + QStringLiteral(" ms: ") + text);
    }
    if (!fuzz::replaying() && ms > slowest_ms) {
        slowest_ms = ms;
        slowest_len = zuvo::len_chars(text);
        QFile f(slowest_file());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text.toUtf8());
    }

    const quenlo::Opt with = r.answering.route(text);
    const quenlo::Opt without = r.answering_unfiltered.route(text);
    if (with != without)
        fuzz::violation("the word pre-filter changed the answer",
                        text + QStringLiteral("\nwith: ") + with.value_or(QStringLiteral("<none>")) + QStringLiteral("\nwithout: ") +
                            without.value_or(QStringLiteral("<none>")));
    const QString t = zuvo::strip(text);
    if (!t.isEmpty() && zuvo::len_chars(t) <= 600 && r.answering.is_quick_command(text) != bool(with))
        fuzz::violation("is_quick_command disagrees with the route walk", text);
    return 0;
}
