#include <gtest/gtest.h>

#include <memory>

#include "zuvo_test/x_server.h"

// Xlib last: its macros clash with the test framework.
#include "x11_connection.h"

namespace {

using zuvo::test::PrivateX;

// Xlib's default ends the process when a server goes away; ours only marks the connection.
TEST(X11Connection, AServerThatGoesAwayBreaksTheConnectionNotTheProcess) {
    auto x = std::make_unique<PrivateX>();
    if (x->no_server()) GTEST_SKIP() << x->error().toStdString();
    ASSERT_TRUE(x->ok()) << x->error().toStdString();
    zuvo::platform::x11::Connection c(x->display());
    ASSERT_TRUE(c);
    EXPECT_TRUE(c.sync_error().isEmpty());
    EXPECT_FALSE(c.broken());
    x.reset();
    EXPECT_EQ(c.sync_error(), QStringLiteral("the X connection broke"));
    EXPECT_TRUE(c.broken());
    c.clear_errors();
}

}  // namespace
