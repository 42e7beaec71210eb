#include <gtest/gtest.h>

#include "zuvo/os.h"

using namespace zuvo::platform;

TEST(Os, BuildAnswerAndTestSetter) {
#if defined(Q_OS_LINUX)
    EXPECT_EQ(os_name(), QStringLiteral("Linux"));
    EXPECT_TRUE(is_linux());
#endif
    const QString built = os_name();
    set_os_name(QStringLiteral("Windows"));
    EXPECT_TRUE(is_windows());
    EXPECT_FALSE(is_linux());
    EXPECT_FALSE(is_mac());
    set_os_name(QStringLiteral("Darwin"));
    EXPECT_TRUE(is_mac());
    set_os_name(QString());
    EXPECT_EQ(os_name(), built);
}
