#include <QApplication>
#include <gtest/gtest.h>

#include "zuvo_test/program_data.h"

// Visual tests paint on the X display when there is one (CTest asks for offscreen by default).
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zuvo::test::use_temporary_program_data();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
