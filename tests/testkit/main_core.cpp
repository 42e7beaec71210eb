#include <QCoreApplication>
#include <gtest/gtest.h>

#include "zuvo_test/program_data.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    zuvo::test::use_temporary_program_data();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
