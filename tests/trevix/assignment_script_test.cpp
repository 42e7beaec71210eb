// Assignment PDFs in scripts that need shaping: the Devanagari line as poppler paints it against
// the same text shaped and drawn by Qt in the same font, the words read back, a clean font; and a
// Latin document byte for byte as it has always been written.
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>

#include "fixture.h"
#include "trevix/assignment.h"
#include "zuvo/clock.h"

namespace trevix::test {
namespace {

const QString FREESERIF = QStringLiteral("/usr/share/fonts/truetype/freefont/FreeSerif.ttf");

struct Ran {
    int code = -1;
    QByteArray out, err;
};
Ran run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    Ran r;
    if (!p.waitForFinished(60000)) return r;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// A fixed noon, so the cover date and the running year never change.
class NoonClock : public zuvo::Clock {
public:
    double wall() const override { return 1718452800.0; }  // 2024-06-15 12:00 UTC
};

class AssignmentScripts : public FeatureTest {
protected:
    void SetUp() override {
        FeatureTest::SetUp();
        zuvo::set_clock(&clock_);
        QFontDatabase::addApplicationFont(FREESERIF);
    }
    void TearDown() override {
        zuvo::set_clock(nullptr);
        FeatureTest::TearDown();
    }
    NoonClock clock_;
};

// Ink (dark pixels) of a grey image.
struct Mask {
    int w = 0, h = 0;
    std::vector<char> on;
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[size_t(y * w + x)]; }
};
Mask mask(const QImage& img, const QRect& r) {
    Mask m{r.width(), r.height(), std::vector<char>(size_t(r.width() * r.height()))};
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) m.on[size_t(y * m.w + x)] = qGray(img.pixel(r.x() + x, r.y() + y)) < 128;
    return m;
}
QRect ink_box(const QImage& img, const QRect& within) {
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
}
// Share of ink pixels of either image with no ink of the other within one pixel, the two
// aligned at their ink boxes' top-left corners: 0 for the same drawing.
double mismatch(const QImage& a, const QRect& ra, const QImage& b, const QRect& rb) {
    const Mask ma = mask(a, ra), mb = mask(b, rb);
    auto near = [](const Mask& m, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (m.at(x + dx, y + dy)) return true;
        return false;
    };
    int ink = 0, miss = 0;
    for (int y = 0; y < std::max(ma.h, mb.h); ++y)
        for (int x = 0; x < std::max(ma.w, mb.w); ++x) {
            if (ma.at(x, y)) ink++, miss += !near(mb, x, y);
            if (mb.at(x, y)) ink++, miss += !near(ma, x, y);
        }
    return ink ? double(miss) / ink : 1.0;
}

