// The sites tab of the studio page: listing, opening and deleting earlier sites.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include "calvast/store.h"
#include "page_fixture.h"
#include "skelda/segmented.h"
#include "zuvo/clock.h"
#include "zuvo/json.h"

using namespace calvast;
using namespace calvast::test;

namespace {

class Sites : public PageTest {
protected:
    // A site folder with its record; `updated` orders the list.
    QString make_site(const QString& name, const QString& brief, double updated, bool with_index = true) {
        const QString d = root() + "/" + name;
        std::map<QString, QByteArray> files = {
            {".zuvo-site.json", QByteArray::fromStdString(zuvo::json_dumps(
                                    zuvo::Json{{"prompt", zuvo::u8(brief)}, {"created", updated}, {"updated", updated},
                                               {"edits", zuvo::Json::array()}}))},
            {"style.css", "p{}"}};
        if (with_index) files["index.html"] = "<title>" + name.toUtf8().toUpper() + "</title><p>hi</p>";
        write_files(d, files);
        return d;
    }
    QString tab_text() { return page().tabs->_btns[1].second->text(); }
};

}  // namespace

TEST_F(Sites, ListNewestFirstWithThreeLines) {
    auto& p = page();
    EXPECT_EQ(p.sites->count(), 0);
    EXPECT_EQ(tab_text(), "Your sites (0)");
    const double now = zuvo::clock().wall();
    make_site("old", "An old brief", now - 7200);
    const QString nw = make_site("new", "A brief that is quite a bit longer than sixty characters, surely it is", now - 30);
    make_site("bare", "No page", now - 90000, false);
    p._left_tab("sites");
    EXPECT_EQ(p.lstack->currentIndex(), 1);
    ASSERT_EQ(p.sites->count(), 3);
    EXPECT_EQ(tab_text(), "Your sites (3)");
    EXPECT_EQ(p.sites->item(0)->text(), "NEW\nA brief that is quite a bit longer than sixty characters, su\njust now · 2 files");
    EXPECT_EQ(p.sites->item(0)->data(Qt::UserRole).toString(), nw);
    EXPECT_EQ(p.sites->item(1)->text(), "OLD\nAn old brief\n2 h ago · 2 files");
    EXPECT_EQ(p.sites->item(2)->text(), "bare\nNo page\n1 d ago · 1 files");

    // A folder removed outside the program disappears at the next switch to the tab.
    QDir(nw).removeRecursively();
    p._left_tab("agent");
    EXPECT_EQ(p.lstack->currentIndex(), 0);
    EXPECT_EQ(p.sites->count(), 3);  // only the sites tab re-reads
    p._left_tab("sites");
    EXPECT_EQ(p.sites->count(), 2);
    // Another key shows the sites page without re-reading.
    make_site("third", "x", now);
    p._left_tab("elsewhere");
    EXPECT_EQ(p.lstack->currentIndex(), 1);
    EXPECT_EQ(p.sites->count(), 2);
    // Showing the page re-reads too.
    p.on_show();
    EXPECT_EQ(p.sites->count(), 3);
}

TEST_F(Sites, OpenASiteForChanges) {
    auto& p = page();
    const QString d = make_site("cafe", "A cafe", zuvo::clock().wall());
    p._refresh_sites();
    p._left_tab("sites");
    // Nothing selected: nothing happens.
    p._open_selected();
    EXPECT_TRUE(p.project.isEmpty());
    // While a job runs opening is ignored.
    p.sites->setCurrentRow(0);
    p.engine->working = true;
    p._open_selected();
    EXPECT_TRUE(p.project.isEmpty());
    p.engine->working = false;

    emit p.sites->itemDoubleClicked(p.sites->item(0));
    EXPECT_EQ(p.project, d);
    EXPECT_EQ(p.lstack->currentIndex(), 0);
    EXPECT_TRUE(p.starters->isHidden());
    EXPECT_TRUE(p.hint->isHidden());
    EXPECT_EQ(p.editing->text(), "✎ Editing: cafe");
    EXPECT_EQ(p.btn_go->text(), "  Update");
    EXPECT_TRUE(p.status->text().startsWith(d + "  ·  2 files"));
    ASSERT_EQ(p.messages().size(), 1u);
    EXPECT_EQ(p.messages()[0]->text(),
              "&#x27;cafe&#x27; khul gayi. Neeche change likho — main files padhkar sirf wahi part edit karungi.");
    EXPECT_EQ(p.messages()[0]->textFormat(), Qt::RichText);
    EXPECT_EQ(p._cur_file, d + "/index.html");

    // The next brief is a change request on it.
    zuvo::Json steps = zuvo::Json::array({tool("Reading index.html"), done("Changed it")});
    scenario(zuvo::Json::array({steps}));
    p.input->setPlainText("bigger title");
    p._submit();
    EXPECT_EQ(p.engine->mode, "refine");
    EXPECT_EQ(p.engine->dir, d);
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(p.project, d);

    // The folder button of the tab opens the selected folder.
    p._left_tab("sites");
    p.sites->setCurrentRow(0);
    p._folder(p._selected_dir());
    EXPECT_EQ(opened, QStringList{d});
}

TEST_F(Sites, DeleteAsksAndDropsTheOpenSite) {
    auto& p = page();
    const QString a = make_site("a", "A", zuvo::clock().wall());
    const QString b = make_site("b", "B", zuvo::clock().wall() - 60);
    p._refresh_sites();
    p._open_site(a);
    // No row: nothing asked.
    p.sites->setCurrentRow(-1);
    p._delete_selected();
    EXPECT_EQ(delete_asked, 0);

    // Answering No keeps everything.
    delete_answer = false;
    p.sites->setCurrentRow(1);
    p._delete_selected();
    EXPECT_EQ(delete_asked, 1);
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_EQ(p.sites->count(), 2);

    // Deleting another site leaves the open one.
    delete_answer = true;
    p._delete_selected();
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_EQ(p.project, a);
    EXPECT_EQ(p.sites->count(), 1);
    EXPECT_EQ(tab_text(), "Your sites (1)");

    // Deleting the open site closes it.
    p.sites->setCurrentRow(0);
    p._delete_selected();
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(p.project.isEmpty());
    EXPECT_TRUE(p.editing->text().isEmpty());
    EXPECT_FALSE(p.b_zip->isEnabled());
    EXPECT_EQ(p.sites->count(), 0);
}

TEST_F(Sites, DeleteNeverFollowsALinkOutOfTheStudio) {
    auto& p = page();
    const QString outside = home().file("precious");
    write_files(outside, {{"index.html", "<title>Mine</title>"}, {"keep.txt", "keep"}});
    QDir().mkpath(root());
    ASSERT_TRUE(QFile::link(outside, root() + "/linked"));
    const QString d = make_site("real", "R", zuvo::clock().wall());
    ASSERT_TRUE(QFile::link(outside + "/keep.txt", d + "/keep-link.txt"));
    p._refresh_sites();
    // The linked folder is not a site of the studio.
    ASSERT_EQ(p.sites->count(), 1);
    p.sites->setCurrentRow(0);
    p._delete_selected();
    EXPECT_FALSE(QFileInfo::exists(d));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));

    // A row whose path is a link (planted after the listing) is left alone.
    auto* it = new QListWidgetItem("x");
    it->setData(Qt::UserRole, root() + "/linked");
    p.sites->addItem(it);
    p.sites->setCurrentItem(it);
    p._delete_selected();
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
    EXPECT_TRUE(QFileInfo::exists(outside + "/index.html"));
}
