#include <QApplication>
#include <gtest/gtest.h>

#include "zuvo_test/program_data.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zuvo::test::use_temporary_program_data();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
