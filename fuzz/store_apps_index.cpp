// holtern's installed-app index cache (~/.vodo_zedi/apps_index.json) as found on disk, read by
// the index and searched by name, listed, and opened by name on the platform fakes. Rules
// beyond a crash:
// - a search answers at most `limit` apps, best first, every score within [min_score, 100];
// - a list holds each name once, in case-blind order;
// - opening an app (on the fake program runner, window system and shell opener) answers one of
//   the known statuses.
// The input is split at the first NUL: the file, then the query (default "chrome").
#include <QSet>
#include <QThread>
#include <algorithm>

#include "fuzz_common.h"
#include "holtern.h"
#include "zuvo/clock.h"
#include "zuvo/program_runner.h"
#include "zuvo/window_system.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/fake_window_system.h"

namespace {

int opened = 0;

// Time stands long before any stamp a file can hold, so every index read is fresh and no
// background refresh runs (the refresh has its own tests); an open waits for no window.
class EarlyClock : public zuvo::Clock {
public:
    double wall() const override { return -1e300; }
    double monotonic() const override { return 0; }
    void sleep(double) override {}
};
zuvo::platform::FakeProgramRunner* runner = nullptr;

void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzz::init();
    fuzz::capture_url_opening();
    zuvo::set_clock(new EarlyClock());
    // A refresh reads these instead of the machine's Start menu, desktop entries and registry.
    holtern::set_index_sources({[] { return holtern::NamedPaths{{"Fuzz Notes", "fuzz.notes"}}; },
                                [] { return holtern::NamedPaths{}; }, [] { return holtern::NamedPaths{}; }});
    holtern::set_shell_opener([](const QString&) { ++opened; });
    runner = new zuvo::platform::FakeProgramRunner();
    zuvo::platform::set_program_runner(runner);
    zuvo::platform::set_window_system(new zuvo::platform::FakeWindowSystem());
}

void wait_for_refresh() {
    for (int i = 0; i < 2000 && holtern::index_state().building; ++i) QThread::usleep(500);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setup();
    const QByteArray all = fuzz::bytes(data, size);
    const int cut = all.indexOf('\0');
    const QByteArray file = cut < 0 ? all : all.left(cut);
    const QString query = cut < 0 ? QStringLiteral("chrome") : QString::fromUtf8(all.mid(cut + 1));

    holtern::reset_index_state();
    fuzz::put_file(holtern::INDEX_FILE(), reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size()));
    (void)holtern::_load_cache();

    const int limit = 1 + (size % 7);
    const double min_score = 40.0 + double(size % 50);
    const std::vector<holtern::Scored> found = holtern::find_apps(query, limit, min_score);
    if (int(found.size()) > limit) fuzz::violation("a search answered more apps than asked", query);
    for (size_t i = 0; i < found.size(); ++i) {
        if (!found[i].entry || found[i].score < min_score || found[i].score > 100.0)
            fuzz::violation("a search answered a score out of range", query + QStringLiteral(": ") + QString::number(found[i].score));
        if (i && found[i].score > found[i - 1].score) fuzz::violation("a search answered the apps out of order", query);
    }
    const QStringList names = holtern::list_apps(query.left(3));
    if (QSet<QString>(names.begin(), names.end()).size() != names.size()) fuzz::violation("a list names an app twice");
    for (int i = 1; i < names.size(); ++i)
        if (names[i].toLower() < names[i - 1].toLower()) fuzz::violation("a list is out of order");

    const holtern::OpenResult r = holtern::open_app(query, 1.0);
    static const QStringList statuses = {"notfound", "focused", "launched", "unverified", "error"};
    if (!statuses.contains(r.status)) fuzz::violation("opening an app answered an unknown status", r.status);
    runner->clear_calls();
    wait_for_refresh();
    return 0;
}
