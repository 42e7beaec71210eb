// The files page at the sizes the main window gives it, from the smallest window up, with a
// folder whose path is far wider than the page: nothing cut or crossed, no sideways scrolling,
// the path shortened in its middle and whole in its tool tip.
#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "lumbrel/bus.h"
#include "lumbrel/files_page.h"
#include "lumbrel/run_async.h"
#include "skelda/elided_label.h"
#include "skelda/theme.h"
#include "zuvo_test/layout_check.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using namespace lumbrel;

namespace {

class FilesFit : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
        HomeTest::SetUp();
        skelda::load_fonts();
        for (const char* dir : {"Desktop", "Documents", "Downloads", "Pictures", "Music", "Videos"})
            QDir().mkpath(home().file(QString::fromLatin1(dir)));
    }
    Bus bus;
    StateWriter writer{bus};
};

TEST_F(FilesFit, FitsEveryWidthWithALongPath) {
    QString deep = home().path();
    for (int i = 0; i < 6; ++i) deep += QStringLiteral("/Quarterly reports and their many appendices %1").arg(i);
    ASSERT_TRUE(QDir().mkpath(deep));
    FilesPage page(&bus);
    page.resize(878, 464);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.go(deep);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return FAST_EXEC().activeThreadCount() == 0; }));
    QApplication::processEvents();
    EXPECT_EQ(page.path_lbl->text(), deep);
    EXPECT_EQ(page.path_lbl->toolTip(), deep);

    // The main window's page area at its smallest (1180 x 720) and first (1440 x 880) size, and
    // widths between and beyond.
    for (const int h : {464, 624})
        for (int w = 878; w <= 1640; w += 38) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            page.resize(w, h);
            QApplication::processEvents();
            QApplication::processEvents();
            const QStringList faults = zuvo::test::layout_faults(&page);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            EXPECT_FALSE(page.scroll->horizontalScrollBar()->isVisible());
            EXPECT_LE(page.scroll->widget()->width(), page.scroll->viewport()->width());
            // Shortened in the middle: the path's start and its end are shown, around "…".
            auto* path = dynamic_cast<skelda::ElidedLabel*>(page.path_lbl);
            ASSERT_TRUE(path) << "the path line shortens a long path";
            const QString shown = path->shown_text();
            ASSERT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
            EXPECT_TRUE(deep.startsWith(shown.section(QStringLiteral("…"), 0, 0))) << shown.toStdString();
            EXPECT_TRUE(deep.endsWith(shown.section(QStringLiteral("…"), 1))) << shown.toStdString();
            EXPECT_LE(page.path_lbl->fontMetrics().horizontalAdvance(shown), page.path_lbl->contentsRect().width());
        }
}

}  // namespace
