#pragma once
// Whether the program's windows and its web views draw without OpenGL, chosen before the
// application object. On a machine whose OpenGL would be a software rasterizer anyway (no GPU
// render node, or Mesa told to render in software), Qt's widget windows would load that whole
// stack (Mesa's swrast driver with LLVM) only in case a GL child widget came later, and the web
// engine would draw through it. There the widgets are raster windows, Qt's X11 platform runs
// without a GL integration and the web engine uses Qt Quick's software backend (Chromium's
// software compositor). With a GPU, and on Windows, OpenGL is used as usual. What the user
// set in the environment (QT_XCB_GL_INTEGRATION, QT_QUICK_BACKEND or QMLSCENE_DEVICE, QT_OPENGL)
// is respected. Header-only: test programs make the same choice as the program.
#include <QByteArray>
#include <QCoreApplication>
#include <QOpenGLContext>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <glob.h>
#endif

namespace zuvo::platform {

// What the choice depends on: the system and the environment as the user set it.
struct GlFacts {
    bool windows = false;
    bool render_node = false;  // a GPU render node (/dev/dri/renderD*)
    QByteArray libgl_always_software;
    QByteArray xcb_gl_integration;
    QByteArray quick_backend;  // QT_QUICK_BACKEND, else QMLSCENE_DEVICE
    QByteArray opengl;         // QT_OPENGL
};

struct GlRendering {
    bool raster_widgets = false;  // Qt::AA_ForceRasterWidgets, and no GL context is ever made
    bool software_scene = false;  // the web engine gets Qt Quick's software backend
};

// Mesa's reading of a boolean variable: anything it does not know counts as unset.
inline bool mesa_true(const QByteArray& v) {
    const QByteArray s = v.trimmed().toLower();
    return s == "1" || s == "true" || s == "y" || s == "yes";
}

inline GlRendering choose_gl_rendering(const GlFacts& f) {
    if (f.windows) return {};
    const QByteArray quick = f.quick_backend.trimmed();
    const bool quick_set = !quick.isEmpty();
    // Qt made to run without any GL integration: nothing can draw with GL.
    if (f.xcb_gl_integration.trimmed() == "none") return {true, !quick_set};
    // A GL integration or GL kind the user chose, or a scene-graph backend other than the
    // software one: GL as usual.
    if (!f.xcb_gl_integration.trimmed().isEmpty() || !f.opengl.trimmed().isEmpty()) return {};
    if (quick_set && quick != "software" && quick != "softwarecontext") return {};
    const bool software_gl = !f.render_node || mesa_true(f.libgl_always_software);
    if (!software_gl) return {};
    return {true, !quick_set};
}

inline bool has_render_node() {
#ifdef Q_OS_UNIX
    glob_t g{};
    const bool found = ::glob("/dev/dri/renderD*", 0, nullptr, &g) == 0 && g.gl_pathc > 0;
    globfree(&g);
    return found;
#else
    return true;
#endif
}

// Before the application object: raster widget windows, and Qt's X11 platform with no GL
// integration unless the user chose one, so that nothing (the web engine's question whether GL
// may run on threads included) loads the GL driver. The variable is for this process only: it
// is taken back once the application object has read it, so programs started from here get
// the user's own environment.
inline void use_raster_windows() {
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    if (!qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) return;
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    qAddPreRoutine([] {
#ifndef QT_NO_OPENGL
        QOpenGLContext::supportsThreadedOpenGL();  // the platform picks its integration now
#endif
        qunsetenv("QT_XCB_GL_INTEGRATION");
    });
}

inline GlFacts gl_facts_here() {
    GlFacts f;
#ifdef Q_OS_WIN
    f.windows = true;
#endif
    f.render_node = has_render_node();
    f.libgl_always_software = qgetenv("LIBGL_ALWAYS_SOFTWARE");
    f.xcb_gl_integration = qgetenv("QT_XCB_GL_INTEGRATION");
    f.quick_backend = qgetenv("QT_QUICK_BACKEND");
    if (f.quick_backend.trimmed().isEmpty()) f.quick_backend = qgetenv("QMLSCENE_DEVICE");
    f.opengl = qgetenv("QT_OPENGL");
    return f;
}

}  // namespace zuvo::platform
