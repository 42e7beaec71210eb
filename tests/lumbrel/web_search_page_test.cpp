// The web search page against a recording pellhand: engines and their exact addresses, quick
// sites, the assistant requests and the builder shortcuts.
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "fixture.h"
#include "lumbrel/web_search_page.h"
#include "recording_pellhand.h"

using namespace lumbrel;
using lumbrel_test::FakeWindow;

class WebSearchPageTest : public lumbrel_test::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        act = std::make_unique<lumbrel_test::RecordingPellhand>();
        page = std::make_unique<WebSearchPage>(&win.bus);
    }
    void TearDown() override {
        page.reset();
        act.reset();
        PageTest::TearDown();
    }
    QStringList toasts() const {
        QStringList out;
        for (const auto& args : win.rec.of("toast")) out << args[0].toString();
        return out;
    }
    QStringList prompts() const {
        QStringList out;
        for (const auto& args : win.rec.of("prompt")) out << args[0].toString();
        return out;
    }
    void pick(const QString& key) {
        for (const auto& [k, b] : page->seg->_btns)
            if (k == key) return b->click();
        ADD_FAILURE() << "no engine " << key.toStdString();
    }

    FakeWindow win;
    std::unique_ptr<lumbrel_test::RecordingPellhand> act;
    std::unique_ptr<WebSearchPage> page;
};

