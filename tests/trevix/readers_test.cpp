// The Word and PDF readers on real files (python3-docx, libharu), summary and quiz, folder texts.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <hpdf.h>
#include <sys/stat.h>

#include "fixture.h"
#include "trevix/dispatch.h"
#include "trevix/files.h"
#include "zuvo/office_word.h"
#include "zuvo/os.h"
#include "zuvo_test/fake_model.h"
#include "zuvo_test/fake_office_word.h"
#include "zuvo_test/maps.h"

namespace trevix::test {
namespace {

using zuvo::Json;

void no_error(HPDF_STATUS, HPDF_STATUS, void*) {}

// A PDF whose pages hold the given lines as text, or (image_only) a picture of a page each.
void make_pdf(const QString& path, const QStringList& pages, bool image_only, const QString& root) {
    HPDF_Doc pdf = HPDF_New(no_error, nullptr);
    HPDF_Font font = HPDF_GetFont(pdf, "Helvetica", nullptr);
    int n = 0;
    for (const QString& text : pages) {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
        if (image_only) {
            QImage img(400, 100, QImage::Format_RGB888);
            img.fill(Qt::white);
            QPainter(&img).drawText(img.rect(), Qt::AlignCenter, text);
            const QString png = QDir(root).filePath(QStringLiteral("page%1.png").arg(n++));
            img.save(png);
            HPDF_Image im = HPDF_LoadPngImageFromFile(pdf, png.toLocal8Bit().constData());
            HPDF_Page_DrawImage(page, im, 50, 600, 400, 100);
        } else if (!text.isEmpty()) {
            HPDF_Page_BeginText(page);
            HPDF_Page_SetFontAndSize(page, font, 12);
            HPDF_Page_TextOut(page, 50, 700, text.toLatin1().constData());
            HPDF_Page_EndText(page);
        }
    }
    HPDF_SaveToFile(pdf, path.toLocal8Bit().constData());
    HPDF_Free(pdf);
}

class TrevixReaders : public FeatureTest {};

TEST_F(TrevixReaders, WordDocumentsMadeByPythonDocx) {
    const QString docx = home().file("Documents/Report.DOCX");
    QDir().mkpath(QFileInfo(docx).absolutePath());
    QProcess py;
    // Debian's interpreter, where python3-docx lives.
    const QString python = QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    py.start(python, {"-c",
                         "import docx, sys\n"
                         "d = docx.Document()\n"
                         "t = d.add_table(rows=2, cols=3)\n"
                         "for i, c in enumerate(['a', 'b', 'c']): t.rows[0].cells[i].text = c\n"
                         "t.rows[1].cells[0].text = 'x'\n"
                         "d.add_paragraph('')\n"
                         "d.add_paragraph('First paragraph')\n"
                         "d.add_paragraph('Second — नमस्ते')\n"
                         "d.save(sys.argv[1])\n"
                         "docx.Document().save(sys.argv[2])\n",
                         docx, home().file("Documents/empty.docx")});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(DocReader::extract(docx), "First paragraph\nSecond — नमस्ते\na | b | c\nx |  |");
    EXPECT_EQ(DocReader::extract(home().file("Documents/empty.docx")), "");
    EXPECT_EQ(run_feature("read_file", Json{{"file_path", "report.docx"}}),
              "📄 Word File (Report.DOCX):\n\nFirst paragraph\nSecond — नमस्ते\na | b | c\nx |  |");
    write(home().file("Documents/notes.docx.bak"), "x");
    EXPECT_EQ(DocReader::extract(home().file("Documents/notes.docx.bak")), "❌ Unsupported file type: .bak");
    write(home().file("Documents/broken.docx"), "not a zip");
    EXPECT_TRUE(DocReader::extract(home().file("Documents/broken.docx")).startsWith("❌ Error reading .docx file: "));
    EXPECT_EQ(DocReader::extract("/no/where.docx"), "File not found: /no/where.docx");
    EXPECT_EQ(DocReader::find_and_extract("/no/where.docx").second, "Not found: /no/where.docx");
}

// .doc files through a hidden Word of their own (Windows only).
TEST_F(TrevixReaders, DocFilesThroughWordAutomation) {
    const QString doc = QFileInfo(home().file("Documents/Old.DOC")).absoluteFilePath();
    write(doc, "binary");
    EXPECT_EQ(DocReader::extract(doc), "❌ .doc reading only supported on Windows");
    zuvo::platform::set_os_name("Windows");
    zuvo::platform::FakeWord word;
    word.is_running = false;
    word.files[doc] = "\r  First line\rSecond\r\r";
    zuvo::platform::set_word_automation(&word);
    const bool com = flags().COM_OK;
    flags().COM_OK = false;
    EXPECT_EQ(DocReader::extract(doc), "❌ pywin32 not installed. Bol: 'pip install pywin32'");
    flags().COM_OK = true;
    EXPECT_EQ(DocReader::extract(doc), "First line\rSecond");
    EXPECT_EQ(word.log(), QStringList({"CoInitialize()", "Dispatch('Word.Application')", "Visible = False", "Documents.Open('" + doc + "')",
                                       "Document.Content.Text", "Document.Close()", "Quit()"}));
    word.fail["Documents.Open"] = "This file is corrupt.";
    EXPECT_EQ(DocReader::extract(doc), "❌ Error reading .doc file: This file is corrupt.");
    zuvo::platform::set_word_automation(nullptr);
    EXPECT_TRUE(DocReader::extract(doc).startsWith("❌ Error reading .doc file: "));
    flags().COM_OK = com;
    zuvo::platform::set_os_name("");
}

// poppler and libzip are opened by the first reading that needs them.
TEST_F(TrevixReaders, TheDocumentLibraryOpensOnTheFirstReading) {
    if (zuvo::test::mapped_here("libtrevix_docs")) GTEST_SKIP() << "opened by an earlier test";
    // (This program's fake camera maps OpenCV's codecs, whose GDAL brings poppler of its own.)
    if (!zuvo::test::mapped_here("libgdal")) {
        EXPECT_FALSE(zuvo::test::mapped_here("libpoppler")) << "poppler is mapped before any PDF is read";
    }
    const QString pdf = QDir(root()).filePath("first.pdf");
    make_pdf(pdf, {"First reading"}, false, root());
    EXPECT_EQ(PDFReader::extract(pdf), "First reading");
    EXPECT_TRUE(zuvo::test::mapped_here("libtrevix_docs"));
    EXPECT_TRUE(zuvo::test::mapped_here("libpoppler"));
}

TEST_F(TrevixReaders, TextPdfsAndScannedPdfs) {
    const QString text_pdf = QDir(root()).filePath("text.pdf");
    make_pdf(text_pdf, {"Alpha page one", "", "Gamma page three"}, false, root());
    const QString t = PDFReader::extract(text_pdf);
    EXPECT_TRUE(t.startsWith("Alpha page one")) << t.toStdString();
    EXPECT_TRUE(t.endsWith("Gamma page three")) << t.toStdString();
    EXPECT_EQ(t.count("\n\n"), 1) << "a page without text adds no separator";
    EXPECT_EQ(run_feature("read_file", Json{{"file_path", zuvo::u8(text_pdf)}, {"action", "ocr"}}), "📄 Content:\n" + t);

    const QString scan = QDir(root()).filePath("scan.pdf");
    make_pdf(scan, {"one", "two", "three", "four", "five", "six"}, true, root());
    EXPECT_TRUE(PDFReader::extract(scan).startsWith("PDF read failed. Install: ")) << "no key";
    set_api_key("zk-pdf-KEY9");
    zuvo::test::FakeModelRest model("page text");
    EXPECT_EQ(PDFReader::extract(scan), "page text\n\npage text\n\npage text\n\npage text");
    EXPECT_EQ(model.bodies().size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(QFileInfo::exists(QDir(CAM_DIR()).filePath(QStringLiteral("pdf_pg_%1.png").arg(i))));
    EXPECT_FALSE(QFileInfo::exists(QDir(CAM_DIR()).filePath("pdf_pg_4.png")));
    EXPECT_EQ(model.bodies()[0]["contents"][0]["parts"][0]["text"], "Extract all text from this PDF page. Preserve structure.");
}

TEST(TrevixSummarize, ScoresOrderAndShortTexts) {
    EXPECT_EQ(PDFReader::summarize("short. also short."), "short. also short.");
    const QString text = "Apples grow on trees in orchards. Bananas grow in hot places near rivers. "
                         "Apples apples apples everywhere around orchards. tiny.";
    EXPECT_EQ(PDFReader::summarize(text),
              "Apples apples apples everywhere around orchards. Apples grow on trees in orchards. Bananas grow in hot "
              "places near rivers.");
    EXPECT_EQ(PDFReader::summarize(text, 0), ".");
    EXPECT_EQ(PDFReader::summarize("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb. aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa."),
              "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb. aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.") << "equal scores: later text first";
}

TEST(TrevixSummarize, WithoutLongSentencesTheFirst500Characters) {
    // 900 code points of short sentences, an emoji (two UTF-16 units) among the first 500.
    QString text = QString::fromUtf8("\xF0\x9F\x98\x80 ");
    for (int i = 0; text.toUcs4().size() < 900; ++i) text += QStringLiteral("Ok %1. ").arg(i % 10);
    const QVector<uint> points = text.toUcs4().mid(0, 900);
    text = QString::fromUcs4(points.constData(), points.size());
    const QString summary = PDFReader::summarize(text);
    EXPECT_EQ(summary.toUcs4().size(), 500);
    EXPECT_EQ(summary, QString::fromUcs4(points.constData(), 500));
}

TEST_F(TrevixReaders, QuizWithAnInjectedDraw) {
    PDFReader::set_draw([](int count, int k) {
        std::vector<int> v;
        for (int i = count - 1; i >= 0 && int(v.size()) < k; --i) v.push_back(i);
        return v;
    });
    const QString text = "The quick brown fox jumps over the lazy dog near the river bank today. "
                         "Extraordinarily lengthy words make sentences stretch considerably. "
                         "In a hole in the ground there lived a hobbit of renown.";
    const auto q = PDFReader::quiz(text);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].q, "Q1: In a hole in the ground _____ lived a hobbit of renown");
    EXPECT_EQ(q[0].answer, "there");
    EXPECT_EQ(q[1].q, "Q3: The quick brown fox jumps over the _____ dog near the river bank today") << "Q2 had 7 words";
    EXPECT_EQ(q[1].answer, "lazy");
    EXPECT_TRUE(PDFReader::quiz("too short.").empty());

