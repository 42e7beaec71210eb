// The apps and tools page: AI tool prompts, builder buttons and the app launcher.
#include <QDir>
#include <QFile>
#include <QTest>

#include "desk_recorder.h"
#include "fixture.h"
#include "lumbrel/apps_tools_page.h"

using lumbrel::AppsToolsPage;
using lumbrel_test::DeskRecorder;
using lumbrel_test::find_button;
using lumbrel_test::first_args;

namespace {

QStringList rows(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

}  // namespace

class AppsToolsPageTest : public lumbrel_test::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        desk = std::make_unique<DeskRecorder>();
        desk->apps = {{QStringLiteral("Firefox"), QStringLiteral("/apps/Firefox.lnk")},
                      {QStringLiteral("GIMP Image Editor"), QStringLiteral("/apps/gimp.desktop")},
                      {QStringLiteral("LibreOffice Writer"), QStringLiteral("C:\\Menu\\Writer.lnk")},
                      {QStringLiteral("Image Viewer"), QStringLiteral("/apps/viewer.exe")}};
        win = std::make_unique<lumbrel_test::FakeWindow>();
        page = std::make_unique<AppsToolsPage>(&win->bus);
        page->ask_text = [this](const QString& title, const QString& label) -> std::optional<QString> {
            asked << title + QStringLiteral(" | ") + label;
            return typed;
        };
        page->ask_file = [this](const QString& caption) {
            asked << caption;
            return chosen;
        };
    }
    void TearDown() override {
        page.reset();
        win.reset();
        desk.reset();
        PageTest::TearDown();
    }
    QStringList prompts() const { return first_args(win->rec.of(QStringLiteral("prompt"))); }
    QStringList toasts() const { return first_args(win->rec.of(QStringLiteral("toast"))); }

    std::unique_ptr<DeskRecorder> desk;
    std::unique_ptr<lumbrel_test::FakeWindow> win;
    std::unique_ptr<AppsToolsPage> page;
    QStringList asked;
    std::optional<QString> typed;
    QString chosen;
};

TEST_F(AppsToolsPageTest, EachToolAsksItsQuestionAndSendsItsPrompt) {
    struct Case {
        const char* title;
        const char* question;  // none: a file is chosen
        const char* input;
        const char* prompt;
    };
    const Case cases[] = {
        {"Generate Image", "Is description par ek image banao:", "a red fox", "Generate an image: a red fox"},
        {"Summarize Text", "Jis text ko summarize karna hai wo paste karo:", " \n  word \n\t", "Summarize this text briefly:\nword"},
        {"Translate", "Kya translate karna hai? (language bhi likho, jaise 'Hindi to English: ...')", "Hindi to English: {x} {y}",
         "Translate: Hindi to English: {x} {y}"},
        {"Write Code", "Kaunsa code chahiye? (language + kya karna hai)", "python fizzbuzz", "Write code for: python fizzbuzz"},
        {"Create PDF", "PDF mein kya likhna hai / topic?", "Solar {energy}", "Create a PDF document about: Solar {energy}"},
        {"Analyze File", nullptr, "/home/u/report.xlsx", "Analyze this file and give key insights: /home/u/report.xlsx"},
        {"Plan My Day", "Aaj ke kaam / priorities likho:", "gym, mail", "Plan my day with these tasks, time-blocked: gym, mail"},
    };
    ASSERT_EQ(AppsToolsPage::AI_TOOLS().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        asked.clear();
        win->rec.clear();
        typed = QString::fromUtf8(c.input);
        chosen = c.question ? QString() : QString::fromUtf8(c.input);
        find_button(*page, QString::fromUtf8(c.title))->click();
        const QString title = QString::fromUtf8(c.title);
        EXPECT_EQ(asked, QStringList{c.question ? title + QStringLiteral(" | ") + QString::fromUtf8(c.question) : title});
        EXPECT_EQ(prompts(), QStringList{QString::fromUtf8(c.prompt)});
    }
}

TEST_F(AppsToolsPageTest, CancelledOrBlankInputSendsNothing) {
    for (const std::optional<QString>& input : {std::optional<QString>(), std::optional<QString>(QStringLiteral(" \n\t "))}) {
        typed = input;
        find_button(*page, QStringLiteral("Generate Image"))->click();
    }
    chosen.clear();
    find_button(*page, QStringLiteral("Analyze File"))->click();
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(win->rec.total(), 0);
}

