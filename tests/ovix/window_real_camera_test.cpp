// The real camera vision and splash plugins of the modules folder: every string connect the
// window makes to the camera manager and panel succeeds and carries its signal, and the direct
// start shows a real splash and lets it run to its close.
#include <QApplication>
#include <QFile>
#include <QJsonObject>
#include <QPluginLoader>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "dawnsheet_api.h"
#include "glimmet_api.h"
#include "startup/direct_start.h"
#include "startup/modules.h"
#include "fake_window_parts.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

namespace {

QString real(const char* name) { return QStringLiteral(ZUVO_REAL_MODULES_DIR "/") + QLatin1String(name) + ".so"; }

// Qt's warnings while it lives (a failed string connect is one).
class Warnings {
public:
    Warnings() {
        list().clear();
        old_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { list() << m; });
    }
    ~Warnings() { qInstallMessageHandler(old_); }
    static QStringList& list() {
        static QStringList l;
        return l;
    }

private:
    QtMessageHandler old_;
};

}  // namespace

TEST(RealCamera, EveryStringConnectOfTheWindowSucceedsAndCarriesItsSignal) {
    zuvo::test::TempHome home;
    QPluginLoader loader(real("glimmet"));
    EXPECT_EQ(loader.metaData().value("IID").toString(), QLatin1String(GLIMMET_MODULE_IID));
    auto* mod = qobject_cast<glimmet::Module*>(loader.instance());
    ASSERT_TRUE(mod) << loader.errorString().toStdString();
    mod->start();

    w13::Rig rig;
    rig.mods.set_camera_vision(mod);
    QStringList warnings;
    {
        Warnings w;
        rig.make();
        warnings = Warnings::list();
    }
    for (const QString& m : warnings) EXPECT_FALSE(m.contains("QObject::connect")) << m.toStdString();
    QLayout* layout = rig.host.holder->layout();
    ASSERT_TRUE(layout && layout->count() == 1);
    QWidget* panel = layout->itemAt(0)->widget();
    ASSERT_TRUE(panel);
    EXPECT_STREQ(panel->metaObject()->className(), "glimmet::CameraVisionPanel");

    // The panel's describe button reaches the window, and the manager's status line comes back.
    QPushButton* describe = nullptr;
    for (QPushButton* b : panel->findChildren<QPushButton*>())
        if (b->accessibleName() == "ZUVO ko abhi ka frame dikhao") describe = b;
    ASSERT_TRUE(describe);
    describe->setEnabled(true);
    rig.host.rec.clear();
    describe->click();
    EXPECT_EQ(rig.host.rec.with("sys:"),
              QStringList({"📷  Abhi frame nahi mila — camera start karke 1-2 sec ruko",
                           "👁 Camera frame capture hua — ZUVO dekh rahi hai..."}));
}

TEST(RealSplash, TheDirectStartShowsARealSplashAndItClosesItself) {
    zuvo::test::TempHome home;
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link(real("dawnsheet"), dir.filePath("dawnsheet.so")));
    qunsetenv("ZUVO_NO_SPLASH");
    ovix::Modules m;
    m.set_modules_dir(dir.path());
    const QString style = QApplication::style()->objectName();
    const QPalette palette = QApplication::palette();
    QWidget* window = nullptr;
    ovix::StartTiming timing;
    timing.first_run_setup_ms = 60000;
    ovix::Started s = ovix::start_application(*qApp, m, [&] { return window = new QWidget; }, timing);
    ASSERT_TRUE(s.splash);
    auto* splash = dynamic_cast<QWidget*>(s.splash.get());
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->windowFlags() & Qt::SplashScreen);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(zuvo::test::wait_until([&] { return !splash->isVisible(); }, 15000)) << "finish fades and closes it";
    delete window;
    s.splash.reset();
    QApplication::setStyle(style);
    QApplication::setPalette(palette);
}
