#include <QStringList>
#include <gtest/gtest.h>

#include "plaincue/plaincue.h"

TEST(Prompt, ThirtyThreeLinesWithTheirBlanksAndNames) {
    const QString& p = plaincue::PLAINCUE;
    EXPECT_EQ(p.count('\n'), 33);
    EXPECT_TRUE(p.endsWith('\n'));
    EXPECT_FALSE(p.contains('\r'));
    const QStringList lines = p.split('\n');
    ASSERT_EQ(lines.size(), 34);  // the text after the last line break is empty
    for (int blank : {2, 9, 13, 20, 23, 25, 28, 31}) EXPECT_TRUE(lines[blank - 1].isEmpty()) << blank;
    EXPECT_EQ(p.count("KESMAR"), 4);
    EXPECT_TRUE(lines[0].contains(QChar(0x2014)));
    EXPECT_TRUE(lines[20].startsWith("## "));
    EXPECT_TRUE(lines[21].startsWith("- ") && lines[21].contains(QString::fromUtf8("सर")));
    EXPECT_TRUE(lines[15].contains("...\""));
}
