// The bridge as the main module gets it: the plugin modules/scribbard, a thin face over this
// same library, so its overlay runs the one runner with the one set of seams.
#include <QDialog>
#include <QPluginLoader>
#include <gtest/gtest.h>

#include "coder_fixture.h"
#include "scribbard/overlay.h"
#include "scribbard/panel.h"
#include "scribbard/website.h"
#include "scribbard_api.h"
#include "zuvo_test/wait.h"

using namespace scribbard;
using namespace scribbard::test;

namespace {

scribbard::Module* plugin() {
    static QPluginLoader* loader = new QPluginLoader(QStringLiteral(SCRIBBARD_PLUGIN));
    return qobject_cast<scribbard::Module*>(loader->instance());
}

using Plugin = CoderTest;

TEST_F(Plugin, OffersTheLibrarysDetectionAndOverlayOverOneRunnerState) {
    ASSERT_TRUE(plugin());
    for (const QString t : {"website bana do", "Build me a landing page", "mausam kaisa hai", "", "create a portfolio site"})
        EXPECT_EQ(plugin()->is_website_command(t), scribbard::is_website_command(t)) << t.toStdString();

    // The overlay is this library's class (one copy of the code in the process), and its
    // runner sees the module folder that the test set through the library's seam.
    scenario(Json::array({Json::array({Json{{"event", {{"type", "started"}, {"provider", "gemini"}}}},
                                       Json{{"write", "index.html"}, {"content", "<h1>hi</h1>"}},
                                       Json{{"event", {{"type", "done"}, {"summary", "ok from plugin"}}}}})}));
    std::unique_ptr<QDialog> dlg(plugin()->make_overlay(nullptr));
    auto* overlay = qobject_cast<ZuvoCoderOverlay*>(dlg.get());
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(overlay->panel()->engine()->is_available());
    QString done;
    QObject::connect(overlay, &ZuvoCoderOverlay::sig_done, [&](const QString& s) { done = s; });
    overlay->show_panel("website bana do", out_);
    EXPECT_TRUE(zuvo::test::wait_until([&] { return !done.isEmpty(); }, 20000));
    EXPECT_EQ(done, "ok from plugin");
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0]["argv"][0], (module_ + "/zuvo_coder/dist/cli.js").toStdString());
}

}  // namespace