TEST_F(WebSearchPageTest, EveryEngineOpensItsExactAddress) {
    EXPECT_EQ(page->engine, "google");
    EXPECT_TRUE(lumbrel_test::segment_on(page->seg, "google"));
    const struct { const char* key; const char* query; const char* url; const char* toast; } cases[] = {
        {"google", "lofi music", "https://www.google.com/search?q=lofi+music", "✓ Google search: lofi music"},
        {"youtube", "lofi music", "https://www.youtube.com/results?search_query=lofi+music",
         "✓ YouTube search: lofi music"},
        {"bing", "  a+b = c?  ", "https://www.bing.com/search?q=a%2Bb+%3D+c%3F", "✓ Bing search: a+b = c?"},
        {"ddg", "_.-~!*'()", "https://duckduckgo.com/?q=_.-~%21%2A%27%28%29", "✓ DuckDuckGo search: _.-~!*'()"},
        {"wiki", "tom & jerry/2", "https://en.wikipedia.org/w/index.php?search=tom+%26+jerry%2F2",
         "✓ Wikipedia search: tom & jerry/2"},
        {"google", "नमस्ते दुनिया", "https://www.google.com/search?q=%E0%A4%A8%E0%A4%AE%E0%A4%B8%E0%A5%8D%E0%A4%A4%E0%A5%87+"
                                 "%E0%A4%A6%E0%A5%81%E0%A4%A8%E0%A4%BF%E0%A4%AF%E0%A4%BE",
         "✓ Google search: नमस्ते दुनिया"},
        {"youtube", "50% #1 \"x\"", "https://www.youtube.com/results?search_query=50%25+%231+%22x%22",
         "✓ YouTube search: 50% #1 \"x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        act->clear();
        win.rec.clear();
        pick(c.key);
        EXPECT_EQ(page->engine, c.key);
        EXPECT_TRUE(lumbrel_test::segment_on(page->seg, c.key));
        EXPECT_EQ(lumbrel_test::segments_on(page->seg), 1);
        page->q->setText(QString::fromUtf8(c.query));
        page->search_btn->click();
        EXPECT_EQ(act->opened(), QStringList({c.url}));
        EXPECT_EQ(toasts(), QStringList({QString::fromUtf8(c.toast)}));
        EXPECT_EQ(page->q->text(), QString::fromUtf8(c.query));  // the field is kept
        EXPECT_EQ(win.rec.total(), 1) << win.rec.summary();
    }
    EXPECT_EQ(WebSearchPage::form_encode(QStringLiteral("a b/c+d")), "a+b%2Fc%2Bd");
}

TEST_F(WebSearchPageTest, EnterSearchesLikeTheButtonAndAskIgnoresTheEngine) {
    pick("bing");
    page->q->setText("  weather   delhi ");
    QTest::keyClick(page->q, Qt::Key_Return);
    page->search_btn->click();
    EXPECT_EQ(act->opened(), QStringList({"https://www.bing.com/search?q=weather+++delhi",
                                          "https://www.bing.com/search?q=weather+++delhi"}));
    EXPECT_EQ(toasts(), QStringList({"✓ Bing search: weather   delhi", "✓ Bing search: weather   delhi"}));

    page->ask_btn->click();
    EXPECT_EQ(prompts(), QStringList({"Web par search karke batao: weather   delhi"}));
    EXPECT_EQ(act->opened().size(), 2);  // asking opens nothing
}

TEST_F(WebSearchPageTest, BlankInputDoesNothingAnywhere) {
    page->site->setText("website");  // Enter in the description field does nothing
    QTest::keyClick(page->site, Qt::Key_Return);
    page->site->clear();
    for (const QString& text : {QString(), QStringLiteral("    "), QStringLiteral("\t \u3000")}) {
        page->q->setText(text);
        page->site->setText(text);
        page->search_btn->click();
        QTest::keyClick(page->q, Qt::Key_Return);
        page->ask_btn->click();
        page->build_btn->click();
    }
    EXPECT_TRUE(act->opened().isEmpty());
    EXPECT_EQ(win.rec.total(), 0) << win.rec.summary();
}

TEST_F(WebSearchPageTest, QuickSitesOpenTheirHomePagesFourPerRow) {
    const char* labels[] = {"YouTube", "Gmail", "Drive", "Maps", "News", "GitHub", "WhatsApp Web", "Translate"};
    const char* urls[] = {"https://www.youtube.com", "https://mail.google.com", "https://drive.google.com",
                          "https://maps.google.com", "https://news.google.com", "https://github.com",
                          "https://web.whatsapp.com", "https://translate.google.com"};
    ASSERT_EQ(page->site_btns.size(), 8u);
    const QList<QGridLayout*> grids = page->findChildren<QGridLayout*>();
    ASSERT_EQ(grids.size(), 1);
    QGridLayout* grid = grids[0];
    EXPECT_EQ(grid->spacing(), 8);
    for (int i = 0; i < 8; ++i) {
        QPushButton* b = page->site_btns[size_t(i)];
        EXPECT_EQ(b->text(), QStringLiteral("  ") + labels[i]);
        EXPECT_EQ(grid->itemAtPosition(i / 4, i % 4)->widget(), b) << labels[i];
        b->click();
    }
    QStringList want;
    for (const char* u : urls) want << u;
    EXPECT_EQ(act->opened(), want);
    const QStringList t = toasts();
    ASSERT_EQ(t.size(), 8);
    EXPECT_EQ(t[0], "✓ Browser mein khola: www.youtube.com");
    EXPECT_EQ(t[7], "✓ Browser mein khola: translate.google.com");
}

TEST_F(WebSearchPageTest, AnAddressThatDidNotOpenIsNotToastedAsOpened) {
    act->refuse_opening();
    page->site_btns[5]->click();
    page->q->setText("qt widgets");
    page->search_btn->click();
    EXPECT_EQ(toasts(), QStringList({"✗ Browser nahi khula", "✗ Browser nahi khula"}));
    EXPECT_TRUE(act->opened().isEmpty());
}

TEST_F(WebSearchPageTest, BuilderSendsTheDescriptionAndShortcutsAskTheWindow) {
    page->site->setText("  dark portfolio ");
    page->build_btn->click();
    EXPECT_EQ(prompts(), QStringList({"Ek website banao: dark portfolio"}));
    EXPECT_EQ(page->site->text(), "  dark portfolio ");
    page->hexaloom_btn->click();
    page->coder_btn->click();
    EXPECT_EQ(win.rec.count("hexaloom"), 1);
    EXPECT_EQ(win.rec.count("coder"), 1);
    EXPECT_EQ(win.rec.total(), 3) << win.rec.summary();
    EXPECT_EQ(page->search_btn->text(), "  Search");
    EXPECT_EQ(page->ask_btn->text(), "  ZUVO se poocho");
    EXPECT_EQ(page->build_btn->text(), "  Website banao");
    EXPECT_EQ(page->hexaloom_btn->text(), "  Hexaloom kholo");
    EXPECT_EQ(page->coder_btn->text(), "  ZUVO Coder");
    EXPECT_EQ(page->q->placeholderText(), "Kya search karna hai?");
    EXPECT_EQ(page->site->placeholderText(), "Kaisi website? (jaise: dark portfolio website for a photographer)");
}

TEST_F(WebSearchPageTest, EngineLivesOnlyInThePage) {
    pick("wiki");
    WebSearchPage fresh(&win.bus);
    EXPECT_EQ(fresh.engine, "google");
    EXPECT_TRUE(lumbrel_test::segment_on(fresh.seg, "google"));
    EXPECT_EQ(lumbrel_test::segments_on(fresh.seg), 1);
    std::vector<QString> labels;
    for (const auto& [k, b] : fresh.seg->_btns) labels.push_back(b->text());
    EXPECT_EQ(labels, (std::vector<QString>{"Google", "YouTube", "Bing", "DuckDuckGo", "Wikipedia"}));
    QWidget host;
    WebSearchPage child(&win.bus, &host);
    EXPECT_EQ(child.parentWidget(), &host);
}