// `text` drawn by Qt in FreeSerif at `px` pixels, black on white: shaped by Qt's text engine,
// or each character's own glyph one after another (what an unshaped writer draws).
QImage qt_drawn(const QString& text, int px, bool shaped) {
    QImage img(px * (text.size() + 2), px * 3, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    const QPointF origin(px / 2.0, px * 2.0);
    if (shaped) {
        QFont f(QStringLiteral("FreeSerif"));
        f.setPixelSize(px);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setStyleStrategy(QFont::NoFontMerging);
        EXPECT_EQ(QFontInfo(f).family(), "FreeSerif");
        p.setFont(f);
        p.drawText(origin, text);
        return img;
    }
    const QRawFont raw(FREESERIF, px, QFont::PreferNoHinting);
    QPointF pen = origin;
    for (const quint32 id : raw.glyphIndexesForString(text)) {
        QGlyphRun gr;
        gr.setRawFont(raw);
        gr.setGlyphIndexes({id});
        gr.setPositions({pen});
        p.drawGlyphRun(QPointF(0, 0), gr);
        pen.rx() += raw.advancesForGlyphIndexes({id}).value(0).x();
    }
    return img;
}

// The words of one line of a rendered page: runs of ink columns split at gaps of `gap` pixels.
std::vector<QRect> words(const QImage& img, const QRect& line, int gap) {
    std::vector<QRect> out;
    int start = -1, blank = 0;
    for (int x = line.left(); x <= line.right() + gap; ++x) {
        bool ink = false;
        if (x <= line.right())
            for (int y = line.top(); y <= line.bottom() && !ink; ++y) ink = qGray(img.pixel(x, y)) < 128;
        if (ink) {
            if (start < 0) start = x;
            blank = 0;
        } else if (start >= 0 && ++blank >= gap) {
            out.push_back(ink_box(img, QRect(start, line.top(), x - blank - start + 1, line.height())));
            start = -1;
        }
    }
    return out;
}

TEST_F(AssignmentScripts, DevanagariIsShapedAsQtShapesItAndReadsBack) {
    ASSERT_TRUE(QFile::exists(FREESERIF));
    const QStringList body = {"परिचय", "क्षत्रिय", "विद्यार्थी", "हिन्दी", "श्रृंखला"};
    const QString content = "1. परिचय\n" + body.join(' ') + "\n";
    AssignmentGenerator g;
    const QString path = g.build_pdf("Hindi", "Asha", "Bhasha", content, QStringLiteral("hindi.pdf"));
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();

    // The reader's view: no complaint about the font, every word back in its own characters.
    const Ran text = run("pdftotext", {path, "-"});
    ASSERT_EQ(text.code, 0);
    EXPECT_FALSE(text.err.contains("Syntax Error")) << text.err.toStdString();
    EXPECT_FALSE(text.err.contains("begincidrange")) << text.err.toStdString();
    const QString got = QString::fromUtf8(text.out);
    for (const QString& w : body) EXPECT_TRUE(got.contains(w)) << w.toStdString() << "\n" << got.toStdString();
    EXPECT_TRUE(got.contains("1.  परिचय") || got.contains("1. परिचय")) << got.toStdString();
    const Ran fonts = run("pdffonts", {path});
    EXPECT_TRUE(fonts.out.contains("FreeSerif")) << fonts.out.toStdString();
    EXPECT_TRUE(fonts.out.contains("CID TrueType")) << fonts.out.toStdString();
    EXPECT_TRUE(fonts.err.isEmpty()) << fonts.err.toStdString();

    // The section page at 150 dpi: cover 1, contents 2, section 3.
    QTemporaryDir out;
    ASSERT_EQ(run("pdftoppm", {"-r", "150", "-gray", "-f", "3", "-l", "3", path, out.filePath("p")}).code, 0);
    QImage page(out.filePath("p-3.pgm"));
    ASSERT_FALSE(page.isNull());
    page = page.convertToFormat(QImage::Format_RGB32);
    // The body line: below the heading and its rule, its first 22 pt line.
    const double px_per_pt = 150.0 / 72.0;
    const int left = int(2.5 / 2.54 * 150) - 4, right = page.width() - int(2.5 / 2.54 * 150) + 4;
    int rule_y = -1;  // the section rule: a long light-grey run
    for (int y = int(3 / 2.54 * 150); y < page.height() / 2 && rule_y < 0; ++y) {
        int grey = 0;
        for (int x = left; x < right; ++x) grey += qGray(page.pixel(x, y)) < 250;
        if (grey > (right - left) * 0.9) rule_y = y;
    }
    ASSERT_GT(rule_y, 0);
    const QRect line(left, rule_y + 3, right - left, int(22 * px_per_pt) + 8);
    const std::vector<QRect> found = words(page, line, 4);
    ASSERT_EQ(found.size(), size_t(body.size())) << "words found on the line";
    for (int i = 0; i < body.size(); ++i) {
        SCOPED_TRACE(body[i].toStdString());
        const QImage shaped = qt_drawn(body[i], 25, true), unshaped = qt_drawn(body[i], 25, false);
        const QRect rs = ink_box(shaped, shaped.rect()), ru = ink_box(unshaped, unshaped.rect());
        EXPECT_NEAR(found[size_t(i)].width(), rs.width(), 2);
        EXPECT_NEAR(found[size_t(i)].height(), rs.height(), 2);
        const double same = mismatch(page, found[size_t(i)], shaped, rs);
        const double other = mismatch(page, found[size_t(i)], unshaped, ru);
        EXPECT_LT(same, 0.06) << "against Qt's shaping";
        EXPECT_GT(other, 3 * same + 0.03) << "the unshaped drawing is told apart";
    }
}

// Only Times glyphs: the document is the same bytes the writer has always produced.
TEST_F(AssignmentScripts, ALatinDocumentIsByteForByteAsBefore) {
    QString content = "# Introduction\nArtificial intelligence & <schools> are changing how students learn. ";
    for (int i = 0; i < 30; ++i) content += QStringLiteral("Sentence number %1 explains one more idea in detail. ").arg(i);
    content += "\n### Third level\n- A point worth listing\n2. Second Section\nClosing words, naïve café — “quoted”.\n";
    AssignmentGenerator g;
    const QString path = g.build_pdf("AI in Education", "Asha", "Computer Science", content, QStringLiteral("latin.pdf"));
    QFile made(path), golden(QStringLiteral(ZUVO_TREVIX_TEST_DIR "/golden/assignment_latin.pdf"));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray bytes = made.readAll();
    if (qEnvironmentVariableIsSet("TREVIX_DUMP_LATIN")) {
        QFile d(qEnvironmentVariable("TREVIX_DUMP_LATIN"));
        d.open(QIODevice::WriteOnly);
        d.write(bytes);
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    EXPECT_TRUE(bytes == golden.readAll()) << "the Latin document changed";
}

}  // namespace
}  // namespace trevix::test
