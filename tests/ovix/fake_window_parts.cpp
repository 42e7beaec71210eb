#include "fake_window_parts.h"

#include <QDir>
#include <QDirIterator>
#include <QThread>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

#include "zuvo_test/wait.h"

namespace w13 {

QString thread_name() {
#ifdef Q_OS_LINUX
    char buf[32] = {0};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    return QString::fromUtf8(buf);
#else
    return QString();
#endif
}

Json FakeRepo::push_project(const QString& repo, const QString& dir) {
    QStringList seen;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) seen << QDir(dir).relativeFilePath(it.next());
    seen.sort();
    files = seen;
    this->dir = dir;
    rec.add(thread_name() + ":" + repo);
    return answer;
}

FakeHost::FakeHost() {
    window = new FakeWindow;
    window->setMinimumSize(400, 300);
    holder = new QWidget(window);
    new QVBoxLayout(holder);
}

FakeHost::~FakeHost() { delete window; }

QWidget* FakeHost::widget() { return window; }

Rig::Rig() {
    auto h = std::make_unique<FakeSitehall>();
    hall = h.get();
    mods.set_hexaloom(std::move(h));
    mods.set_HAS_HEXALOOM(true);
    mods.set_HAS_QUICK(true);
    mods.set_quenlo(&quick);
    mods.set_HAS_CAM_VISION(true);
    mods.set_camera_vision(&glim);
    mods.set_HAS_SCREEN_SHARE(true);
    mods.set_screen_share(&pane);
    mods.set_HAS_EDGE(true);
    mods.set_rimshine(&rim);
    mods.set_HAS_ORB(true);
    mods.set_bobbinet(&bob);
    mods.set_sentrel(&sent);
    mods.set_autostart(&wake);
    timings.first_frame_note_ms = 20;
    timings.no_frame_check_ms = 60;
    timings.orb_menu_sync_ms = 10;
    timings.studio_watch_ms = 15;
    timings.first_run_delay_ms = 30;
}

Rig::~Rig() {
    // The parts die with the window, as in the real one.
    delete host.window;
    host.window = nullptr;
    parts.reset();
}

ovix::WindowParts& Rig::make() {
    parts = std::make_unique<ovix::WindowParts>(host, mods, host.window, timings);
    host.window->parts = parts.get();
    init_calls = host.rec.all();
    host.rec.clear();
    return *parts;
}

bool Rig::wait_for(const QString& prefix, int n, int ms) {
    return zuvo::test::wait_until([&]() { return host.rec.with(prefix).size() >= n; }, ms);
}

}  // namespace w13
#include "moc_fake_window_parts.cpp"
