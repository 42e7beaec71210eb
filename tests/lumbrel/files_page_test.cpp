// The files page: quick folders, the start folder, listings that race, filtering, the row
// cells, opening, revealing and the assistant sentences.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTest>
#include <atomic>
#include <thread>

#include "desk_recorder.h"
#include "fixture.h"
#include "lumbrel/files_page.h"
#include "zuvo_test/wait.h"

using lumbrel::DirEntry;
using lumbrel::FilesPage;
using lumbrel_test::DeskRecorder;
using zuvo::test::wait_until;
using lumbrel_test::find_button;
using lumbrel_test::first_args;

namespace {

const double WHEN = 1765000000;  // some moment in December 2025

std::vector<DirEntry> rows_of(const QString& folder) {
    return {{QStringLiteral("Reports"), folder + QStringLiteral("/Reports"), true, 0, WHEN},
            {QStringLiteral("Budget.XLSX"), folder + QStringLiteral("/Budget.XLSX"), false, 2048, WHEN},
            {QStringLiteral("notes.txt"), folder + QStringLiteral("/notes.txt"), false, 7, WHEN}};
}

}  // namespace

class FilesPageTest : public lumbrel_test::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        desk = std::make_unique<DeskRecorder>();
        desk->dirs = {{QStringLiteral("Documents"), QStringLiteral("/u/Documents")},
                      {QStringLiteral("Desktop"), QStringLiteral("/u/Desktop")}};
        desk->lister = [](const QString& folder) { return rows_of(folder); };
        win = std::make_unique<lumbrel_test::FakeWindow>();
    }
    void TearDown() override {
        page.reset();
        win.reset();
        desk.reset();
        PageTest::TearDown();
    }
    void make_page() { page = std::make_unique<FilesPage>(&win->bus); }
    // Goes to `folder` and waits for its listing.
    void go_and_settle(const QString& folder) {
        const int lists = desk->calls().count(QStringLiteral("list_dir(") + folder + QLatin1Char(')'));
        page->go(folder);
        ASSERT_TRUE(wait_until([&] {
            return desk->calls().count(QStringLiteral("list_dir(") + folder + QLatin1Char(')')) > lists &&
                   lumbrel::FAST_EXEC().activeThreadCount() == 0;
        }));
        QCoreApplication::processEvents();
    }
    QStringList names() const {
        QStringList out;
        for (int i = 0; i < page->tree->topLevelItemCount(); ++i) out << page->tree->topLevelItem(i)->text(0);
        return out;
    }
    QStringList toasts() const { return first_args(win->rec.of(QStringLiteral("toast"))); }
    QStringList prompts() const { return first_args(win->rec.of(QStringLiteral("prompt"))); }
    QTreeWidgetItem* row(const QString& name) const {
        for (int i = 0; i < page->tree->topLevelItemCount(); ++i)
            if (page->tree->topLevelItem(i)->text(0).endsWith(name)) return page->tree->topLevelItem(i);
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }

    std::unique_ptr<DeskRecorder> desk;
    std::unique_ptr<lumbrel_test::FakeWindow> win;
    std::unique_ptr<FilesPage> page;
};

TEST_F(FilesPageTest, QuickFoldersEndWithScreenshotsOrKeepItsPlace) {
    const struct {
        lumbrel::NamedPaths dirs;
        QStringList want;
    } cases[] = {
        {{{"Documents", "/u/Documents"}, {"Desktop", "/u/Desktop"}}, {"Documents", "Desktop", "Screenshots"}},
        {{{"Documents", "/u/Documents"}, {"Screenshots", "/elsewhere"}, {"Downloads", "/u/Downloads"}},
         {"Documents", "Screenshots", "Downloads"}},
        {{}, {"Screenshots"}},
    };
    for (const auto& c : cases) {
        desk->dirs = c.dirs;
        make_page();
        QStringList labels;
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->height() == 32 || b->minimumHeight() == 32) labels << b->text();
        labels.removeAll(QStringLiteral("Up"));
        EXPECT_EQ(labels, c.want);
        EXPECT_FALSE(page->cwd);
        EXPECT_EQ(page->count->text(), QString());
        find_button(*page, QStringLiteral("Screenshots"))->click();
        EXPECT_EQ(page->path_lbl->text(), QStringLiteral("/shots"));
        EXPECT_EQ(page->cwd, QStringLiteral("/shots"));
    }
    pellhand::EXEC().waitForDone();
    lumbrel::FAST_EXEC().waitForDone();
    EXPECT_TRUE(desk->calls().contains(QStringLiteral("list_dir(/shots)")));
}

