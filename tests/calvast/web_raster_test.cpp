// The program's way into the web engine where OpenGL would be a software rasterizer: raster
// windows that map no GL stack, the engine on Qt Quick's software backend, and no GL context
// made for the view it paints. The choice is made here as if the machine had no GPU.
#include <QApplication>
#include <QOpenGLContext>
#include <QWidget>
#include <gtest/gtest.h>

#include "calvast/web_view.h"
#include "zuvo_test/maps.h"
#include "zuvo_test/wait.h"

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

bool gl_stack_mapped() {
    return zuvo::test::mapped_here("libLLVM") || zuvo::test::mapped_here("_dri.so");
}

TEST(RasterWebEngine, WindowsMapNoGlStackAndAViewPaintsWithNoGlContext) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_TRUE(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
    QOpenGLContext* share = qt_gl_global_share_context();
    ASSERT_TRUE(share) << "the web engine finds a shared context set";

    QWidget window;
    window.resize(640, 480);
    window.show();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return window.isVisible(); }, 5000));
    EXPECT_FALSE(gl_stack_mapped()) << "showing a window mapped the GL stack";

    const calvast::WebViewOps* ops = calvast::web_view_ops();
    ASSERT_TRUE(ops);
    QWidget* view = ops->new_view(&window);
    ASSERT_TRUE(view);
    view->setGeometry(0, 0, 640, 480);
    view->show();
    bool loaded = false;
    ops->on_load_finished(view, &window, [&](bool ok) { loaded = ok; });
    ops->set_html(view,
                  QStringLiteral("<html><body style='margin:0;background:#13a860'>"
                                 "<div style='position:fixed;left:0;top:0;width:50%;height:100%;background:#2040c0'></div>"
                                 "</body></html>"),
                  QUrl(QStringLiteral("about:blank")));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return loaded; }, 30000));
    QImage img;
    const bool painted = zuvo::test::wait_until([&] {
        img = view->grab().toImage();
        return !img.isNull() && img.pixelColor(img.width() * 3 / 4, img.height() / 2) == QColor("#13a860") &&
               img.pixelColor(img.width() / 4, img.height() / 2) == QColor("#2040c0");
    }, 15000);
    EXPECT_TRUE(painted) << img.pixelColor(img.width() * 3 / 4, img.height() / 2).name().toStdString() << " "
                         << img.pixelColor(img.width() / 4, img.height() / 2).name().toStdString();
    // The engine asks the GL integration whether GL may run on threads, which maps the driver
    // once; nothing draws with it.
    EXPECT_FALSE(share->isValid()) << "a GL context was made";
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ::testing::InitGoogleTest(&argc, argv);
    // On the X display when there is one: there windows would load the GL stack.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    calvast::prepare_web_rendering(true, qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"));
    std::vector<char*> args(argv, argv + argc);
    static char no_sandbox[] = "--no-sandbox";
    args.push_back(no_sandbox);
    int n = int(args.size());
    QApplication app(n, args.data());
    return RUN_ALL_TESTS();
}
