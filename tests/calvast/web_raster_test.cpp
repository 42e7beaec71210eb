// The program's way into the web engine where OpenGL would be a software rasterizer: raster
// windows, the engine on Qt Quick's software backend, and no GL stack mapped even once a view
// has painted. The choice is made here as if the machine had no GPU.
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

// A GL integration the user chose is kept (and may map its driver).
bool users_integration = false;

bool gl_stack_mapped() {
    return zuvo::test::mapped_here("libLLVM") || zuvo::test::mapped_here("_dri.so");
}

TEST(RasterWebEngine, AViewPaintsWithNoGlStackMapped) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_TRUE(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
    QOpenGLContext* share = qt_gl_global_share_context();
    ASSERT_TRUE(share) << "the web engine finds a shared context set";

    QWidget window;
    window.resize(640, 480);
    window.show();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return window.isVisible(); }, 5000));
    if (!users_integration) {
        EXPECT_FALSE(gl_stack_mapped()) << "showing a window mapped the GL stack";
    }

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
    EXPECT_FALSE(share->isValid()) << "a GL context was made";
    if (!users_integration) {
        EXPECT_FALSE(gl_stack_mapped()) << "the view mapped the GL stack";
        EXPECT_TRUE(qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) << "programs started from here lose GL";
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ::testing::InitGoogleTest(&argc, argv);
    // On the X display when there is one: there windows would load the GL stack.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    users_integration = !qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION");
    calvast::prepare_web_rendering(true, qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"));
    std::vector<char*> args(argv, argv + argc);
    static char no_sandbox[] = "--no-sandbox";
    args.push_back(no_sandbox);
    int n = int(args.size());
    QApplication app(n, args.data());
    return RUN_ALL_TESTS();
}
