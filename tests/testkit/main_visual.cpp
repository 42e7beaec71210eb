#include <QApplication>
#include <gtest/gtest.h>

#include "zuvo/gl_rendering.h"
#include "zuvo_test/program_data.h"

// Visual tests paint on the X display when there is one (CTest asks for offscreen by default),
// with raster windows where the program would have them.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (zuvo::platform::choose_gl_rendering(zuvo::platform::gl_facts_here()).raster_widgets)
        zuvo::platform::use_raster_windows();
    QApplication app(argc, argv);
    zuvo::test::use_temporary_program_data();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