TEST_F(AppsToolsPageTest, BuilderButtonsEmitTheirSignals) {
    find_button(*page, QStringLiteral("ZUVO Coder — AI se code/website"))->click();
    EXPECT_EQ(win->rec.count(QStringLiteral("coder")), 1);
    find_button(*page, QStringLiteral("Hexaloom — website + deploy"))->click();
    EXPECT_EQ(win->rec.count(QStringLiteral("hexaloom")), 1);
    EXPECT_EQ(win->rec.total(), 2);
}

TEST_F(AppsToolsPageTest, TheAppListLoadsOnceAndFilters) {
    EXPECT_EQ(page->count->text(), QString());
    page->on_show();
    page->on_show();
    EXPECT_EQ(desk->calls(), QStringList{"start_menu_apps"});
    EXPECT_EQ(page->count->text(), QStringLiteral("4 apps"));
    EXPECT_EQ(page->list->item(2)->data(Qt::UserRole).toString(), QStringLiteral("C:\\Menu\\Writer.lnk"));

    const struct {
        const char* query;
        QStringList want;
        const char* count;
    } cases[] = {
        {"  IMAGE ", {"GIMP Image Editor", "Image Viewer"}, "2 apps"},
        {"image", {"GIMP Image Editor", "Image Viewer"}, "2 apps"},
        {"fox", {"Firefox"}, "1 apps"},
        {"zzz", {}, "0 apps"},
        {"", {"Firefox", "GIMP Image Editor", "LibreOffice Writer", "Image Viewer"}, "4 apps"},
    };
    for (const auto& c : cases) {
        page->search->setText(QString::fromUtf8(c.query));
        EXPECT_EQ(rows(page->list), c.want) << c.query;
        EXPECT_EQ(page->count->text(), QString::fromUtf8(c.count)) << c.query;
    }
}

TEST_F(AppsToolsPageTest, AnEmptyAppListIsAskedForAgainOnTheNextShow) {
    desk->apps.clear();
    page->on_show();
    EXPECT_EQ(page->count->text(), QStringLiteral("0 apps"));
    desk->apps = {{QStringLiteral("Firefox"), QStringLiteral("/apps/Firefox.lnk")}};
    page->on_show();
    EXPECT_EQ(desk->calls(), (QStringList{"start_menu_apps", "start_menu_apps"}));
    EXPECT_EQ(rows(page->list), QStringList{"Firefox"});
}

TEST_F(AppsToolsPageTest, EnterOpensTheFirstRowAndActivationOpensThatRow) {
    page->on_show();
    page->search->setText(QStringLiteral("i"));
    ASSERT_GE(page->list->count(), 3);
    page->list->setCurrentRow(2);
    QTest::keyClick(page->search, Qt::Key_Return);
    emit page->list->itemActivated(page->list->item(1));
    desk->answer(QStringLiteral("open_path"), {false, QStringLiteral("Nahi mila")});
    emit page->list->itemActivated(page->list->item(2));
    EXPECT_EQ(desk->calls().mid(1), (QStringList{"open_path(/apps/Firefox.lnk)", "open_path(/apps/gimp.desktop)",
                                                 "open_path(C:\\Menu\\Writer.lnk)"}));
    // The name without its shortcut ending; a failure is never called opened.
    EXPECT_EQ(toasts(), (QStringList{"✓ Opened: Firefox", "✓ Opened: gimp", "✗ Writer"}));

    page->search->setText(QStringLiteral("no such app"));
    desk->clear();
    QTest::keyClick(page->search, Qt::Key_Return);
    EXPECT_TRUE(desk->calls().isEmpty());
    EXPECT_EQ(win->rec.count(QStringLiteral("toast")), 3);
}

TEST_F(AppsToolsPageTest, LaunchingForRealGoesThroughTheDesktopServices) {
    desk.reset();  // the real system actions
    const QString dir = QDir::homePath() + QStringLiteral("/apps");
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    lumbrel_test::UrlCatcher files(QStringLiteral("file"));
    page->_apps = {{QStringLiteral("Notes"), f.fileName()}, {QStringLiteral("Gone"), dir + QStringLiteral("/gone.lnk")}};
    page->_filter();
    page->_launch(f.fileName());
    page->_launch(dir + QStringLiteral("/gone.lnk"));
    ASSERT_EQ(files.urls.size(), 1);
    EXPECT_EQ(files.urls[0].toLocalFile(), f.fileName());
    EXPECT_EQ(toasts(), (QStringList{"✓ Opened: notes.txt", "✗ gone"}));
}