TEST_F(FilesPageTest, TheFirstShowPicksDocumentsThenDesktopThenHome) {
    const struct {
        lumbrel::NamedPaths dirs;
        QString want;
    } cases[] = {
        {{{"Desktop", "/u/Desktop"}, {"Documents", "/u/Documents"}}, "/u/Documents"},
        {{{"Documents", ""}, {"Desktop", "/u/Desktop"}}, "/u/Desktop"},
        {{{"Music", "/u/Music"}}, QDir::homePath()},
    };
    for (const auto& c : cases) {
        desk->dirs = c.dirs;
        make_page();
        page->on_show();
        EXPECT_EQ(page->cwd, c.want);
        page->cwd = QStringLiteral("/moved");
        desk->clear();
        page->on_show();  // later shows list nothing new
        EXPECT_EQ(page->cwd, QStringLiteral("/moved"));
        EXPECT_TRUE(desk->calls().isEmpty());
    }
}

TEST_F(FilesPageTest, RowsShowNameSizeAndTimeInListingOrder) {
    make_page();
    go_and_settle(QStringLiteral("/u/Documents"));
    EXPECT_EQ(names(), (QStringList{"📁 Reports", "📄 Budget.XLSX", "📄 notes.txt"}));
    EXPECT_EQ(page->tree->topLevelItem(0)->text(1), QString());
    EXPECT_EQ(page->tree->topLevelItem(1)->text(1), QStringLiteral("2048 bytes"));
    const QDateTime t = QDateTime::fromSecsSinceEpoch(qint64(WHEN), Qt::LocalTime);
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QString want = QStringLiteral("%1 %2 %3 %4:%5")
                             .arg(t.date().day(), 2, 10, QLatin1Char('0'))
                             .arg(QString::fromLatin1(months[t.date().month() - 1]))
                             .arg(t.date().year())
                             .arg(t.time().hour(), 2, 10, QLatin1Char('0'))
                             .arg(t.time().minute(), 2, 10, QLatin1Char('0'));
    EXPECT_EQ(page->tree->topLevelItem(2)->text(2), want);
    EXPECT_EQ(page->count->text(), QStringLiteral("3 items"));
    EXPECT_EQ(page->tree->header()->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_FALSE(page->tree->isSortingEnabled());
}

TEST_F(FilesPageTest, TheFilterMatchesNamesOnlyAndSurvivesAFolderChange) {
    make_page();
    go_and_settle(QStringLiteral("/u/Documents"));
    const struct {
        const char* text;
        QStringList want;
        const char* count;
    } cases[] = {
        {"  BUDGET ", {"📄 Budget.XLSX"}, "1 items"},
        {"t", {"📁 Reports", "📄 Budget.XLSX", "📄 notes.txt"}, "3 items"},
        {"documents", {}, "0 items"},  // the folder part of the path never matches
        {"", {"📁 Reports", "📄 Budget.XLSX", "📄 notes.txt"}, "3 items"},
    };
    for (const auto& c : cases) {
        page->filter->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(names(), c.want) << c.text;
        EXPECT_EQ(page->count->text(), QString::fromUtf8(c.count)) << c.text;
    }
    page->filter->setText(QStringLiteral("notes"));
    desk->lister = [](const QString& folder) {
        auto rows = rows_of(folder);
        rows.push_back({QStringLiteral("NOTES-2.md"), folder + QStringLiteral("/NOTES-2.md"), false, 1, WHEN});
        return rows;
    };
    go_and_settle(QStringLiteral("/u/Desktop"));
    EXPECT_EQ(names(), (QStringList{"📄 notes.txt", "📄 NOTES-2.md"}));
    EXPECT_EQ(page->count->text(), QStringLiteral("2 items"));
}

TEST_F(FilesPageTest, AListingOfAFolderAlreadyLeftNeverReplacesTheNewerOne) {
    std::atomic<bool> release{false};
    desk->lister = [&release](const QString& folder) {
        if (folder == QLatin1String("/A"))
            while (!release) std::this_thread::yield();
        return std::vector<DirEntry>{{folder.mid(1), folder + QStringLiteral("/x"), false, 1, WHEN}};
    };
    make_page();
    page->go(QStringLiteral("/A"));
    page->go(QStringLiteral("/B"));
    ASSERT_TRUE(wait_until([&] { return page->count->text() == QStringLiteral("1 items"); }));
    EXPECT_EQ(names(), QStringList{"📄 B"});
    release = true;
    lumbrel::FAST_EXEC().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(names(), QStringList{"📄 B"});
    EXPECT_EQ(page->path_lbl->text(), QStringLiteral("/B"));
}

TEST_F(FilesPageTest, AFailedListingKeepsTheOldRowsAndUpUsesTheNewFolder) {
    make_page();
    go_and_settle(QStringLiteral("/u/Documents"));
    desk->lister = [](const QString& folder) -> std::vector<DirEntry> {
        if (folder == QLatin1String("/u/Documents/Gone")) throw std::runtime_error("missing");
        return {};
    };
    go_and_settle(QStringLiteral("/u/Documents/Gone"));
    EXPECT_EQ(page->path_lbl->text(), QStringLiteral("/u/Documents/Gone"));
    EXPECT_EQ(names().size(), 3);
    EXPECT_EQ(page->count->text(), QStringLiteral("3 items"));
    EXPECT_EQ(win->rec.total(), 0);

    find_button(*page, QStringLiteral("Up"))->click();
    EXPECT_EQ(page->cwd, QStringLiteral("/u/Documents"));
    page->go(QStringLiteral("/"));
    lumbrel::FAST_EXEC().waitForDone();
    desk->clear();
    find_button(*page, QStringLiteral("Up"))->click();  // the root has no parent
    EXPECT_EQ(page->cwd, QStringLiteral("/"));
    lumbrel::FAST_EXEC().waitForDone();
    EXPECT_TRUE(desk->calls().isEmpty());
    find_button(*page, QStringLiteral("Refresh"))->click();
    lumbrel::FAST_EXEC().waitForDone();
    EXPECT_EQ(desk->calls(), QStringList{"list_dir(/)"});
}

TEST_F(FilesPageTest, OpeningEntersFoldersAndOpensFiles) {
    make_page();
    go_and_settle(QStringLiteral("/u/Documents"));
    desk->clear();
    emit page->tree->itemDoubleClicked(row(QStringLiteral("notes.txt")), 2);
    EXPECT_EQ(desk->calls(), QStringList{"open_path(/u/Documents/notes.txt)"});
    EXPECT_EQ(toasts(), QStringList{"✓ open_path ok"});

    desk->answer(QStringLiteral("open_path"), {true, QStringLiteral("/u/Documents/Budget.XLSX")});
    page->tree->setCurrentItem(row(QStringLiteral("Budget.XLSX")));
    find_button(*page, QStringLiteral("Open"))->click();
    desk->answer(QStringLiteral("open_path"), {false, QStringLiteral("Khul nahi paya: /u/Documents/Budget.XLSX")});
    find_button(*page, QStringLiteral("Open"))->click();
    EXPECT_EQ(toasts().mid(1), (QStringList{"✓ Budget.XLSX", "✗ Khul nahi paya: /u/Documents/Budget.XLSX"}));

    emit page->tree->itemDoubleClicked(row(QStringLiteral("Reports")), 0);
    EXPECT_EQ(page->cwd, QStringLiteral("/u/Documents/Reports"));
    go_and_settle(QStringLiteral("/u/Documents/Reports"));
    desk->clear();
    win->rec.clear();
    find_button(*page, QStringLiteral("Open"))->click();  // no current row after a new listing
    EXPECT_TRUE(desk->calls().isEmpty());
    EXPECT_EQ(win->rec.total(), 0);
}

TEST_F(FilesPageTest, RevealTakesTheRowOrTheCurrentFolder) {
    make_page();
    go_and_settle(QStringLiteral("/u/Documents"));
    desk->clear();
    desk->answer(QStringLiteral("reveal_in_explorer"), {true, QStringLiteral("/u/Documents")});
    find_button(*page, QStringLiteral("Show in Explorer"))->click();
    page->tree->setCurrentItem(row(QStringLiteral("Reports")));
    find_button(*page, QStringLiteral("Show in Explorer"))->click();
    EXPECT_EQ(desk->calls(), (QStringList{"reveal_in_explorer(/u/Documents)", "reveal_in_explorer(/u/Documents/Reports)"}));
    EXPECT_EQ(toasts(), (QStringList{"✓ Documents", "✓ Documents"}));
}

TEST_F(FilesPageTest, AssistantSentencesNeedASelectedFile) {
    make_page();
    go_and_settle(QStringLiteral("/u/Documents"));
    for (const char* button : {"Ask ZUVO to summarize", "WhatsApp par bhejo"}) {
        find_button(*page, QString::fromUtf8(button))->click();  // no current row
        page->tree->setCurrentItem(row(QStringLiteral("Reports")));
        find_button(*page, QString::fromUtf8(button))->click();  // a folder
        page->tree->setCurrentItem(nullptr);
    }
    EXPECT_EQ(toasts(), QVector<QString>(4, QStringLiteral("✗ Pehle koi file select karo")).toList());
    EXPECT_TRUE(prompts().isEmpty());

    page->tree->setCurrentItem(row(QStringLiteral("notes.txt")));
    find_button(*page, QStringLiteral("Ask ZUVO to summarize"))->click();
    find_button(*page, QStringLiteral("WhatsApp par bhejo"))->click();
    EXPECT_EQ(prompts(), (QStringList{"Is file ko padho aur summarize karo: /u/Documents/notes.txt",
                                      "Ye file WhatsApp par bhejni hai: /u/Documents/notes.txt"}));
    EXPECT_EQ(win->rec.count(QStringLiteral("toast")), 4);
}

TEST_F(FilesPageTest, RealFoldersAreListedAndOpenedThroughTheDesktopServices) {
    desk.reset();  // the real system actions
    home().write(QStringLiteral("Documents/a.txt"), "hello");
    QDir().mkpath(home().file(QStringLiteral("Documents/Sub")));
    lumbrel_test::UrlCatcher files(QStringLiteral("file"));
    make_page();
    page->on_show();
    ASSERT_TRUE(wait_until([&] { return page->count->text() == QStringLiteral("2 items"); }));
    EXPECT_EQ(names(), (QStringList{"📁 Sub", "📄 a.txt"}));
    EXPECT_EQ(row(QStringLiteral("a.txt"))->text(1), pellhand::human_size(5));
    emit page->tree->itemDoubleClicked(row(QStringLiteral("a.txt")), 0);
    ASSERT_EQ(files.urls.size(), 1);
    EXPECT_EQ(files.urls[0].toLocalFile(), home().file(QStringLiteral("Documents/a.txt")));
    EXPECT_EQ(toasts(), QStringList{"✓ a.txt"});
}
