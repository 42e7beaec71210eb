#include "pdf_layout.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QVector>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <hpdf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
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

// The fallback font for what Times lacks, shaped with HarfBuzz (reordered vowel signs, conjuncts,
// marks) and embedded as a CID-keyed TrueType font (Identity-H, glyph ids as character codes)
// with its own ToUnicode map. libharu has no way to show glyph ids, so the font's objects and
// the text operators for it are written through libharu's object and stream layer.
class ShapedFont {
public:
    struct Glyph {
        unsigned gid = 0;
        int advance = 0, dx = 0, dy = 0;  // font units
    };
    struct Run {
        std::vector<Glyph> glyphs;
        int advance = 0;
        bool plain = true;  // one glyph per character, each its character's own: no ActualText needed
    };

    static std::unique_ptr<ShapedFont> open(HPDF_Doc doc, const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return nullptr;
        std::unique_ptr<ShapedFont> sf(new ShapedFont(doc, f.readAll()));
        if (!sf->font_ || sf->upem_ <= 0) return nullptr;
        return sf;
    }
    ~ShapedFont() {
        if (font_) hb_font_destroy(font_);
        if (face_) hb_face_destroy(face_);
        if (blob_) hb_blob_destroy(blob_);
    }

    bool covers(const QString& text) const {
        for (uint cp : text.toUcs4()) {
            hb_codepoint_t g = 0;
            if (!hb_font_get_nominal_glyph(font_, cp, &g)) return false;
        }
        return true;
    }

