// The code view and the site actions of the studio page.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <gtest/gtest.h>
#include <zip.h>

#include "calvast/highlighter.h"
#include "page_fixture.h"
#include "skelda/segmented.h"
#include "skelda/style.h"
#include "skelda/theme.h"

using namespace calvast;
using namespace calvast::test;

namespace {

std::vector<QPushButton*> file_buttons(StudioPage& p) {
    std::vector<QPushButton*> out;
    for (int i = 0; i < p.file_row->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(p.file_row->itemAt(i)->widget())) out.push_back(b);
    return out;
}

QStringList names(StudioPage& p) {
    QStringList out;
    for (QPushButton* b : file_buttons(p)) out << b->text();
    return out;
}

QString sheet(bool active) {
    return skelda::css3d("QPushButton", active ? "active" : "ghost", 8, skelda::F(500, 11), "#fff", "padding:0 12px;");
}

QStringList zip_names(const QString& path) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) return {"<no archive>"};
    QStringList out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) out << QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
    zip_close(z);
    out.sort();
    return out;
}

class Code : public PageTest {
protected:
    QString site() {
        const QString d = root() + "/site-1215-101010";
        write_files(d, {{"index.html", good_html().toUtf8()},
                        {"style.css", good_css()},
                        {"script.js", QByteArray("let a = 1;\n").repeated(400)},
                        {"data.JSON", "{}"},
                        {".zuvo-site.json", "{}"},
                        {".zuvo-coder/state.json", "{}"},
                        {"assets/logo.png", "png"}});
        return d;
    }
};

}  // namespace

TEST_F(Code, FilesShowHighlightedAndTheRowIsKeptWhileNamesStay) {
    auto& p = page();
    const QString d = site();
    p.project = d;
    p._set_view("code");
    EXPECT_EQ(p.rstack->currentIndex(), 1);
    EXPECT_EQ(names(p), QStringList({"index.html", "style.css", "script.js", "data.JSON"}));
    // The row ends in one stretch.
    ASSERT_EQ(p.file_row->count(), 5);
    EXPECT_NE(p.file_row->itemAt(4)->spacerItem(), nullptr);
    auto btns = file_buttons(p);
    EXPECT_EQ(btns[0]->height(), 30);
    EXPECT_EQ(p._cur_file, d + "/index.html");
    EXPECT_EQ(p.hl->lang, "html");
    EXPECT_EQ(btns[0]->styleSheet(), sheet(true));
    EXPECT_EQ(btns[1]->styleSheet(), sheet(false));

    // A click shows that file; the language follows its suffix in any case.
    btns[2]->click();
    EXPECT_EQ(p._cur_file, d + "/script.js");
    EXPECT_EQ(p.hl->lang, "js");
    EXPECT_EQ(btns[2]->styleSheet(), sheet(true));
    EXPECT_EQ(btns[0]->styleSheet(), sheet(false));
    btns[3]->click();
    EXPECT_EQ(p.hl->lang, "none");
    btns[2]->click();

    // The agent changes the shown file: same buttons, new text, the reader's place kept.
    p.resize(1200, 800);
    p.show();
    QApplication::processEvents();
    ASSERT_GT(p.code->verticalScrollBar()->maximum(), 50);
    p.code->verticalScrollBar()->setValue(50);
    write_files(d, {{"script.js", QByteArray("let b = 2;\n").repeated(400)}});
    p._refresh_code();
    EXPECT_EQ(file_buttons(p), btns);
    EXPECT_TRUE(p.code->toPlainText().startsWith("let b = 2;"));
    EXPECT_EQ(p.code->verticalScrollBar()->value(), 50);

    // A new file changes the names: the row is rebuilt, the shown file stays.
    write_files(d, {{"about.html", "<p>"}});
    p._refresh_code();
    EXPECT_EQ(names(p), QStringList({"index.html", "style.css", "script.js", "about.html", "data.JSON"}));
    EXPECT_EQ(p._cur_file, d + "/script.js");
    EXPECT_EQ(file_buttons(p)[2]->styleSheet(), sheet(true));

    // The shown file goes: the first listed file takes its place.
    QFile::remove(d + "/script.js");
    p._refresh_code();
    EXPECT_EQ(p._cur_file, d + "/index.html");

    // The folder goes: no buttons, empty view.
    QDir(d).removeRecursively();
    p._refresh_code();
    EXPECT_TRUE(names(p).isEmpty());
    EXPECT_TRUE(p.code->toPlainText().isEmpty());
    p._set_view("preview");
    EXPECT_EQ(p.rstack->currentIndex(), 0);
}

TEST_F(Code, LongFilesAreCutAndCopyTakesWhatIsShown) {
    auto& p = page();
    const QString d = root() + "/big";
    write_files(d, {{"INDEX.HTML", QByteArray(400000, 'a')}});
    p.project = d;
    p._refresh_code();
    EXPECT_EQ(p.hl->lang, "html");
    EXPECT_EQ(p.code->toPlainText().size(), 300000);
    p._copy_code();
    EXPECT_EQ(QApplication::clipboard()->text().size(), 300000);
    EXPECT_EQ(toasts, QStringList{"✓ Code copy hua"});
}

TEST_F(Code, ActionsWithoutASite) {
    auto& p = page();
    p._export();
    p._open_browser();
    p._deploy();
    p._folder(QString());
    EXPECT_EQ(toasts, QStringList({"✗ Pehle koi site banao", "✗ Pehle koi site banao", "✗ Pehle koi site banao"}));
    EXPECT_TRUE(asked_save.isEmpty());
    EXPECT_TRUE(deploys.isEmpty());
    EXPECT_TRUE(opened.isEmpty());

    // A folder without index.html: Browser refuses, Deploy and Folder go ahead.
    toasts.clear();
    const QString d = root() + "/empty";
    QDir().mkpath(d);
    p.project = d;
    p._open_browser();
    p._deploy();
    p.b_dir->setEnabled(true);
    p.b_dir->click();
    EXPECT_EQ(toasts, QStringList{"✗ Pehle koi site banao"});
    EXPECT_EQ(deploys, QStringList{d});
    EXPECT_EQ(opened, QStringList{d});
    write_files(d, {{"index.html", "<p>"}});
    p._open_browser();
    EXPECT_EQ(opened.last(), d + "/index.html");
}

TEST_F(Code, ExportAsksWritesAndReports) {
    auto& p = page();
    const QString d = site();
    p.project = d;
    // Cancelled: no file and no notice.
    p._export();
    ASSERT_EQ(asked_save.size(), 1);
    EXPECT_EQ(asked_save[0], QDir::home().filePath("Desktop/site-1215-101010.zip"));
    EXPECT_TRUE(toasts.isEmpty());

    save_answer = home().file("out/my.zip");
    QDir().mkpath(home().file("out"));
    p._export();
    EXPECT_EQ(toasts, QStringList{"✓ Exported: my.zip"});
    EXPECT_EQ(zip_names(save_answer),
              QStringList({"assets/logo.png", "data.JSON", "index.html", "script.js", "style.css"}));

    // A place that cannot be written: the reason follows the failure text.
    toasts.clear();
    save_answer = home().file("missing/folder/x.zip");
    p._export();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts[0].startsWith("✗ Export fail: ")) << toasts[0].toStdString();
    EXPECT_GT(toasts[0].size(), QString("✗ Export fail: ").size());
    EXPECT_FALSE(QFileInfo::exists(save_answer));
}
