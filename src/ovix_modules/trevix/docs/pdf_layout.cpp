#include "pdf_layout.h"

#include <QColor>
#include <QFileInfo>
#include <hpdf.h>
#include <map>
#include <stdexcept>

#include "zuvo/text.h"

namespace trevix::pdf {

namespace {

struct Errors {
    QString first;
};

void on_error(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
    auto* e = static_cast<Errors*>(user);
    if (e->first.isEmpty())
        e->first = QStringLiteral("PDF writer error 0x%1 (detail %2)").arg(uint(error), 4, 16, QLatin1Char('0')).arg(uint(detail));
}

// Windows-1252, the encoding of the base-14 fonts here: the byte of a code point, or 0.
unsigned char cp1252(uint cp) {
    if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF)) return (unsigned char)cp;
    static const std::map<uint, unsigned char> extra = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87},
        {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91},
        {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98},
        {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
    const auto it = extra.find(cp);
    return it == extra.end() ? 0 : it->second;
}

// A piece of text in one font.
struct Piece {
    HPDF_Font font = nullptr;
    std::string bytes;
};

class Fonts {
public:
    explicit Fonts(HPDF_Doc doc) : doc_(doc) {}

    HPDF_Font base(bool bold) {
        HPDF_Font& f = bold ? bold_ : roman_;
        if (!f) f = HPDF_GetFont(doc_, bold ? "Times-Bold" : "Times-Roman", "WinAnsiEncoding");
        if (!f) throw std::runtime_error("the Times font cannot be loaded");
        return f;
    }
    HPDF_Font fallback(bool bold) {
        HPDF_Font& f = bold ? fb_bold_ : fb_;
        if (!f) {
            QString file = QStringLiteral(TREVIX_FALLBACK_FONT);
            if (bold) {
                const QString b = QString(file).replace(QLatin1String("FreeSerif.ttf"), QLatin1String("FreeSerifBold.ttf"));
                if (QFileInfo::exists(b)) file = b;
            }
            if (!QFileInfo::exists(file)) return nullptr;
            if (!utf_) {
                HPDF_UseUTFEncodings(doc_);
                utf_ = true;
            }
            const char* name = HPDF_LoadTTFontFromFile(doc_, QFile::encodeName(file).constData(), HPDF_TRUE);
            if (name) f = HPDF_GetFont(doc_, name, "UTF-8");
        }
        return f;
    }

    // `text` split into runs of one font each.
    std::vector<Piece> pieces(const QString& text, bool bold) {
        std::vector<Piece> out;
        for (uint cp : text.toUcs4()) {
            unsigned char b = cp1252(cp);
            HPDF_Font font;
            std::string bytes;
            if (b) {
                font = base(bold);
                bytes.assign(1, char(b));
            } else {
                font = fallback(bold);
                if (!font) {
                    font = base(bold);
                    bytes = "?";
                } else {
                    bytes = zuvo::u8(QString::fromUcs4(&cp, 1));
                }
            }
            if (out.empty() || out.back().font != font) out.push_back({font, std::string()});
            out.back().bytes += bytes;
        }
        return out;
    }

    double width(const QString& text, bool bold, double size) {
        double w = 0;
        for (const Piece& p : pieces(text, bold)) {
            const HPDF_TextWidth tw =
                HPDF_Font_TextWidth(p.font, reinterpret_cast<const HPDF_BYTE*>(p.bytes.data()), HPDF_UINT(p.bytes.size()));
            w += double(tw.width) * size / 1000.0;
        }
        return w;
    }

private:
    HPDF_Doc doc_;
    HPDF_Font roman_ = nullptr, bold_ = nullptr, fb_ = nullptr, fb_bold_ = nullptr;
    bool utf_ = false;
};

void set_rgb_fill(HPDF_Page page, const QString& hex) {
    const QColor c(hex);
    HPDF_Page_SetRGBFill(page, HPDF_REAL(c.redF()), HPDF_REAL(c.greenF()), HPDF_REAL(c.blueF()));
}

void draw_text(HPDF_Page page, Fonts& fonts, double x, double y, const QString& text, bool bold, double size) {
    if (text.isEmpty()) return;
    HPDF_Page_BeginText(page);
    HPDF_Page_MoveTextPos(page, HPDF_REAL(x), HPDF_REAL(y));
    for (const Piece& p : fonts.pieces(text, bold)) {
        HPDF_Page_SetFontAndSize(page, p.font, HPDF_REAL(size));
        HPDF_Page_ShowText(page, p.bytes.c_str());
    }
    HPDF_Page_EndText(page);
}

// A word of a paragraph: text pieces with their weight; `space` when a breaking blank follows.
struct Word {
    std::vector<std::pair<QString, bool>> parts;
    double width = 0;
};