    const Run& shape(const QString& text) {
        auto it = runs_.find(text);
        if (it != runs_.end()) return it->second;
        const QVector<uint> cps = text.toUcs4();
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_add_utf32(buf, cps.constData(), cps.size(), 0, cps.size());
        hb_buffer_guess_segment_properties(buf);
        hb_shape(font_, buf, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        Run run;
        std::map<unsigned, std::vector<unsigned>> clusters;  // first character -> its glyphs
        for (unsigned i = 0; i < n; ++i) {
            run.glyphs.push_back({info[i].codepoint, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset});
            run.advance += pos[i].x_advance;
            clusters[info[i].cluster].push_back(info[i].codepoint);
        }
        hb_buffer_destroy(buf);
        if (n != unsigned(cps.size())) run.plain = false;
        for (auto c = clusters.begin(); c != clusters.end(); ++c) {
            const auto next = std::next(c);
            const unsigned end = next == clusters.end() ? unsigned(cps.size()) : next->first;
            std::vector<uint> chars(cps.begin() + c->first, cps.begin() + end);
            map_cluster(c->second, chars, run.plain);
        }
        return runs_.emplace(text, std::move(run)).first->second;
    }

    double width(const QString& text, double size) { return double(shape(text).advance) * size / upem_; }

    // Writes the run at the text position, inside a text object; the position ends after it.
    void draw(HPDF_Page page, const QString& text, double size) {
        const Run& run = shape(text);
        if (run.glyphs.empty()) return;
        ensure_objects();
        const char* name = HPDF_Page_GetLocalFontName(page, type0_);
        if (!name) return;
        QByteArray out;
        if (!run.plain) {
            out += "/Span <</ActualText <FEFF";
            for (QChar ch : text) out += QByteArray::number(ch.unicode() | 0x10000, 16).mid(1).toUpper();
            out += ">>> BDC\n";
        }
        out += '/' + QByteArray(name) + ' ' + num(size) + " Tf\n";
        // Positions in thousandths of the size, as TJ counts them.
        const double k = 1000.0 / upem_;
        double pdf_pen = 0, want_pen = 0;
        int rise = 0;
        bool open = false;
        for (const Glyph& g : run.glyphs) {
            used_.insert(g.gid);
            if (g.dy != rise) {
                if (open) out += "] TJ\n";
                open = false;
                rise = g.dy;
                out += num(rise * size / upem_) + " Ts\n";
            }
            if (!open) out += '[';
            open = true;
            const double target = (want_pen + g.dx) * k;
            const double adjust = target - pdf_pen;
            if (std::abs(adjust) > 0.005) out += num(-adjust) + ' ';
            out += '<' + QByteArray::number(g.gid | 0x10000, 16).mid(1).toUpper() + '>';
            pdf_pen = target + pdf_width(g.gid);
            want_pen += g.advance;
        }
        const double rest = want_pen * k - pdf_pen;
        if (std::abs(rest) > 0.005) out += ' ' + num(-rest);
        out += "] TJ\n";
        if (rise) out += "0 Ts\n";
        if (!run.plain) out += "EMC\n";
        auto* attr = static_cast<HPDF_PageAttr>(page->attr);
        HPDF_Stream_Write(attr->stream, reinterpret_cast<const HPDF_BYTE*>(out.constData()), HPDF_UINT(out.size()));
    }

    // Fills in the widths, the ToUnicode map and the embedded subset; before the document is saved.
    void finish() {
        if (!type0_) return;
        std::set<unsigned> gids = used_;
        gids.insert(0);
        QByteArray tag;
        uint h = 0;
        for (unsigned g : gids) h = h * 31 + g;
        for (int i = 0; i < 6; ++i, h /= 26) tag += char('A' + h % 26);
        const QByteArray base = tag + '+' + ps_name_;
        HPDF_Dict_AddName(type0_, "BaseFont", base.constData());
        HPDF_Dict_AddName(cid_, "BaseFont", base.constData());
        HPDF_Dict_AddName(descriptor_, "FontName", base.constData());

        HPDF_Array w = HPDF_Array_New(mmgr());
        for (unsigned g : used_) {
            HPDF_Array_AddNumber(w, HPDF_INT32(g));
            HPDF_Array one = HPDF_Array_New(mmgr());
            HPDF_Array_AddNumber(one, HPDF_INT32(pdf_width(g)));
            HPDF_Array_Add(w, one);
        }
        HPDF_Dict_Add(cid_, "W", w);

        QByteArray cmap =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        std::vector<std::pair<unsigned, QString>> entries;
        for (unsigned g : used_) {
            const auto it = unicode_.find(g);
            if (it != unicode_.end() && !it->second.isEmpty()) entries.emplace_back(g, it->second);
        }
        for (size_t i = 0; i < entries.size(); i += 100) {
            const size_t end = std::min(entries.size(), i + 100);
            cmap += QByteArray::number(qulonglong(end - i)) + " beginbfchar\n";
            for (size_t j = i; j < end; ++j) {
                cmap += '<' + QByteArray::number(entries[j].first | 0x10000, 16).mid(1).toUpper() + "> <";
                for (QChar ch : entries[j].second) cmap += QByteArray::number(ch.unicode() | 0x10000, 16).mid(1).toUpper();
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        HPDF_Stream_Write(to_unicode_->stream, reinterpret_cast<const HPDF_BYTE*>(cmap.constData()), HPDF_UINT(cmap.size()));

        const QByteArray file = subset(gids);
        HPDF_Stream_Write(file_->stream, reinterpret_cast<const HPDF_BYTE*>(file.constData()), HPDF_UINT(file.size()));
        HPDF_Dict_AddNumber(file_, "Length1", HPDF_INT32(file.size()));
    }

private:
    ShapedFont(HPDF_Doc doc, const QByteArray& data) : doc_(doc), data_(data) {
        blob_ = hb_blob_create(data_.constData(), unsigned(data_.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        face_ = hb_face_create(blob_, 0);
        upem_ = int(hb_face_get_upem(face_));
        font_ = hb_font_create(face_);
        hb_font_set_scale(font_, upem_, upem_);
        char name[128] = {0};
        unsigned len = sizeof name;
        hb_ot_name_get_utf8(face_, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &len, name);
        ps_name_ = QByteArray(name).isEmpty() ? QByteArray("FreeSerif") : QByteArray(name);
    }

    static QByteArray num(double v) {
        QByteArray b = QByteArray::number(v, 'f', 3);
        while (b.endsWith('0')) b.chop(1);
        if (b.endsWith('.')) b.chop(1);
        return b == "-0" ? QByteArray("0") : b;
    }
    HPDF_MMgr mmgr() const { return doc_->mmgr; }
    int pdf_width(unsigned gid) const {
        return int(std::lround(hb_font_get_glyph_h_advance(font_, gid) * 1000.0 / upem_));
    }

    // Which text a glyph stands for, for copying: a cluster of one glyph stands for all of its
    // characters (a conjunct for its consonants and virama); in a cluster of several glyphs each
    // character's own glyph stands for it and any other glyph for what is left. A glyph keeps the
    // first text it got.
    void map_cluster(const std::vector<unsigned>& glyphs, const std::vector<uint>& chars, bool& plain) {
        auto text_of = [](const std::vector<uint>& cps) { return QString::fromUcs4(cps.data(), int(cps.size())); };
        auto nominal = [this](uint cp) {
            hb_codepoint_t g = 0;
            return hb_font_get_nominal_glyph(font_, cp, &g) ? unsigned(g) : ~0u;
        };
        if (glyphs.size() == 1) {
            if (chars.size() != 1 || nominal(chars[0]) != glyphs[0]) plain = false;
            unicode_.emplace(glyphs[0], text_of(chars));
            return;
        }
        plain = false;
        std::vector<uint> left = chars;
        std::vector<unsigned> others;
        for (unsigned g : glyphs) {
            auto c = std::find_if(left.begin(), left.end(), [&](uint cp) { return nominal(cp) == g; });
            if (c == left.end()) {
                others.push_back(g);
                continue;
            }
            unicode_.emplace(g, text_of({*c}));
            left.erase(c);
        }
        if (!others.empty() && !left.empty()) unicode_.emplace(others.front(), text_of(left));
    }

    void ensure_objects() {
        if (type0_) return;
        HPDF_Xref xref = doc_->xref;
        type0_ = HPDF_Dict_New(mmgr());
        HPDF_Xref_Add(xref, type0_);
        HPDF_Dict_AddName(type0_, "Type", "Font");
        HPDF_Dict_AddName(type0_, "Subtype", "Type0");
        HPDF_Dict_AddName(type0_, "Encoding", "Identity-H");

        cid_ = HPDF_Dict_New(mmgr());
        HPDF_Xref_Add(xref, cid_);
        HPDF_Dict_AddName(cid_, "Type", "Font");
        HPDF_Dict_AddName(cid_, "Subtype", "CIDFontType2");
        HPDF_Dict info = HPDF_Dict_New(mmgr());
        HPDF_Dict_Add(info, "Registry", HPDF_String_New(mmgr(), "Adobe", nullptr));
        HPDF_Dict_Add(info, "Ordering", HPDF_String_New(mmgr(), "Identity", nullptr));
        HPDF_Dict_AddNumber(info, "Supplement", 0);
        HPDF_Dict_Add(cid_, "CIDSystemInfo", info);
        HPDF_Dict_AddName(cid_, "CIDToGIDMap", "Identity");
        HPDF_Dict_AddNumber(cid_, "DW", 1000);
        HPDF_Array desc = HPDF_Array_New(mmgr());
        HPDF_Array_Add(desc, cid_);
        HPDF_Dict_Add(type0_, "DescendantFonts", desc);

        descriptor_ = HPDF_Dict_New(mmgr());
        HPDF_Xref_Add(xref, descriptor_);
        HPDF_Dict_AddName(descriptor_, "Type", "FontDescriptor");
        HPDF_Dict_AddNumber(descriptor_, "Flags", 4);
        const double k = 1000.0 / upem_;
        hb_blob_t* head = hb_face_reference_table(face_, HB_TAG('h', 'e', 'a', 'd'));
        unsigned hl = 0;
        const auto* hd = reinterpret_cast<const unsigned char*>(hb_blob_get_data(head, &hl));
        HPDF_Array bbox = HPDF_Array_New(mmgr());
        for (int i = 0; i < 4; ++i) {
            const int16_t v = hl >= 44 ? int16_t((hd[36 + 2 * i] << 8) | hd[37 + 2 * i]) : int16_t(i < 2 ? 0 : upem_);
            HPDF_Array_AddNumber(bbox, HPDF_INT32(std::lround(v * k)));
        }
        hb_blob_destroy(head);
        HPDF_Dict_Add(descriptor_, "FontBBox", bbox);
        HPDF_Dict_AddNumber(descriptor_, "ItalicAngle", 0);
        hb_font_extents_t ext{};
        hb_font_get_h_extents(font_, &ext);
        HPDF_Dict_AddNumber(descriptor_, "Ascent", HPDF_INT32(std::lround(ext.ascender * k)));
        HPDF_Dict_AddNumber(descriptor_, "Descent", HPDF_INT32(std::lround(ext.descender * k)));
        hb_position_t cap = 0;
        if (!hb_ot_metrics_get_position(font_, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap)) cap = ext.ascender;
        HPDF_Dict_AddNumber(descriptor_, "CapHeight", HPDF_INT32(std::lround(cap * k)));
        HPDF_Dict_AddNumber(descriptor_, "StemV", 80);
        file_ = HPDF_DictStream_New(mmgr(), xref);
        file_->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
        HPDF_Dict_Add(descriptor_, "FontFile2", file_);
        HPDF_Dict_Add(cid_, "FontDescriptor", descriptor_);

        to_unicode_ = HPDF_DictStream_New(mmgr(), xref);
        to_unicode_->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
        HPDF_Dict_Add(type0_, "ToUnicode", to_unicode_);
    }

    // The font cut down to the glyphs drawn, glyph ids kept; the whole file when that fails.
    QByteArray subset(const std::set<unsigned>& gids) const {
        hb_subset_input_t* in = hb_subset_input_create_or_fail();
        if (!in) return data_;
        hb_set_t* keep = hb_subset_input_glyph_set(in);
        for (unsigned g : gids) hb_set_add(keep, g);
        hb_set_t* drop = hb_subset_input_set(in, HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                           HB_TAG('k', 'e', 'r', 'n'), HB_TAG('F', 'F', 'T', 'M')})
            hb_set_add(drop, t);
        hb_subset_input_set_flags(in, HB_SUBSET_FLAGS_RETAIN_GIDS);
        hb_face_t* sub = hb_subset_or_fail(face_, in);
        hb_subset_input_destroy(in);
        if (!sub) return data_;
        hb_blob_t* blob = hb_face_reference_blob(sub);
        unsigned len = 0;
        const char* d = hb_blob_get_data(blob, &len);
        QByteArray out = len ? QByteArray(d, int(len)) : data_;
        hb_blob_destroy(blob);
        hb_face_destroy(sub);
        return out;
    }

    HPDF_Doc doc_;
    QByteArray data_;
    hb_blob_t* blob_ = nullptr;
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    int upem_ = 0;
    QByteArray ps_name_;
    std::map<QString, Run> runs_;
    std::map<unsigned, QString> unicode_;
    std::set<unsigned> used_;
    HPDF_Dict type0_ = nullptr, cid_ = nullptr, descriptor_ = nullptr, file_ = nullptr, to_unicode_ = nullptr;
};

// A piece of text in one font: a base-14 font with its bytes, or the shaped fallback.
struct Piece {
    HPDF_Font font = nullptr;
    std::string bytes;
    ShapedFont* shaped = nullptr;
    QString text;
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
    ShapedFont* fallback(bool bold) {
        std::unique_ptr<ShapedFont>& f = bold ? fb_bold_ : fb_;
        bool& tried = bold ? tried_bold_ : tried_;
        if (!f && !tried) {
            tried = true;
            QString file = QStringLiteral(TREVIX_FALLBACK_FONT);
            if (bold) {
                const QString b = QString(file).replace(QLatin1String("FreeSerif.ttf"), QLatin1String("FreeSerifBold.ttf"));
                if (QFileInfo::exists(b)) file = b;
            }
            f = ShapedFont::open(doc_, file);
        }
        return f.get();
    }
    // The fallback for `text`: the bold one when it has every character, else the regular one.
    ShapedFont* fallback_for(const QString& text, bool bold) {
        ShapedFont* f = fallback(bold);
        if (bold && f && !f->covers(text)) {
            ShapedFont* regular = fallback(false);
            if (regular && regular->covers(text)) return regular;
        }
        return f;
    }

    // `text` split into runs of one font each.
    std::vector<Piece> pieces(const QString& text, bool bold) {
        std::vector<Piece> out;
        QString pending;  // characters for the fallback
        auto flush = [&] {
            if (pending.isEmpty()) return;
            if (ShapedFont* f = fallback_for(pending, bold)) {
                out.push_back({nullptr, std::string(), f, pending});
            } else {
                HPDF_Font font = base(bold);
                if (out.empty() || out.back().font != font) out.push_back({font, std::string(), nullptr, QString()});
                out.back().bytes += std::string(size_t(zuvo::len_chars(pending)), '?');
            }
            pending.clear();
        };
        for (uint cp : text.toUcs4()) {
            const unsigned char b = cp1252(cp);
            if (!b) {
                pending += QString::fromUcs4(&cp, 1);
                continue;
            }
            flush();
            HPDF_Font font = base(bold);
            if (out.empty() || out.back().font != font) out.push_back({font, std::string(), nullptr, QString()});
            out.back().bytes += char(b);
        }
        flush();
        return out;
    }

    double width(const QString& text, bool bold, double size) {
        double w = 0;
        for (const Piece& p : pieces(text, bold)) {
            if (p.shaped) {
                w += p.shaped->width(p.text, size);
                continue;
            }
            const HPDF_TextWidth tw =
                HPDF_Font_TextWidth(p.font, reinterpret_cast<const HPDF_BYTE*>(p.bytes.data()), HPDF_UINT(p.bytes.size()));
            w += double(tw.width) * size / 1000.0;
        }
        return w;
    }

    void finish() {
        if (fb_) fb_->finish();
        if (fb_bold_) fb_bold_->finish();
    }

private:
    HPDF_Doc doc_;
    HPDF_Font roman_ = nullptr, bold_ = nullptr;
    std::unique_ptr<ShapedFont> fb_, fb_bold_;
    bool tried_ = false, tried_bold_ = false;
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
        if (p.shaped) {
            p.shaped->draw(page, p.text, size);
            continue;
        }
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
        fonts_.finish();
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
