// The monitor's process table: sorting, the top ten, bars, selection and ending a process.
#include <QTreeWidget>
#include <QPushButton>

#include "fixture.h"
#include "lumbrel/process_table.h"
#include "zuvo_test/wait.h"

namespace {

using lumbrel_test::FakeWindow;
using pellhand::ProcRow;

class ProcessTableTest : public lumbrel_test::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        win = std::make_unique<FakeWindow>();
        table = std::make_unique<lumbrel::ProcessTable>(&win->bus);
        table->confirm = [this](QWidget*, const QString& title, const QString& text) {
            questions << title + QStringLiteral(" | ") + text;
            return answer;
        };
        table->end_process = [this](qint64 pid) {
            ended.push_back(pid);
            return pellhand::ActionResult{kill_ok, QStringLiteral("whatever")};
        };
    }
    QStringList names() const {
        QStringList out;
        for (int i = 0; i < table->tree()->topLevelItemCount(); ++i)
            out << table->tree()->topLevelItem(i)->text(0);
        return out;
    }
    std::unique_ptr<FakeWindow> win;
    std::unique_ptr<lumbrel::ProcessTable> table;
    QStringList questions;
    bool answer = true;
    bool kill_ok = true;
    std::vector<qint64> ended;
};

TEST_F(ProcessTableTest, TopTenLargestFirstAndStable) {
    table->set_sort(QStringLiteral("mem"));  // before any list: only the switch changes
    EXPECT_TRUE(lumbrel_test::segment_on(table->seg(), QStringLiteral("mem")));
    EXPECT_EQ(table->tree()->topLevelItemCount(), 0);
    table->set_sort(QStringLiteral("cpu"));

    std::vector<ProcRow> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back({100 + i, QStringLiteral("p%1").arg(i), double(i % 20), double(60 - i)});
    table->set_procs(rows);
    // CPU 19 twice (p19, p39), then 18 twice, ...: delivery order among equals.
    EXPECT_EQ(names(), (QStringList{"p19", "p39", "p59", "p18", "p38", "p58", "p17", "p37", "p57", "p16"}));
    table->seg()->changed(QStringLiteral("mem"));
    EXPECT_EQ(table->sort_key(), QStringLiteral("mem"));
    EXPECT_EQ(names(), (QStringList{"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"}));

    table->set_procs({});  // an empty list keeps what is shown
    EXPECT_EQ(table->tree()->topLevelItemCount(), 10);
    table->set_procs({rows.begin(), rows.begin() + 4});
    EXPECT_EQ(table->tree()->topLevelItemCount(), 4);
}

TEST_F(ProcessTableTest, TextsAndBars) {
    table->set_procs({{1, QStringLiteral("a"), 5.0, 412.6}, {2, QStringLiteral("b"), 0.0, 0.0},
                      {3, QStringLiteral("c"), 3.456, 100.0}, {4, QStringLiteral("d"), 0.25, 0.5}});
    auto* a = table->tree()->topLevelItem(0);
    EXPECT_EQ(a->text(1), QStringLiteral("5.0%"));
    EXPECT_EQ(a->text(2), QStringLiteral("413 MB"));
    EXPECT_DOUBLE_EQ(a->data(1, Qt::UserRole + 1).toDouble(), 0.5);  // scale never below 10
    EXPECT_DOUBLE_EQ(a->data(2, Qt::UserRole + 1).toDouble(), 1.0);
    EXPECT_EQ(a->data(1, Qt::UserRole + 2).toString(), QStringLiteral("#2A8BE8"));
    EXPECT_EQ(a->data(2, Qt::UserRole + 2).toString(), QStringLiteral("#B65CFF"));
    EXPECT_EQ(table->tree()->topLevelItem(1)->text(1), QStringLiteral("3.5%"));
    EXPECT_EQ(table->tree()->topLevelItem(2)->text(1), QStringLiteral("0.2%"));  // half to even

    table->set_procs({{5, QStringLiteral("z"), 1.0, 0.0}});
    EXPECT_DOUBLE_EQ(table->tree()->topLevelItem(0)->data(2, Qt::UserRole + 1).toDouble(), 0.0);
}

TEST_F(ProcessTableTest, SelectionFollowsTheProcess) {
    table->set_procs({{1, QStringLiteral("a"), 9.0, 1}, {2, QStringLiteral("b"), 5.0, 1}});
    table->tree()->setCurrentItem(table->tree()->topLevelItem(1));
    table->set_procs({{2, QStringLiteral("b"), 20.0, 1}, {1, QStringLiteral("a"), 1.0, 1}});
    ASSERT_TRUE(table->tree()->currentItem());
    EXPECT_EQ(table->tree()->currentItem()->text(0), QStringLiteral("b"));
    table->set_procs({{1, QStringLiteral("a"), 1.0, 1}});
    EXPECT_FALSE(table->tree()->currentItem());
    table->kill_button()->click();  // no current row: nothing asked
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(ProcessTableTest, KillAsksThenToasts) {
    table->set_procs({{4242, QStringLiteral("editor"), 9.0, 1}});
    table->tree()->setCurrentItem(table->tree()->topLevelItem(0));

    answer = false;
    table->kill();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Process band karo | editor (PID 4242) band kar dun?"));
    EXPECT_TRUE(ended.empty());

    answer = true;
    table->kill();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return win->rec.count("toast") == 1; }));
    EXPECT_EQ(win->rec.of("toast")[0][0].toString(), QStringLiteral("\u2713 editor"));
    EXPECT_EQ(ended, std::vector<qint64>{4242});

    kill_ok = false;
    // The table is rebuilt while the question is open: the chosen process is still the target.
    table->confirm = [this](QWidget*, const QString&, const QString&) {
        table->set_procs({{7, QStringLiteral("other"), 50.0, 1}});
        return true;
    };
    table->kill();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return win->rec.count("toast") == 2; }));
    EXPECT_EQ(win->rec.of("toast")[1][0].toString(), QStringLiteral("\u2717 editor"));
    EXPECT_EQ(ended.back(), 4242);

    table->end_process = [](qint64) -> pellhand::ActionResult { throw std::runtime_error("boom"); };
    table->tree()->setCurrentItem(table->tree()->topLevelItem(0));
    table->kill();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return win->rec.count("toast") == 3; }));
    EXPECT_EQ(win->rec.of("toast")[2][0].toString(), QStringLiteral("\u2717 other"));
}

}  // namespace
