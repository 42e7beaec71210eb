#pragma once
// A small flowing-document writer over libharu: paragraphs in a tiny markup (<b>, &nbsp;,
// &#8226;, &amp;, &lt;, &gt;), spacers, horizontal rules and page breaks laid into one frame per
// A4 page, with a callback that decorates every page. Text uses the base-14 Times fonts and
// falls back to an embedded FreeSerif for characters they lack, shaped with HarfBuzz (Devanagari
// and the other scripts that reorder or join their letters) and mapped back to its text.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "trevix/assignment.h"

namespace trevix::pdf {

constexpr double CM = 72.0 / 2.54;
constexpr double PAGE_W = 21.0 * CM;
constexpr double PAGE_H = 29.7 * CM;

struct Flow {
    enum Kind { Para, Spacer, Rule, PageBreak } kind = Para;
    QString markup;       // Para
    ParaStyle style;      // Para
    double height = 0;    // Spacer, points
    double width = 1.0;   // Rule: share of the frame width
    double thickness = 1; // Rule
    QString color;        // Rule
    double space_after = 0;
};

inline Flow para(const QString& markup, const ParaStyle& style) {
    Flow f;
    f.markup = markup;
    f.style = style;
    return f;
}
inline Flow spacer(double cm) {
    Flow f;
    f.kind = Flow::Spacer;
    f.height = cm * CM;
    return f;
}
inline Flow rule(double width, double thickness, const QString& color, double space_after) {
    Flow f;
    f.kind = Flow::Rule;
    f.width = width;
    f.thickness = thickness;
    f.color = color;
    f.space_after = space_after;
    return f;
}
inline Flow page_break() {
    Flow f;
    f.kind = Flow::PageBreak;
    return f;
}

// What the page callback may draw with.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void set_font(const QString& font, double size) = 0;
    virtual void set_fill(const QString& hex) = 0;
    virtual void draw_string(double x, double y, const QString& text) = 0;
    virtual void draw_right_string(double x, double y, const QString& text) = 0;
    virtual void draw_centred_string(double x, double y, const QString& text) = 0;
    virtual void line(double x1, double y1, double x2, double y2) = 0;
    virtual void save_state() = 0;
    virtual void restore_state() = 0;
};

struct Margins {
    double left = 2.5 * CM, right = 2.5 * CM, top = 3 * CM, bottom = 2.8 * CM;
};

// Lays out `story` and returns the PDF's bytes; throws std::runtime_error on failure.
QByteArray build(const std::vector<Flow>& story, const Margins& margins,
                 const std::function<void(Canvas&, int page_number)>& on_page, const QString& title);

}  // namespace trevix::pdf
