#pragma once
// pellhand with recording stand-ins for the tests of the pages: outside programs (media keys,
// volume) go to a fake runner, and what the browser or file manager is asked to open
// (QDesktopServices) is recorded; `refuse_opening` makes every such open fail.
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <vector>

#include "fixture.h"
#include "pellhand/pellhand.h"
#include "zuvo/program_runner.h"
#include "zuvo_test/fake_program_runner.h"

namespace lumbrel_test {

class RecordingPellhand {
public:
    RecordingPellhand() {
        runner.install(QStringLiteral("playerctl"));
        runner.install(QStringLiteral("pactl"));
        pellhand::set_runner(&runner);
        for (const char* scheme : {"file", "http", "https", "mailto"})
            catchers_.push_back(std::make_unique<UrlCatcher>(QString::fromLatin1(scheme)));
    }
    ~RecordingPellhand() {
        catchers_.clear();
        pellhand::EXEC().waitForDone();
        pellhand::set_runner(nullptr);
    }
    RecordingPellhand(const RecordingPellhand&) = delete;
    RecordingPellhand& operator=(const RecordingPellhand&) = delete;

    // From now on QDesktopServices answers that nothing could be opened (a handler method
    // that does not exist makes openUrl return false).
    void refuse_opening() {
        for (const char* scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), catchers_.front().get(), "no_such_method");
    }

    // Each open as a local path or, for web addresses, the fully encoded address.
    QStringList opened() const {
        QStringList out;
        for (const auto& c : catchers_)
            for (const QUrl& u : c->urls) out << (u.isLocalFile() ? u.toLocalFile() : u.toString(QUrl::FullyEncoded));
        return out;
    }
    // "program arg …" of every outside program run.
    QStringList programs() const {
        QStringList out;
        for (const auto& c : runner.calls()) out << (QStringList{c.program} + c.args).join(QLatin1Char(' '));
        return out;
    }
    void clear() {
        for (auto& c : catchers_) c->urls.clear();
        runner.clear_calls();
    }

    zuvo::platform::FakeProgramRunner runner;

private:
    std::vector<std::unique_ptr<UrlCatcher>> catchers_;
};

}  // namespace lumbrel_test