// The markup as words (runs of text between breaking blanks).
std::vector<Word> words_of(const QString& markup) {
    std::vector<Word> words(1);
    bool bold = false;
    auto add = [&](QChar c) {
        auto& parts = words.back().parts;
        if (parts.empty() || parts.back().second != bold) parts.push_back({QString(), bold});
        parts.back().first += c;
    };
    for (int i = 0; i < markup.size();) {
        const QChar c = markup[i];
        if (c == QLatin1Char('<')) {
            const int end = markup.indexOf(QLatin1Char('>'), i);
            if (end > i) {
                const QString tag = markup.mid(i + 1, end - i - 1).trimmed().toLower();
                if (tag == QLatin1String("b") || tag == QLatin1String("strong")) {
                    bold = true;
                    i = end + 1;
                    continue;
                }
                if (tag == QLatin1String("/b") || tag == QLatin1String("/strong")) {
                    bold = false;
                    i = end + 1;
                    continue;
                }
            }
        } else if (c == QLatin1Char('&')) {
            const int end = markup.indexOf(QLatin1Char(';'), i);
            if (end > i && end - i < 10) {
                const QString ent = markup.mid(i + 1, end - i - 1);
                QChar out;
                if (ent == QLatin1String("nbsp")) out = QChar(0xA0);
                else if (ent == QLatin1String("amp")) out = QLatin1Char('&');
                else if (ent == QLatin1String("lt")) out = QLatin1Char('<');
                else if (ent == QLatin1String("gt")) out = QLatin1Char('>');
                else if (ent == QLatin1String("quot")) out = QLatin1Char('"');
                else if (ent.startsWith(QLatin1Char('#'))) out = QChar(ent.mid(1).toUShort());
                if (!out.isNull()) {
                    add(out);
                    i = end + 1;
                    continue;
                }
            }
        }
        if (c.isSpace() && c != QChar(0xA0)) {
            if (!words.back().parts.empty()) words.emplace_back();
        } else {
            add(c);
        }
        ++i;
    }
    if (words.back().parts.empty()) words.pop_back();
    return words;
}

class Writer : public Canvas {
public:
    Writer(const Margins& m, const std::function<void(Canvas&, int)>& on_page)
        : doc_(HPDF_New(on_error, &errors_)), fonts_(doc_), m_(m), on_page_(on_page) {
        if (!doc_) throw std::runtime_error("the PDF writer cannot start");
        HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
    }
    ~Writer() override {
        if (doc_) HPDF_Free(doc_);
    }

    void flow(const Flow& f) {
        switch (f.kind) {
            case Flow::PageBreak:
                if (page_ && !at_top_) new_page();
                break;
            case Flow::Spacer:
                ensure_page();
                if (y_ - f.height < m_.bottom) new_page();
                else {
                    y_ -= f.height;
                    at_top_ = false;
                }
                break;
            case Flow::Rule: {
                ensure_page();
                if (y_ - f.thickness < m_.bottom) new_page();
                const double fw = PAGE_W - m_.left - m_.right;
                const double w = fw * f.width;
                const double x = m_.left + (fw - w) / 2;
                const QColor c(f.color);
                HPDF_Page_SetRGBStroke(page_, HPDF_REAL(c.redF()), HPDF_REAL(c.greenF()), HPDF_REAL(c.blueF()));
                HPDF_Page_SetLineWidth(page_, HPDF_REAL(f.thickness));
                const double ly = y_ - f.thickness / 2;
                HPDF_Page_MoveTo(page_, HPDF_REAL(x), HPDF_REAL(ly));
                HPDF_Page_LineTo(page_, HPDF_REAL(x + w), HPDF_REAL(ly));
                HPDF_Page_Stroke(page_);
                HPDF_Page_SetRGBStroke(page_, 0, 0, 0);
                HPDF_Page_SetLineWidth(page_, 1);
                y_ -= f.thickness + f.space_after;
                at_top_ = false;
                break;
            }
            case Flow::Para:
                paragraph(f.markup, f.style);
                break;
        }
    }

    QByteArray finish(const QString& title) {
        ensure_page();
        HPDF_SetInfoAttr(doc_, HPDF_INFO_PRODUCER, "Zuvo assistant");
        const std::string t = zuvo::u8(title);
        HPDF_SetInfoAttr(doc_, HPDF_INFO_TITLE, t.c_str());
        if (HPDF_SaveToStream(doc_) != HPDF_OK || !errors_.first.isEmpty())
            throw std::runtime_error(zuvo::u8(errors_.first.isEmpty() ? QStringLiteral("cannot write the PDF") : errors_.first));
        QByteArray out;
        HPDF_ResetStream(doc_);
        for (;;) {
            HPDF_BYTE buf[65536];
            HPDF_UINT32 n = sizeof buf;
            const HPDF_STATUS s = HPDF_ReadFromStream(doc_, buf, &n);
            out.append(reinterpret_cast<const char*>(buf), int(n));
            if (s == HPDF_STREAM_EOF) break;
            if (s != HPDF_OK) throw std::runtime_error("cannot read the PDF stream");
        }
        if (!errors_.first.isEmpty()) throw std::runtime_error(zuvo::u8(errors_.first));
        return out;
    }

