// The program's own way into the web engine where it draws with OpenGL: the shared GL context is
// deferred before the application object, no GL context exists until the first web view is asked
// for, and the view then paints. This program does not link the web engine: the studio's library
// brings it.
#include <QApplication>
#include <QOpenGLContext>
#include <QWidget>
#include <gtest/gtest.h>

#include "calvast/runtime_check.h"
#include "calvast/web_view.h"
#include "zuvo_test/maps.h"
#include "zuvo_test/wait.h"

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

TEST(DeferredWebEngine, NoGlContextUntilTheFirstViewWhichThenPaints) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    QOpenGLContext* share = qt_gl_global_share_context();
    ASSERT_TRUE(share) << "the web engine finds a shared context";
    EXPECT_FALSE(share->isValid()) << "a GL context was made at start";
    EXPECT_FALSE(zuvo::test::mapped_here("libQt5WebEngineCore"));

    QWidget window;
    window.resize(640, 480);
    window.show();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return window.isVisible(); }, 5000));
    EXPECT_FALSE(share->isValid()) << "showing a window made a GL context";

    const calvast::WebViewOps* ops = calvast::web_view_ops();
    ASSERT_TRUE(ops);
    EXPECT_EQ(qt_gl_global_share_context(), share);
    EXPECT_TRUE(share->isValid()) << "the shared context is made with the first view";
    QWidget* view = ops->new_view(&window);
    ASSERT_TRUE(view);
    view->setGeometry(0, 0, 640, 480);
    view->show();
    bool loaded = false;
    ops->on_load_finished(view, &window, [&](bool ok) { loaded = ok; });
    ops->set_html(view, QStringLiteral("<html><body style='margin:0;background:#13a860'></body></html>"),
                  QUrl(QStringLiteral("about:blank")));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return loaded; }, 30000));
    QImage img;
    const bool painted = zuvo::test::wait_until([&] {
        img = view->grab().toImage();
        return !img.isNull() && img.pixelColor(img.width() / 2, img.height() / 2) == QColor("#13a860");
    }, 15000);
    EXPECT_TRUE(painted) << img.pixelColor(img.width() / 2, img.height() / 2).name().toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ::testing::InitGoogleTest(&argc, argv);
    // On the X display when there is one, as the program draws (CTest asks for offscreen).
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    calvast::defer_gl_share_context();
    std::vector<char*> args(argv, argv + argc);
    static char no_sandbox[] = "--no-sandbox";
    args.push_back(no_sandbox);
    int n = int(args.size());
    QApplication app(n, args.data());
    const int status = RUN_ALL_TESTS();
    zuvo::test::keep_loaded("_dri.so");  // past the display's close, for the leak check
    return status;
}
