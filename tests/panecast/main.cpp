#include <QApplication>
#include <gtest/gtest.h>

#include "zuvo_test/maps.h"

// Paints on the X display when there is one; PANECAST_TEST_PLATFORM picks another platform
// (the no-screen check runs a copy of this program on "minimal").
int main(int argc, char** argv) {
    const QByteArray forced = qgetenv("PANECAST_TEST_PLATFORM");
    if (!forced.isEmpty())
        qputenv("QT_QPA_PLATFORM", forced);
    else if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    zuvo::test::keep_loaded("_dri.so");  // past the display's close, for the leak check
    return status;
}
