// The agent chat panel and the page's state keepers: bubbles, the small markdown, buttons,
// editing banner and status line.
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <gtest/gtest.h>

#include "page_fixture.h"
#include "skelda/theme.h"
#include "zuvo_test/wait.h"

using namespace calvast;
using namespace calvast::test;
using zuvo::test::wait_until;

namespace {
class Chat : public PageTest {};
}  // namespace

TEST(ChatMarkdown, SmallSubsetSafely) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"## Title", "<b style='color:#fff'>Title</b>"},
        {"#", "<b style='color:#fff'></b>"},
        {"  - item one", "&bull; item one"},
        {"* star item", "&bull; star item"},
        {"- ", "- "},
        {"**a** and **b**", "<b>a</b> and <b>b</b>"},
        {"****", "****"},
        {"``", "``"},
        {"use `hero` now", "use <code style='color:#FF9AA6'>hero</code> now"},
        {"<script>alert(\"x\")</script> it's", "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; it&#x27;s"},
        {"one\n  two  \n# **Bold** head", "one<br>  two  <br><b style='color:#fff'><b>Bold</b> head</b>"},
        {"1. numbered [link](x)", "1. numbered [link](x)"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(StudioPage::_md(in), want) << in.toStdString();
}

TEST_F(Chat, BubblesByRoleAndTheViewFollowsTheNewest) {
    auto& p = page();
    p.resize(1200, 800);
    p.show();
    p._msg("agent", "**hi** <b>tag</b>");
    p._msg("user", "**stays** <i>as typed</i>");
    p._msg("error", "bad <thing>");
    for (int i = 0; i < 20; ++i) p._msg("other", QString("line %1\nmore\nmore").arg(i));
    const auto m = p.messages();
    ASSERT_EQ(m.size(), 23u);
    EXPECT_EQ(m[0]->textFormat(), Qt::RichText);
    EXPECT_EQ(m[0]->text(), "<b>hi</b> &lt;b&gt;tag&lt;/b&gt;");
    EXPECT_EQ(m[1]->textFormat(), Qt::PlainText);
    EXPECT_EQ(m[1]->text(), "**stays** <i>as typed</i>");
    EXPECT_EQ(m[2]->textFormat(), Qt::PlainText);
    const QString font = skelda::F(400, 12);
    EXPECT_EQ(m[0]->styleSheet(), "background:rgba(255,255,255,0.05);border:1px solid rgba(255,255,255,0.08);"
                                  "border-radius:10px;padding:8px 10px;color:#EDEBF0;" + font);
    EXPECT_EQ(m[1]->styleSheet(), "background:rgba(255,46,67,0.18);border:1px solid rgba(255,46,67,0.4);"
                                  "border-radius:10px;padding:8px 10px;color:#fff;" + font);
    EXPECT_EQ(m[2]->styleSheet(), "background:rgba(255,46,67,0.10);border:1px solid rgba(255,46,67,0.4);"
                                  "border-radius:10px;padding:8px 10px;color:#FF9AA6;" + font);
    EXPECT_EQ(m[3]->styleSheet(), m[0]->styleSheet());
    EXPECT_EQ(m[3]->textFormat(), Qt::PlainText);
    EXPECT_TRUE(m[0]->wordWrap());
    EXPECT_TRUE(m[0]->textInteractionFlags() & Qt::TextSelectableByMouse);
    QScrollBar* sb = p.msg_scroll->verticalScrollBar();
    const bool bottom = wait_until([&] { return sb->maximum() > 0 && sb->value() == sb->maximum(); }, 3000);
    EXPECT_TRUE(bottom) << sb->value() << " of " << sb->maximum() << " viewport " << p.msg_scroll->viewport()->height()
                        << " visible " << p.msg_scroll->isVisible();

    p._clear_msgs();
    EXPECT_TRUE(p.messages().empty());
}

