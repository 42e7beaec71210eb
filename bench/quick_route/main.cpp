// Prints what one walk of the quick route table costs: every route reached by a sample phrase,
// sentences no route answers, and 600-character texts (the longest that is tried). Handlers
// are instant stubs, so the figures are the patterns' own cost.
// Usage: bench_quick_route [rounds, default 300]
#include <QCoreApplication>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "quenlo.h"

namespace {

const char* const SAMPLES[] = {
    "features list", "alarm clear", "delete alarm 2", "alarms dikhao", "alarm 7:30 am uthna",
    "7 baje ka alarm laga do", "pomodoro stop", "pomodoro start", "stop stopwatch", "clear expenses",
    "total kharcha", "kharcha 200 chai", "water status", "paani piya", "habit add gym", "gym habit done",
    "habit remove gym", "habits", "event remove birthday", "event add birthday 15-08", "upcoming events",
    "journal: aaj accha din tha", "journal show", "daily briefing", "bookmarks list",
    "bookmark add yt youtube.com", "bookmark open yt", "disk space", "uptime", "wifi info", "ping router",
    "biggest files in downloads", "duplicate files downloads", "recent files downloads", "downloads ka size",
    "weather in delhi", "100 usd to inr", "bitcoin price", "word count: Hi there. How are you?",
    "uppercase: hello", "sha256: abc"};

const char* const UNMATCHED[] = {
    "what is the capital of France", "mujhe ek acchi si kahani sunao", "bahar ka haal kaisa hai aaj",
    "can you explain how photosynthesis works in simple words", "mera naam Rahul hai aur main Delhi se hoon",
    "open chrome and search for the latest cricket score", "yaar kal meeting 3 baje hai kya yaad dila dogi",
    "translate good morning into japanese", "send a message to mom that I will be late",
    "कल सुबह मुझे जल्दी उठना है"};

QString long_text(const QString& seed) {
    QString t;
    while (t.toUcs4().size() < 600) t += seed;
    const QVector<uint> cps = t.toUcs4();
    return QString::fromUcs4(cps.constData(), 600);
}

struct Stats {
    std::vector<double> us;
    void add(double v) { us.push_back(v); }
    double at(double q) const {
        std::vector<double> s = us;
        std::sort(s.begin(), s.end());
        const size_t i = std::min(s.size() - 1, size_t(q * double(s.size() - 1) + 0.5));
        return s[i];
    }
};

void print(const char* name, const Stats& s) {
    std::printf("%-10s n=%zu min_us=%.1f p50_us=%.1f p99_us=%.1f max_us=%.1f\n", name, s.us.size(), s.at(0), s.at(0.5),
                s.at(0.99), s.at(1));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    quenlo::HandlerTable stubs;
    QSet<QString> names;
    for (const quenlo::Route& r : quenlo::ROUTES()) names << r.handler;
    for (const auto& [key, a] : quenlo::ADAPT()) names << a.handler;
    for (const QString& n : names)
        if (n.startsWith(QLatin1String("f_"))) stubs[n] = [](const quenlo::Match&) { return QStringLiteral("ok"); };
    const quenlo::Router router(stubs);

    std::vector<QString> samples, unmatched, longs;
    for (const char* s : SAMPLES) samples.push_back(QString::fromUtf8(s));
    for (const char* s : UNMATCHED) unmatched.push_back(QString::fromUtf8(s));
    longs = {long_text(QStringLiteral("mera din aaj bahut lamba tha aur kaam bhi zyada tha ")),
             long_text(QString::fromUtf8("कल सुबह मुझे जल्दी उठना है और दफ़्तर जाना है ")),
             long_text(QStringLiteral("12 34 5678 90,12 3.5 kal 7 log aaye 2 baje ")),
             long_text(QStringLiteral("please tell me about stop watch habit event journal bookmark weather ")),
             long_text(QStringLiteral("abcdefghijklmnopqrstuvwxyz "))};
    // One long text that a late route answers.
    longs.push_back(long_text(QStringLiteral("sha256: ") + QString(600, QLatin1Char('a'))));

    for (const QString& t : samples)
        if (!router.route(t)) {
            std::fprintf(stderr, "sample not answered: %s\n", t.toUtf8().constData());
            return 1;
        }
    for (const QString& t : unmatched)
        if (router.route(t)) {
            std::fprintf(stderr, "unexpected answer: %s\n", t.toUtf8().constData());
            return 1;
        }

    Stats cls[3], all;
    const std::vector<QString>* sets[3] = {&samples, &unmatched, &longs};
    for (int warm = 0; warm < 20; ++warm)
        for (auto* set : sets)
            for (const QString& t : *set) router.route(t);
    for (int r = 0; r < rounds; ++r)
        for (int c = 0; c < 3; ++c)
            for (const QString& t : *sets[c]) {
                const auto t0 = std::chrono::steady_clock::now();
                const quenlo::Opt reply = router.route(t);
                const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
                (void)reply;
                cls[c].add(us);
                all.add(us);
            }
    std::printf("quick route walk, %d rounds, %zu routes\n", rounds, router.table().size());
    print("sample", cls[0]);
    print("no_route", cls[1]);
    print("long_600", cls[2]);
    print("overall", all);
    std::printf("overall p99_us=%.0f\n", all.at(0.99));
    return 0;
}
