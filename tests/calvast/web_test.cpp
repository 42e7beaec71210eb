#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include "calvast/runtime_check.h"
#include "studio_fixture.h"
#include "zuvo_test/wait.h"

using namespace calvast;
using namespace calvast::test;
using zuvo::test::wait_until;

namespace {

class Web : public StudioTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
        StudioTest::SetUp();
        zuvo::set_clock(nullptr);
    }
    static QString artifacts() {
        QDir().mkpath(CALVAST_ARTIFACTS);
        return CALVAST_ARTIFACTS;
    }
};

}  // namespace

TEST_F(Web, RuntimeCheckCatchesConsoleErrorsAndCannotReadFiles) {
    write_files(home().path(), {{"private.txt", "top secret"}});
    const QString d = root() + "/broken";
    write_files(d, {{"index.html", ("<!doctype html><html><body><h1>Fixture</h1>"
                                    "<script src=\"script.js\"></script></body></html>")},
                    {"script.js", ("console.warn('only a warning');\n"
                                   "console.error('fixture broke');\n"
                                   "var x = new XMLHttpRequest();\n"
                                   "try { x.open('GET', '" + QUrl::fromLocalFile(home().file("private.txt")).toString().toUtf8() +
                                   "', false); x.send(); console.error('READ:' + x.responseText); } catch (e) {}\n"
                                   "fetch('" + QUrl::fromLocalFile(home().file("private.txt")).toString().toUtf8() +
                                   "').then(r => r.text()).then(t => console.error('READ:' + t)).catch(() => {});\n"
                                   "missingFunction();\n")}});
    std::optional<QStringList> got;
    int calls = 0;
    runtime_check(nullptr, d, [&](const std::optional<QStringList>& r) { got = r; ++calls; },
                  RuntimeTiming{600, 20000});
    ASSERT_TRUE(wait_until([&] { return calls > 0; }, 30000));
    ASSERT_TRUE(got.has_value());
    const QString all = got->join("\n");
    EXPECT_TRUE(got->contains("Browser console error in script.js:2 — fixture broke")) << all.toStdString();
    EXPECT_TRUE(all.contains("script.js:6 — Uncaught ReferenceError: missingFunction is not defined")) << all.toStdString();
    EXPECT_FALSE(all.contains("only a warning"));
    EXPECT_FALSE(all.contains("top secret")) << all.toStdString();
    QElapsedTimer t;
    t.start();
    wait_until([&] { return t.elapsed() > 300; }, 2000);
    EXPECT_EQ(calls, 1);
}

TEST_F(Web, NoPreviewWhenTheEngineIsOff) {
    set_webengine_enabled(false);
    EXPECT_EQ(new_preview_view(), nullptr);
    set_webengine_enabled(true);
}

TEST_F(Web, BuiltSiteShowsInThePreview) {
    const QString d = root() + "/site";
    write_files(d, {{"index.html", good_html().toUtf8()}, {"style.css", good_css()},
                    {"script.js", "document.getElementById('hero').classList.add('on');\n"}});
    std::unique_ptr<QWidget> w(new_preview_view());
    auto* view = qobject_cast<QWebEngineView*>(w.get());
    ASSERT_TRUE(view);
    view->resize(800, 600);
    bool loaded = false;
    QObject::connect(view, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    view->load(QUrl::fromLocalFile(d + "/index.html"));
    view->show();
    ASSERT_TRUE(wait_until([&] { return loaded; }, 20000));
    // The site's dark background fills the view once it is painted.
    QImage img;
    const bool painted = wait_until([&] {
        img = view->grab().toImage();
        return !img.isNull() && img.pixelColor(img.width() - 10, img.height() - 10) == QColor("#1b1410");
    }, 10000);
    img.save(artifacts() + "/calvast_preview.png");
    // The colour comes from style.css: linked files load although file access is off.
    EXPECT_TRUE(painted) << img.pixelColor(img.width() - 10, img.height() - 10).name().toStdString();
}