TEST_F(Chat, ButtonsBannerAndStatusFollowTheState) {
    auto& p = page();
    // Nothing open.
    EXPECT_EQ(p.btn_go->text(), "  Build");
    EXPECT_TRUE(p.btn_stop->isHidden());
    EXPECT_TRUE(p.editing->text().isEmpty());
    EXPECT_TRUE(p.status->text().isEmpty());
    for (QPushButton* b : {p.b_copy, p.b_zip, p.b_open, p.b_dir, p.b_dep}) EXPECT_FALSE(b->isEnabled());

    // Open but without a page yet: Build, actions on.
    const QString d = root() + "/my-site";
    write_files(d, {{"style.css", QByteArray(1500, 'x')}, {"notes.txt", "n"}});
    p.project = d;
    p._sync_buttons();
    p._set_editing();
    p._update_status();
    EXPECT_EQ(p.btn_go->text(), "  Build");
    for (QPushButton* b : {p.b_copy, p.b_zip, p.b_open, p.b_dir, p.b_dep}) EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(p.editing->text(), "✎ Editing: my-site");
    EXPECT_EQ(p.status->text(), d + "  ·  2 files  ·  1 KB");

    // A built site: Update.
    write_files(d, {{"index.html", "<p>"}});
    p._sync_buttons();
    p._update_status();
    EXPECT_EQ(p.btn_go->text(), "  Update");
    EXPECT_EQ(p.status->text(), d + "  ·  3 files  ·  1 KB");

    // While working only Stop is usable.
    p.engine->working = true;
    p._sync_buttons();
    EXPECT_FALSE(p.btn_go->isEnabled());
    EXPECT_FALSE(p.btn_new->isEnabled());
    EXPECT_FALSE(p.input->isEnabled());
    EXPECT_FALSE(p.btn_stop->isHidden());
    for (QPushButton* b : {p.b_copy, p.b_zip, p.b_open, p.b_dir, p.b_dep}) EXPECT_FALSE(b->isEnabled());
    p.engine->working = false;

    // A tiny one-file site reads 0 KB with the plural word.
    const QString one = root() + "/one";
    write_files(one, {{"index.html", "<p>hi</p>"}});
    p.project = one;
    p._update_status();
    EXPECT_EQ(p.status->text(), one + "  ·  1 files  ·  0 KB");
}

TEST_F(Chat, StartersFillTheBoxAndCtrlReturnSubmits) {
    auto& p = page();
    auto buttons = p.starters->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 4);
    p.input->setPlainText("something typed");
    buttons[2]->click();
    EXPECT_EQ(p.input->toPlainText(), STARTERS[2]);
    buttons[0]->click();
    EXPECT_EQ(p.input->toPlainText(), STARTERS[0]);
    EXPECT_FALSE(p.is_working());
    EXPECT_FALSE(p.starters->isHidden());

    auto shortcuts = p.input->findChildren<QShortcut*>();
    ASSERT_EQ(shortcuts.size(), 1);
    EXPECT_EQ(shortcuts[0]->key(), QKeySequence("Ctrl+Return"));
    emit shortcuts[0]->activated();
    EXPECT_TRUE(p.is_working());
    EXPECT_EQ(texts(), QStringList{STARTERS[0]});
    ASSERT_TRUE(wait_idle());
}

TEST_F(Chat, FreshPageState) {
    auto& p = page();
    EXPECT_EQ(p._steps_done, -1);
    EXPECT_EQ(p._t0, 0);
    EXPECT_EQ(p._device, "desktop");
    EXPECT_EQ(p.fx, "lite");
    EXPECT_TRUE(p.project.isEmpty());
    EXPECT_FALSE(p._clock->isActive());
    EXPECT_FALSE(p._reload_timer->isActive());
    EXPECT_TRUE(p._reload_timer->isSingleShot());
    EXPECT_EQ(p._reload_timer->interval(), 700);
    EXPECT_EQ(p._clock->interval(), 1000);
    ASSERT_EQ(p.step_lbls.size(), 5u);
    for (QLabel* l : p.step_lbls) EXPECT_TRUE(l->text().isEmpty());
    EXPECT_TRUE(p.prog->isHidden());
    EXPECT_TRUE(p.scroll->isHidden());
    EXPECT_EQ(p.web, nullptr);  // the no-preview path
    EXPECT_EQ(p.engine->parent(), &p);
    EXPECT_TRUE(bool(p.engine->runtime_checker));
}
