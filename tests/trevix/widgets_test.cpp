// The features panel and the assignment dialog, offscreen.
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "fixture.h"
#include "trevix/widgets.h"

namespace trevix::test {
namespace {

using zuvo::Json;

class TrevixWidgets : public FeatureTest {};

TEST_F(TrevixWidgets, PanelCountsAndButtons) {
    write(MEM_FILE(), R"({"conversations": [{}, {}, {}], "notes": [{}, {}], "facts": [{}], "events": [1, 2, 3, 4]})");
    KESMARFeaturesPanel panel;
    const auto labels = panel.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), "⚡ FEATURES");
    EXPECT_EQ(labels[1]->text(), "📦 10 memories (3 chats, 2 notes)");
    const auto* grid = panel.findChild<QGridLayout*>();
    ASSERT_TRUE(grid);
    const char* texts[][2] = {{"📸 Webcam", "Take a webcam photo and tell me what you see"},
                              {"🖥️ Screen", "Look at my screen and describe what is happening"},
                              {"📋 Clipboard", "What is in my clipboard right now?"},
                              {"🧠 Memory", "What do you remember about me so far?"},
                              {"📄 Find PDFs", "Find all PDF files on my computer"},
                              {"📝 Assignment", "I want to create an assignment PDF"}};
    QStringList emitted;
    QObject::connect(&panel, &KESMARFeaturesPanel::sig_action, [&](const QString& t) { emitted << t; });
    for (int i = 0; i < 6; ++i) {
        auto* b = qobject_cast<QPushButton*>(grid->itemAtPosition(i / 2, i % 2)->widget());
        ASSERT_TRUE(b);
        EXPECT_EQ(b->text(), QString::fromUtf8(texts[i][0]));
        b->click();
        EXPECT_EQ(emitted.last(), QString::fromUtf8(texts[i][1]));
    }
    // Shown, it counts again at once and every 30 s; hidden, its timer rests.
    EXPECT_FALSE(panel.refreshing());
    KESMARMemory::add_note("n", "c");
    panel.show();
    EXPECT_TRUE(panel.refreshing());
    EXPECT_EQ(labels[1]->text(), "📦 11 memories (3 chats, 3 notes)");
    panel.hide();
    EXPECT_FALSE(panel.refreshing());
}

TEST_F(TrevixWidgets, DialogRecordWarningAndPickers) {
    QStringList warnings;
    AssignmentDialog::set_warner([&](QWidget*, const QString& t, const QString& m) { warnings << t + "|" + m; });
    QStringList picks = {"/q/first.png", "", "/q/paper.pdf"};
    AssignmentDialog::set_file_picker([&](QWidget*, const QString&, const QString&) { return picks.takeFirst(); });
    AssignmentDialog d;
    EXPECT_EQ(d.windowTitle(), "KESMAR — Assignment Generator");
    std::vector<Json> records;
    QObject::connect(&d, &AssignmentDialog::sig_create, [&](const Json& r) { records.push_back(r); });
    d.topic->setText("   ");
    d._go();
    EXPECT_EQ(warnings, QStringList({"Input Required|Topic dena padega"}));
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(d._src_lbl->text(), "No file selected");
    d._pick_image();
    d._pick_image();  // cancelled: the first stays
    EXPECT_EQ(d._src_lbl->text(), "📷 first.png");
    d._pick_pdf();
    EXPECT_EQ(d._src_lbl->text(), "📄 paper.pdf");
    EXPECT_TRUE(d._src_lbl->styleSheet().contains("#ffd060"));
    d.topic->setText("  AI  ");
    d.name->setText("  ");
    d.inst->setPlainText("\n\n  case studies \n");
    d._go();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(zuvo::json_dumps(records[0]),
              R"({"topic": "AI", "student_name": "Student", "subject": "General Studies", "instructions": "case studies", )"
              R"("image_path": "/q/first.png", "pdf_path": "/q/paper.pdf"})");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    AssignmentDialog fresh;
    fresh.topic->setText("x");
    std::vector<Json> r2;
    QObject::connect(&fresh, &AssignmentDialog::sig_create, [&](const Json& r) { r2.push_back(r); });
    fresh._go();
    ASSERT_EQ(r2.size(), 1u);
    EXPECT_TRUE(r2[0]["image_path"].is_null());
    EXPECT_EQ(r2[0]["instructions"], "");
    AssignmentDialog::set_warner({});
    AssignmentDialog::set_file_picker({});
}

}  // namespace
}  // namespace trevix::test
