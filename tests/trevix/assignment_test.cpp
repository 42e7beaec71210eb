// The assignment PDF: line classification, and real documents read back by the poppler tools.
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "fixture.h"
#include "trevix/assignment.h"
#include "trevix/dispatch.h"
#include "zuvo/text.h"
#include "zuvo_test/file_limits.h"

namespace trevix::test {
namespace {

QString tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class TrevixAssignment : public FeatureTest {};

TEST_F(TrevixAssignment, LineClassification) {
    AssignmentGenerator g;
    const struct { QString line; const char* kind; QString text; } cases[] = {
        {"3. Methodology", "h1", "Methodology"},
        {"3. the method used", "bullet", "3. the method used"},
        {"2. " + QString(130, 'A'), "bullet", "2. " + QString(130, 'A')},
        {"2. " + QString(300, 'A'), "body", "2. " + QString(300, 'A')},
        {"4. परिचय", "h1", "परिचय"},
        {"#### deep", "body", "#### deep"},
        {"#word", "body", "#word"},
        {"### Third", "h3", "Third"},
        {"## Second", "h2", "Second"},
        {"# First", "h1", "First"},
        {"**Bold head**", "h2", "Bold head"},
        {"**not closed", "body", "**not closed"},
        {"****", "h2", ""},
        {"* item", "bullet", "item"},
        {"*item", "body", "*item"},
        {"• dot", "bullet", "dot"},
    };
    for (const auto& c : cases) {
        const auto items = g._parse("  " + c.line + "  \n\n");
        ASSERT_EQ(items.size(), 1u) << c.line.toStdString();
        EXPECT_EQ(items[0].kind, c.kind) << c.line.toStdString();
        EXPECT_EQ(items[0].text, c.text) << c.line.toStdString();
    }
    EXPECT_EQ(escape_markup("a & <b>"), "a &amp; &lt;b&gt;");
}

TEST_F(TrevixAssignment, ADocumentReadByThePopplerTools) {
    QString content = "# Introduction\nArtificial intelligence & <schools> are changing how students learn today. ";
    for (int i = 0; i < 40; ++i) content += QStringLiteral("Sentence number %1 explains one more idea in detail. ").arg(i);
    content += "\n## Background ↳ नमस्ते\n- A point worth listing\n2. Second Section\nClosing words.\n";
    AssignmentGenerator g;
    const QString path = g.build_pdf("AI in Education <b>", "Asha", "Computer Science", content, QStringLiteral("out.pdf"));
    ASSERT_EQ(path, QDir(ASSIGN_DIR()).filePath("out.pdf"));
    const QString text = tool("pdftotext", {"-layout", path, "-"});
    for (const char* want : {"COMPUTER SCIENCE", "AI in Education <b>", "Submitted By:", "Asha", "Table of Contents",
                             "1.", "Introduction", "2.", "Second Section", "Background", "& <schools>",
                             "A point worth listing", "References", "Page 1", "Page 3",
                             "1. Relevant academic textbooks and research papers on this topic."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << "\n" << text.toStdString();
    const QString info = tool("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Page size:\s+595.2\d* x 841.8\d* pts \(A4\))"))) << info.toStdString();
    const int pages = QRegularExpression(R"(Pages:\s+(\d+))").match(info).captured(1).toInt();
    EXPECT_GE(pages, 4);
    const QString fonts = tool("pdffonts", {path});
    EXPECT_TRUE(fonts.contains("Times-Roman")) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains("Times-Bold")) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains("FreeSerif")) << "glyphs Times lacks: " << fonts.toStdString();
}

TEST_F(TrevixAssignment, EmptyContentGivesCoverContentsAndReferences) {
    AssignmentGenerator g;
    const QString path = g.build_pdf("T", "S", "Sub", "");
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("assignment_"));
    const QString info = tool("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Pages:\s+3\n)"))) << info.toStdString();
}

// The longest name the file system takes (255 bytes) is written, and read back by pdfinfo; a
// failed write keeps the PDF that stood under the name and leaves no part behind.
TEST_F(TrevixAssignment, ThePdfAtTheLongestNameAndAFailedWrite) {
    QString content;
    for (int i = 0; i < 30; ++i) content += QStringLiteral("Sentence number %1 explains one more idea in detail. ").arg(i);
    const QString name = QString(251, QLatin1Char('a')) + QStringLiteral(".pdf");
    ASSERT_EQ(QFile::encodeName(name).size(), 255);
    const QString answer = run_feature("create_assignment_pdf", Json{{"title", "Long"}, {"content", zuvo::u8(content)},
                                                                      {"output_filename", zuvo::u8(name)}});
    const QString path = QDir(ASSIGN_DIR()).filePath(name);
    EXPECT_TRUE(answer.startsWith("✅ Assignment PDF ready!\n📁 Path: " + path + "\n")) << answer.toStdString();
    EXPECT_TRUE(tool("pdfinfo", {path}).contains(QRegularExpression(R"(Pages:\s+\d+)")));
    EXPECT_EQ(QDir(ASSIGN_DIR()).entryList(QDir::Files | QDir::Hidden), QStringList({name})) << "no part left";

    // A write cut short (the file size limit) keeps the PDF there byte for byte.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    QString failed;
    {
        zuvo::test::FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.ok());
        failed = run_feature("create_assignment_pdf", Json{{"title", "Other"}, {"content", zuvo::u8(content + content)},
                                                          {"output_filename", zuvo::u8(name)}});
    }
    EXPECT_TRUE(failed.startsWith("❌ PDF failed: Error: [Errno 27] File too large")) << failed.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(ASSIGN_DIR()).entryList(QDir::Files | QDir::Hidden), QStringList({name})) << "no part left";
}

}  // namespace
}  // namespace trevix::test
