#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <QWebEnginePage>
#include <QWebEngineSettings>

#include "calvast/runtime_check.h"
#include "page_fixture.h"
#include "studio_fixture.h"
#include "zuvo/text.h"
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

// ---- the studio page's preview pane ----------------------------------------------------------

namespace {

class WebPage : public PageTest {
protected:
    WebPage() { web_ = true; }
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
        PageTest::SetUp();
    }
    // Runs a script in the preview and waits for its answer.
    static QVariant eval(QWebEngineView* v, const QString& js) {
        QVariant out;
        bool got = false;
        v->page()->runJavaScript(js, [&](const QVariant& r) {
            out = r;
            got = true;
        });
        wait_until([&] { return got; }, 10000);
        return out;
    }
    static QString artifacts() {
        QDir().mkpath(CALVAST_ARTIFACTS);
        return CALVAST_ARTIFACTS;
    }
};

}  // namespace

TEST_F(WebPage, BuildShowsTheHudThenTheSiteInThePreview) {
    // The first run waits for a go-ahead file after index.html, so the HUD can be seen first.
    const QString go = home().file("go");
    zuvo::Json first = zuvo::Json::array({tool("Writing <index.html>"), zuvo::Json{{"wait_for", zuvo::u8(go)}}});
    for (const zuvo::Json& s : good_site_steps()) first.push_back(s);
    first.push_back(done("Built it"));
    scenario(zuvo::Json::array({first}));
    auto& p = page();
    p.runtime_timing = {300, 20000};
    p.resize(1400, 900);
    p.show();
    auto* v = qobject_cast<QWebEngineView*>(p.web);
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->page()->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
    ASSERT_TRUE(p.start_build("A cosy coffee shop"));
    // The HUD shows the agent's lines, markup as text.
    ASSERT_TRUE(wait_until([&] {
        return eval(v, "document.getElementById('log') ? document.getElementById('log').innerText : ''")
            .toString()
            .contains("> Writing <index.html>");
    }, 20000));
    QElapsedTimer fade;
    fade.start();
    wait_until([&] { return fade.elapsed() > 700; }, 3000);  // the line fades in
    QImage hud = p.grab().toImage();
    hud.save(artifacts() + "/calvast_studio_hud.png");
    write_files(home().path(), {{"go", "1"}});
    ASSERT_TRUE(wait_idle(90000));
    EXPECT_TRUE(p._site_shown);
    // The site's dark background fills the preview once it is painted.
    QImage img;
    const bool painted = wait_until([&] {
        img = v->grab().toImage();
        return !img.isNull() && img.pixelColor(img.width() - 10, img.height() - 10) == QColor("#1b1410");
    }, 15000);
    // The last bubble is laid out by the time the picture is taken.
    wait_until([&] { return p.messages().size() == 2 && p.messages()[1]->isVisible(); }, 5000);
    QElapsedTimer settle;
    settle.start();
    wait_until([&] { return settle.elapsed() > 300; }, 3000);
    p.grab().toImage().save(artifacts() + "/calvast_studio_site.png");
    ASSERT_EQ(p.messages().size(), 2u);
    EXPECT_TRUE(p.messages()[1]->text().startsWith("Built it<br><br>📁 a-cosy-coffee-shop-"));
    EXPECT_TRUE(painted) << img.pixelColor(img.width() - 10, img.height() - 10).name().toStdString();
    EXPECT_EQ(p.sites->count(), 1);
}

TEST_F(WebPage, SmoothModeHidesHeavyBlurAndPhoneWidthFits) {
    const QString d = root() + "/fx";
    write_files(d, {{"index.html", "<!doctype html><html><head><style>body{background:#222}</style></head><body>"
                                   "<div id='orb' style='filter:blur(12px);width:80px;height:80px;background:red'></div>"
                                   "<div id='soft' style='filter:blur(11.9px);width:80px;height:80px'></div>"
                                   "<div id='txt' style='filter:blur(30px)'>words</div></body></html>"}});
    auto& p = page();
    p.resize(1400, 900);
    p.show();
    auto* v = qobject_cast<QWebEngineView*>(p.web);
    ASSERT_TRUE(v);
    bool loaded = false;
    QObject::connect(v, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    p._open_site(d);
    ASSERT_TRUE(wait_until([&] { return loaded; }, 20000));
    const QString probe = "[getComputedStyle(document.getElementById('orb')).display,"
                          "getComputedStyle(document.getElementById('soft')).display,"
                          "getComputedStyle(document.getElementById('soft')).filter,"
                          "getComputedStyle(document.getElementById('txt')).display].join(',')";
    // Filters fade out over the short transition the script leaves.
    QString got;
    wait_until([&] { return (got = eval(v, probe).toString()) == "none,block,none,block"; }, 10000);
    EXPECT_EQ(got, "none,block,none,block");
    // Full FX reloads without the script.
    loaded = false;
    p._set_fx("full");
    ASSERT_TRUE(wait_until([&] { return loaded; }, 20000));
    EXPECT_EQ(eval(v, probe).toString(), "block,block,blur(11.9px),block");
    // A burst of file changes reloads the shown site once, after the burst.
    int loads = 0;
    QObject::connect(v, &QWebEngineView::loadFinished, [&](bool) { ++loads; });
    write_files(d, {{"index.html", "<!doctype html><html><body><p id='fresh'>new</p></body></html>"}});
    p._on_files();
    p._on_files();
    EXPECT_TRUE(p._reload_timer->isActive());
    ASSERT_TRUE(wait_until([&] { return loads > 0; }, 20000));
    QElapsedTimer quiet;
    quiet.start();
    wait_until([&] { return quiet.elapsed() > 1200; }, 3000);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(eval(v, "document.getElementById('fresh') ? 'yes' : 'no'").toString(), "yes");
    p._set_device("mobile");
    wait_until([&] { return v->width() == 390; }, 5000);
    EXPECT_EQ(v->width(), 390);
    p._set_device("desktop");
    wait_until([&] { return v->width() > 390; }, 5000);
    EXPECT_GT(v->width(), 390);
}

TEST_F(WebPage, TheBrowserViewComesWithTheFirstShow) {
    auto& p = page();
    EXPECT_EQ(p.web, nullptr);  // the engine's processes wait for the page to be seen
    p._show_hud();
    p._on_log("early line");  // held for the HUD
    p.resize(1400, 900);
    p.show();
    auto* v = qobject_cast<QWebEngineView*>(p.web);
    ASSERT_TRUE(v);
    ASSERT_TRUE(wait_until([&] {
        return eval(v, "document.getElementById('log') ? document.getElementById('log').innerText : ''")
            .toString()
            .contains("early line");
    }, 20000));
}
