// The choice between OpenGL and raster windows with the web engine's software scene graph.
#include <gtest/gtest.h>

#include "zuvo/gl_rendering.h"

namespace {

using zuvo::platform::choose_gl_rendering;
using zuvo::platform::GlFacts;
using zuvo::platform::GlRendering;

GlFacts facts(bool windows, bool render_node, const char* libgl_always_software = "", const char* xcb_gl_integration = "",
              const char* quick_backend = "", const char* opengl = "") {
    GlFacts f;
    f.windows = windows;
    f.render_node = render_node;
    f.libgl_always_software = libgl_always_software;
    f.xcb_gl_integration = xcb_gl_integration;
    f.quick_backend = quick_backend;
    f.opengl = opengl;
    return f;
}

TEST(GlRendering, RasterOnlyWhereOpenGLWouldBeSoftwareAndTheUserChoseNothing) {
    struct Case {
        const char* what;
        GlFacts facts;
        GlRendering want;
    };
    const GlRendering gl{false, false}, raster{true, true}, raster_user_scene{true, false};
    const Case cases[] = {
        {"GPU render node", facts(false, true), gl},
        {"no render node", facts(false, false), raster},
        {"Windows, no render node found", facts(true, false), gl},
        {"Windows, everything set", facts(true, false, "1", "none", "software", ""), gl},
        {"Mesa told to render in software", facts(false, true, "1"), raster},
        {"Mesa told so in words", facts(false, true, "Yes"), raster},
        {"Mesa told not to", facts(false, false, "0"), raster},
        {"Mesa's variable off, GPU", facts(false, true, "false"), gl},
        {"Mesa's variable unknown, GPU", facts(false, true, "maybe"), gl},
        {"no GL integration, GPU", facts(false, true, "", "none"), raster},
        {"no GL integration, user's scene graph", facts(false, true, "", "none", "software"), raster_user_scene},
        {"user's GL integration, no render node", facts(false, false, "", "xcb_egl"), gl},
        {"user's GL kind, no render node", facts(false, false, "", "", "", "desktop"), gl},
        {"user's software scene graph, no render node", facts(false, false, "", "", "software"), raster_user_scene},
        {"user's software context name, no render node", facts(false, false, "", "", "softwarecontext"), raster_user_scene},
        {"user's software scene graph, GPU", facts(false, true, "", "", "software"), gl},
        {"user's other scene graph, no render node", facts(false, false, "", "", "openvg"), gl},
        {"blank variables count as unset", facts(false, false, " ", " ", " ", " "), raster},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GlRendering got = choose_gl_rendering(c.facts);
        EXPECT_EQ(got.raster_widgets, c.want.raster_widgets);
        EXPECT_EQ(got.software_scene, c.want.software_scene);
    }
}

TEST(GlRendering, FactsComeFromTheEnvironment) {
    qputenv("QT_QUICK_BACKEND", "");
    qputenv("QMLSCENE_DEVICE", "software");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    const GlFacts f = zuvo::platform::gl_facts_here();
    EXPECT_EQ(f.quick_backend, "software") << "the older name stands in for the newer";
    EXPECT_EQ(f.libgl_always_software, "1");
    qunsetenv("QMLSCENE_DEVICE");
    qunsetenv("QT_QUICK_BACKEND");
    qunsetenv("LIBGL_ALWAYS_SOFTWARE");
}

}  // namespace
