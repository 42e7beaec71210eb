// The module's kit binding built with GLIMMET_WITH_SKELDA off: the first use binds the fallbacks.
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

#include "glimmet/kit.h"

using namespace glimmet;

TEST(NoKit, ABuildWithoutTheKitBindsTheFallbacksAtFirstUse) {
    EXPECT_FALSE(built_with_skelda());
    EXPECT_THROW(skelda_kit(), std::exception);
    EXPECT_FALSE(HAS_SKELDA());
    EXPECT_EQ(kit().T("red"), "#FF2E43");
    EXPECT_EQ(kit().T("dim"), "#6C6975");
    EXPECT_EQ(kit().F(500, 13), "font-size:13px;font-weight:500;");
    std::unique_ptr<QPushButton> b(kit().pill("Badlo", "refresh", "ghost", 34));
    EXPECT_EQ(b->text(), "Badlo");
    EXPECT_TRUE(b->icon().isNull());
    std::unique_ptr<QWidget> seg(kit().Segmented({{"slow", "Slow"}}, "slow"));
    EXPECT_TRUE(qobject_cast<FallbackSegmented*>(seg.get()));
    EXPECT_TRUE(kit().svg_pixmap("camera", "#6C6975", 54, 1.4).isNull());
}