    // Canvas for the page callback.
    void set_font(const QString& font, double size) override {
        bold_ = font.contains(QLatin1String("Bold"));
        size_ = size;
    }
    void set_fill(const QString& hex) override { set_rgb_fill(page_, hex); }
    void draw_string(double x, double y, const QString& text) override {
        draw_text(page_, fonts_, x, y, text, bold_, size_);
    }
    void draw_right_string(double x, double y, const QString& text) override {
        draw_text(page_, fonts_, x - fonts_.width(text, bold_, size_), y, text, bold_, size_);
    }
    void draw_centred_string(double x, double y, const QString& text) override {
        draw_text(page_, fonts_, x - fonts_.width(text, bold_, size_) / 2, y, text, bold_, size_);
    }
    void line(double x1, double y1, double x2, double y2) override {
        HPDF_Page_MoveTo(page_, HPDF_REAL(x1), HPDF_REAL(y1));
        HPDF_Page_LineTo(page_, HPDF_REAL(x2), HPDF_REAL(y2));
        HPDF_Page_Stroke(page_);
    }
    void save_state() override { HPDF_Page_GSave(page_); }
    void restore_state() override { HPDF_Page_GRestore(page_); }

private:
    void ensure_page() {
        if (!page_) new_page();
    }
    void new_page() {
        page_ = HPDF_AddPage(doc_);
        if (!page_) throw std::runtime_error(zuvo::u8(errors_.first));
        HPDF_Page_SetWidth(page_, HPDF_REAL(PAGE_W));
        HPDF_Page_SetHeight(page_, HPDF_REAL(PAGE_H));
        ++number_;
        if (on_page_) on_page_(*this, number_);
        y_ = PAGE_H - m_.top;
        at_top_ = true;
    }

    void paragraph(const QString& markup, const ParaStyle& st) {
        ensure_page();
        const bool base_bold = st.font.contains(QLatin1String("Bold"));
        const double leading = st.leading > 0 ? st.leading : st.size * 1.2;
        const double avail = PAGE_W - m_.left - m_.right - st.left_indent;
        std::vector<Word> words = words_of(markup);
        const double space = fonts_.width(QStringLiteral(" "), base_bold, st.size);
        for (Word& w : words)
            for (const auto& [t, b] : w.parts) w.width += fonts_.width(t, base_bold || b, st.size);
        // Greedy lines.
        std::vector<std::vector<const Word*>> lines;
        double used = 0;
        for (const Word& w : words) {
            if (lines.empty() || (used + space + w.width > avail && !lines.back().empty())) {
                lines.emplace_back();
                used = 0;
            } else if (!lines.back().empty()) {
                used += space;
            }
            lines.back().push_back(&w);
            used += w.width;
        }
        if (!at_top_) y_ -= st.space_before;
        if (lines.empty()) {
            at_top_ = false;
            y_ -= st.space_after;
            return;
        }
        for (size_t li = 0; li < lines.size(); ++li) {
            if (y_ - leading < m_.bottom) new_page();
            const double base = y_ - leading + (leading - st.size) / 2 + st.size * 0.22;
            const auto& line = lines[li];
            double width = 0;
            for (const Word* w : line) width += w->width;
            double gap = space;
            double x = m_.left + st.left_indent;
            const double natural = width + space * double(line.size() - 1);
            if (st.align == ParaStyle::Center) x += (avail - natural) / 2;
            else if (st.align == ParaStyle::Justify && li + 1 < lines.size() && line.size() > 1)
                gap = (avail - width) / double(line.size() - 1);
            set_rgb_fill(page_, st.color);
            for (const Word* w : line) {
                double wx = x;
                for (const auto& [t, b] : w->parts) {
                    draw_text(page_, fonts_, wx, base, t, base_bold || b, st.size);
                    wx += fonts_.width(t, base_bold || b, st.size);
                }
                x += w->width + gap;
            }
            y_ -= leading;
            at_top_ = false;
        }
        y_ -= st.space_after;
    }

    Errors errors_;
    HPDF_Doc doc_;
    Fonts fonts_;
    Margins m_;
    std::function<void(Canvas&, int)> on_page_;
    HPDF_Page page_ = nullptr;
    int number_ = 0;
    double y_ = 0;
    bool at_top_ = true;
    bool bold_ = false;
    double size_ = 10;
};

}  // namespace

QByteArray build(const std::vector<Flow>& story, const Margins& margins,
                 const std::function<void(Canvas&, int)>& on_page, const QString& title) {
    Writer w(margins, on_page);
    for (const Flow& f : story) w.flow(f);
    return w.finish(title);
}

}  // namespace trevix::pdf