    const QString pdf = QDir(root()).filePath("quiz.pdf");
    make_pdf(pdf, {"In a hole in the ground there lived a hobbit of renown and fame."}, false, root());
    EXPECT_EQ(run_feature("read_file", Json{{"file_path", zuvo::u8(pdf)}, {"action", "quiz"}}),
              "📚 Quiz (1 questions):\n\nQ1: In a hole in the ground there _____ a hobbit of renown and fame\nAnswer: lived");
    PDFReader::set_draw({});
}

// read_file picks the reader by what the file is (its first bytes), not by its name; what is
// no file (a folder, a device, a pipe) is refused without being opened.
TEST_F(TrevixReaders, TheReaderIsChosenByTheContent) {
    auto read = [this](const QString& path) { return run_feature("read_file", Json{{"file_path", zuvo::u8(path)}}); };
    const QDir docs(home().file("Documents"));
    docs.mkpath(".");

    // A phone photo: an image, to the image reader (here the model), never to the PDF reader.
    QByteArray heic("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24);
    heic += QByteArray(200, '\x11');
    write(docs.filePath("IMG_0412.heic"), heic);
    {
        set_api_key("zk-photo-KEY3");
        zuvo::test::FakeModelRest model("Notice: exams on Monday");
        EXPECT_EQ(read(docs.filePath("IMG_0412.heic")), "📄 Text extracted from image:\n\nNotice: exams on Monday");
        ASSERT_EQ(model.bodies().size(), 1u);
        EXPECT_EQ(model.bodies()[0]["contents"][0]["parts"][1]["inline_data"]["mime_type"], "image/heic");
    }

    // Text files are read as text, whatever their name.
    write(docs.filePath("passwd"), "root:x:0:0:root:/root:/bin/bash\nasha:x:1000:1000::/home/asha:/bin/sh\n");
    EXPECT_EQ(read(docs.filePath("passwd")),
              "📄 Text File (passwd):\n\nroot:x:0:0:root:/root:/bin/bash\nasha:x:1000:1000::/home/asha:/bin/sh");
    write(docs.filePath("notes.txt"), "Chapter 3 — नमस्ते\n");
    EXPECT_EQ(run_feature("read_file", Json{{"file_path", "notes.txt"}}), "📄 Text File (notes.txt):\n\nChapter 3 — नमस्ते");
    if (QFileInfo(QStringLiteral("/etc/passwd")).isReadable())
        EXPECT_TRUE(read("/etc/passwd").startsWith("📄 Text File (passwd):\n\n")) << read("/etc/passwd").toStdString();

    // A PDF under another name is read as the PDF it is; a Word document without its suffix as Word.
    make_pdf(docs.filePath("scan-copy.txt"), {"Alpha page one"}, false, root());
    EXPECT_EQ(read(docs.filePath("scan-copy.txt")), "📄 PDF (scan-copy.txt):\n\nAlpha page one");
    QProcess py;
    py.start(QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"),
             {"-c", "import docx, sys\nd = docx.Document()\nd.add_paragraph('Minutes of the meeting')\nd.save(sys.argv[1])\n",
              docs.filePath("minutes")});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(read(docs.filePath("minutes")), "📄 Word File (minutes):\n\nMinutes of the meeting");

    // What is no file is refused, and nothing blocks on a pipe or reads a device for ever.
    EXPECT_EQ(read("/dev/urandom"), "❌ Yeh file nahi hai (folder, device ya pipe): /dev/urandom");
    EXPECT_EQ(read(docs.path()), "❌ Yeh file nahi hai (folder, device ya pipe): " + docs.path());
    const QString fifo = docs.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(read(fifo), "❌ Yeh file nahi hai (folder, device ya pipe): " + fifo);

    // An empty file, and bytes of a kind no reader here takes, are said so.
    write(docs.filePath("empty.pdf"), "");
    EXPECT_EQ(read(docs.filePath("empty.pdf")), "❌ File khali hai (0 bytes): " + docs.filePath("empty.pdf"));
    write(docs.filePath("data.bin"), QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + QByteArray(100, '\0'));
    EXPECT_EQ(read(docs.filePath("data.bin")), "❌ data.bin: yeh PDF, Word, image ya text file nahi hai — is format ko padh nahi sakte");
}

TEST_F(TrevixReaders, FolderListingAndSearchRules) {
    const QString dir = home().file("Documents/list");
    write(dir + "/b.txt", QByteArray(1025, 'x'));
    write(dir + "/a.txt", QByteArray(1024, 'x'));
    write(dir + "/.env", "x");
    write(dir + "/sub/.git/hidden_report.txt", "x");
    write(dir + "/sub/node_modules/nm_report.txt", "x");
    write(dir + "/sub/windows/win_report.txt", "x");
    write(dir + "/empty.txt", "");
    EXPECT_EQ(FileBrowser::list_folder(dir), "📂 " + dir + "\nFolders (1):\n  📁 sub\nFiles (3):\n  📄 a.txt (1024B)\n"
                                             "  📄 b.txt (1KB)\n  📄 empty.txt (0B)");
    EXPECT_EQ(FileBrowser::list_folder(dir + "/nope"), "Folder not found: " + dir + "/nope");
    EXPECT_THROW(FileBrowser::list_folder(dir + "/a.txt"), std::exception);
    // Found under the working folder (home) and again under Documents: duplicates stay.
    const QStringList found = FileBrowser::find_file("REPORT");
    ASSERT_EQ(found.size(), 2) << found.join(", ").toStdString();
    for (const QString& f : found) EXPECT_TRUE(f.endsWith("windows/win_report.txt"));
    write(dir + "/sub/.git/x.pdf", "x");
    write(dir + "/sub/node_modules/y.PDF", "x");
    const QStringList pdfs = FileBrowser::find_pdfs();
    ASSERT_EQ(pdfs.size(), 2);
    EXPECT_TRUE(pdfs[0].endsWith("node_modules/y.PDF"));
    EXPECT_EQ(FileBrowser::find_file("txt", 0).size(), 1);
    EXPECT_EQ(FileBrowser::find_file("txt", 2).size(), 2);
}

TEST_F(TrevixReaders, RecentFiles) {
    // No file in any of the four folders; the working folder (the home) holds the data folder.
    EXPECT_EQ(FileBrowser::recent_files(), "📁 Recent Files:\n\n📂 " + QFileInfo(home().path()).fileName() + "/");
    write(home().file("Desktop/one.txt"), "1");
    QDir().mkpath(home().file("Desktop/folder"));
    const QString r = FileBrowser::recent_files();
    EXPECT_TRUE(r.startsWith("📁 Recent Files:\n\n📂 Desktop/\n  • one.txt\n\n📂 ")) << r.toStdString();
}

}  // namespace
}  // namespace trevix::test
