// The real overlay plugins of the modules folder: each loads with its interface, the loader binds
// the real orb and glow, and a row picked in the real orb menu reaches the window's orb actions.
#include <QApplication>
#include <QFile>
#include <QJsonObject>
#include <QPluginLoader>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "slimrail_api.h"
#include "startup/modules.h"
#include "window/orb_mode.h"
#include "fake_window_parts.h"
#include "zuvo/capture_exclusion.h"
#include "zuvo_test/fake_capture_exclusion.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

namespace {

QString real_overlay(const char* name) { return QStringLiteral(ZUVO_REAL_MODULES_DIR "/") + QLatin1String(name) + ".so"; }

class RealOverlays : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        zuvo::platform::set_capture_exclusion(&capture);
    }
    void TearDown() override {
        zuvo::platform::set_capture_exclusion(nullptr);
        HomeTest::TearDown();
    }
    zuvo::platform::FakeCaptureExclusion capture;
};

}  // namespace

TEST_F(RealOverlays, EachPluginLoadsWithItsInterface) {
    const std::pair<const char*, const char*> plugins[] = {
        {"rimshine", RIMSHINE_MODULE_IID}, {"bobbinet", BOBBINET_MODULE_IID}, {"slimrail", SLIMRAIL_MODULE_IID}};
    for (const auto& [name, iid] : plugins) {
        QPluginLoader loader(real_overlay(name));
        EXPECT_EQ(loader.metaData().value("IID").toString(), QLatin1String(iid)) << name;
        QObject* root = loader.instance();
        ASSERT_TRUE(root) << name << ": " << loader.errorString().toStdString();
    }
    QPluginLoader bar(real_overlay("slimrail"));
    auto* mod = qobject_cast<slimrail::Module*>(bar.instance());
    ASSERT_TRUE(mod);
    std::unique_ptr<slimrail::MiniBar> made = mod->make_mini_bar();
    ASSERT_TRUE(made && made->widget() && made->object());
    EXPECT_FALSE(made->widget()->isVisible()) << "made hidden";
    EXPECT_GE(made->object()->metaObject()->indexOfSignal("sig_mic_toggled(bool)"), 0);
    EXPECT_GE(made->object()->metaObject()->indexOfSignal("sig_open_full()"), 0);
}

TEST_F(RealOverlays, PickedMenuRowReachesTheOrbActionsOnce) {
    // The real orb and glow, with the fake guardian and start-at-login beside them.
    QTemporaryDir dir;
    for (const char* name : {"rimshine", "bobbinet"})
        ASSERT_TRUE(QFile::link(real_overlay(name), dir.filePath(QLatin1String(name) + ".so")));
    for (const char* name : {"sentrel", "wakerun"})
        ASSERT_TRUE(QFile::link(QStringLiteral(ZUVO_TEST_MODULES_DIR "/") + name + ".so",
                                dir.filePath(QLatin1String(name) + ".so")));
    ovix::LoadOptions o;
    o.modules_dir = dir.path();
    o.program_dir = dir.path();
    o.run_load_steps = false;
    std::unique_ptr<ovix::Modules> loaded = ovix::Modules::load(o);
    ASSERT_TRUE(loaded->HAS_EDGE());
    ASSERT_TRUE(loaded->HAS_ORB());

    w13::Rig rig;
    rig.mods.set_rimshine(loaded->rimshine());
    rig.mods.set_bobbinet(loaded->bobbinet());
    rig.make();
    bobbinet::FloatingOrb* orb = rig.parts->orb->_float_orb();
    ASSERT_TRUE(orb);
    QWidget* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("orbmenu")) menu = w;
    ASSERT_TRUE(menu);
    QPushButton* camera = nullptr;
    for (QPushButton* b : menu->findChildren<QPushButton*>())
        if (b->text().contains("Camera")) camera = b;
    ASSERT_TRUE(camera);

    orb->show_orb();
    camera->click();
    EXPECT_TRUE(rig.wait_for("camera_toggle"));
    // The menu sync that follows the action brings nothing more.
    zuvo::test::wait_until([] { return false; }, 300);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(rig.host.rec.with("camera_toggle").size(), 1);
    EXPECT_EQ(capture.calls_for(orb->object()), 1);
    orb->hide_orb();
}
