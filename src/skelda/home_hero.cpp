#include "skelda/home_hero.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGraphicsEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "zuvo/kept_file.h"
#include "skelda/icons.h"
#include "skelda/mode_bar.h"
#include "skelda/orb.h"
#include "skelda/paint_cache.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "skelda/shown_timer.h"
#include "zuvo/files.h"

namespace skelda {

const std::vector<std::pair<QString, int>> HeroPanel::CHIPS = {
    {QStringLiteral("Chat with me"), 0},      {QStringLiteral("Control your PC"), 40},
    {QStringLiteral("Automate tasks"), 74},   {QStringLiteral("Search the web"), 112},
    {QStringLiteral("Work with files"), 122}, {QStringLiteral("And much more\u2026"), 98},
};

namespace {

// A chip's look, rounded by `radius`.
QString chip_sheet(int radius) {
    return css3d(QStringLiteral("QPushButton"), QStringLiteral("ghost"), radius, F(500, 15), QStringLiteral("#F4F3F6"),
                 QStringLiteral("padding:0 24px;background-color:rgba(10,8,12,0.55);"));
}

}  // namespace

HeroPanel::HeroPanel(QWidget* parent) : QWidget(parent) {
    setMinimumSize(520, 420);
    _girl = girl_file();

    _text = new QWidget(this);
    _text->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* col = new QVBoxLayout(_text);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Each row is in the column before its widgets are made in the column's widget: each is
    // styled once, where it is shown.
    _hello = new QLabel(QStringLiteral("Hello, I\u2019m"), _text);
    _hello->setStyleSheet(QStringLiteral("color:#fff;") + F(500, 26));
    col->addWidget(_hello);
    _title = new QLabel(_text);
    _title->setTextFormat(Qt::RichText);
    col->addWidget(_title);

    auto* sub_row = new QHBoxLayout;
    col->addLayout(sub_row);
    sub_row->setSpacing(8);
    _sub = new QLabel(QStringLiteral("Your Smart PC Assistant"), _text);
    _sub->setStyleSheet(QStringLiteral("color:") + T.red + QStringLiteral(";") + F(400, 18));
    sub_row->addWidget(_sub);
    auto* pulse = new QLabel(_text);
    pulse->setPixmap(svg_pixmap(QStringLiteral("activity"), T.red, 28, 1.6));
    sub_row->addWidget(pulse);
    sub_row->addStretch();

    auto gap = [&](int px) {
        auto* s = new QSpacerItem(0, px, QSizePolicy::Minimum, QSizePolicy::Fixed);
        col->addItem(s);
        _gaps.push_back(s);
    };
    gap(16);

    const QString chip_css = chip_sheet(21);
    for (const auto& [text, inset] : CHIPS) {
        auto* row = new QHBoxLayout;
        col->addLayout(row);
        row->setContentsMargins(inset, 0, 0, 0);
        auto* b = new QPushButton(text, _text);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(42);
        b->setStyleSheet(chip_css);
        const QString chip = text;
        connect(b, &QPushButton::clicked, this, [this, chip](bool) { emit sig_chip(chip); });
        row->addWidget(b);
        row->addStretch();
        gap(13);
        _chips.push_back(b);
    }
    col->addStretch(1);

    modes = new ModeBar(2, 40, false, 13, 14, 14, _text);
    connect(modes, &ModeBar::sig_mode, this, &HeroPanel::sig_mode);
    col->addWidget(modes);
    gap(6);

    // The backdrop covers the whole panel; the orb above it paints its own share of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    orb = new Orb(190);
    orb->setParent(this);
    orb->set_opaque_over_parent(true);
    connect(orb, &Orb::clicked, this, &HeroPanel::sig_orb);
    // The text and the orb are laid out for the panel's size by its first resize event, which a
    // widget gets before it is first shown or drawn: not here as well, for a size it never has.

    auto* timer = new QTimer(this);
    timer->setInterval(90);
    connect(timer, &QTimer::timeout, this, &HeroPanel::_tick);
    anim_ = new ShownTimer(timer, this);
    anim_->on_change([this](bool on) { emit animating_changed(on); });
}

// The teardown's hide events stop the timer after this class is gone: nobody is told then.
HeroPanel::~HeroPanel() { anim_->on_change(nullptr); }

bool HeroPanel::animating() const { return anim_->running(); }

void HeroPanel::set_orb_scale(double f) {
    // A NaN scale is treated as the default size.
    orb_scale = std::isnan(f) ? 1.0 : std::clamp(f, 0.5, 1.5);
    _relayout_text();
}

void HeroPanel::set_state(const QString& s) {
    state = s;
    orb->set_state(s);
}

void HeroPanel::set_energy(double e) {
    const double v = e / 120.0;
    _energy = v < 1.0 ? v : 1.0;  // NaN fails the test and counts as full
    orb->set_energy(e);
}

void HeroPanel::set_mode(const QString& m) { modes->set_mode(m); }

void HeroPanel::_tick() {
    _t += 0.05;
    // The glow's alpha is all that moves; a tick that leaves it as last painted changes no pixel.
    // Before the first paint there is nothing to change: that paint draws the glow as it is.
    if (_painted_once && isVisible() && glow_alpha(state, _energy, _t) != _painted_alpha) {
        _glow_update();
    } else {
        emit beat();
    }
}

void HeroPanel::_glow_update() {
    QWidget* top = window();
    // Whatever waits to be painted goes first, as it would have: a child that changed paints
    // itself there, which makes its kept picture stale.
    QCoreApplication::sendPostedEvents(top, QEvent::UpdateRequest);
    // And what the making of the picture may have set off.
    if (!layer_ok_ && _layer_ready()) QCoreApplication::sendPostedEvents(top, QEvent::UpdateRequest);
    orb->beneath_changes();
    emit beat();
    if (!layer_ok_) {
        update();
        return;
    }
    // Painted now, so nothing else can join this pass. Should the window put it off, the pass
    // comes later as an ordinary one.
    glow_pass_ = true;
    repaint();
    glow_pass_ = false;
    layer_drawn_ = false;
}

namespace {

// No background or border of its own beyond a transparent one.
bool sheet_draws_nothing(const QWidget* w) {
    QString css = w->styleSheet();
    css.remove(QLatin1Char(' '));
    css.remove(QStringLiteral("background:transparent;"));
    return !css.contains(QLatin1String("background")) && !css.contains(QLatin1String("border"));
}

// A label that draws only its text or picture: its pixels are blends of ink over what lies
// beneath, which a transparent picture keeps.
bool paints_only_ink(const QWidget* w) {
    const auto* l = qobject_cast<const QLabel*>(w);
    return l && l->frameShape() == QFrame::NoFrame && !l->autoFillBackground() && sheet_draws_nothing(l);
}

// A plain container: it paints nothing.
bool paints_nothing(const QWidget* w) {
    return w->metaObject() == &QWidget::staticMetaObject && !w->autoFillBackground() && sheet_draws_nothing(w);
}

}  // namespace

bool HeroPanel::_layer_ready() {
    const qreal dpr = devicePixelRatioF();
    if (layer_ok_ && layer_.devicePixelRatio() == dpr) return true;
    _drop_layer();
    if (!paint_cache::keeps(paint_cache::Kept::Layers) || !text_keeps_in_layers()) return false;
    // The widgets below the orb in painting order. Labels that draw only their ink are kept;
    // the rest (buttons with their translucent, many-layered looks) paint themselves as usual,
    // over the kept picture, so none of them may lie below a kept label where it covers it.
    // Hidden ones are watched too, so that showing one makes the picture stale.
    std::vector<QWidget*> order, watched;
    std::function<void(QWidget*, bool)> walk = [&](QWidget* w, bool shown) {
        for (QObject* o : w->children()) {
            auto* c = qobject_cast<QWidget*>(o);
            if (!c || c->isWindow() || c == orb) continue;
            watched.push_back(c);
            if (shown && !c->isHidden()) order.push_back(c);
            walk(c, shown && !c->isHidden());
        }
    };
    bool past_orb = false;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden()) continue;
        if (w == orb) {
            past_orb = true;
        } else if (past_orb) {
            return false;  // above the orb: the picture lies beneath it
        }
    }
    walk(this, true);
    std::vector<QWidget*> kept;
    std::vector<QObject*> buttons;
    std::vector<QRect> live_rects;
    QRect box;
    for (QWidget* w : order) {
        // An effect paints its widget through its own picture; a native child has its own
        // surface. Text painted at a device x of 0 is placed a little apart from the same text
        // elsewhere, so the picture starts a pixel left of what it keeps, and a label at the
        // window's left edge is not kept.
        if (w->graphicsEffect() || w->internalWinId()) return false;
        const QRect r(w->mapTo(this, QPoint()), w->size());
        if (paints_only_ink(w) && w->mapTo(window(), QPoint()).x() > 0) {
            for (const QRect& l : live_rects)
                if (l.intersects(r)) return false;
            kept.push_back(w);
            box |= r;
        } else if (!paints_nothing(w)) {
            live_rects.push_back(r);
            if (qobject_cast<QAbstractButton*>(w)) buttons.push_back(w);
        }
    }
    if (kept.empty()) return false;
    for (QWidget* w : watched) {
        w->installEventFilter(this);
        layered_.emplace_back(w);
    }
    kept_.assign(kept.begin(), kept.end());
    lit_buttons_ = std::move(buttons);
    layer_box_ = box.adjusted(-1, 0, 0, 0) & rect();
    if (layer_box_.left() == box.left()) {
        _drop_layer();
        return false;
    }
    layer_ = QImage((QSizeF(layer_box_.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer_.setDevicePixelRatio(dpr);
    layer_.fill(Qt::transparent);
    layer_ok_ = true;
    rendering_ = true;
    for (QWidget* w : kept) w->render(&layer_, w->mapTo(this, QPoint()) - layer_box_.topLeft(), QRegion(), {});
    rendering_ = false;
    return layer_ok_;
}

void HeroPanel::_drop_layer() {
    for (const QPointer<QWidget>& w : layered_)
        if (w) w->removeEventFilter(this);
    layered_.clear();
    kept_.clear();
    lit_buttons_.clear();
    lit_.clear();
    layer_ = QImage();
    layer_ok_ = false;
}

bool HeroPanel::eventFilter(QObject* o, QEvent* e) {
    switch (e->type()) {
    case QEvent::Paint:
        if (rendering_) break;
        if (std::find(kept_.begin(), kept_.end(), o) != kept_.end()) {
            if (glow_pass_ && layer_drawn_) return true;  // laid down from the picture just now
            layer_ok_ = false;  // painting itself, it may look different
        } else if (std::find(lit_buttons_.begin(), lit_buttons_.end(), o) != lit_buttons_.end()) {
            if (layer_ok_ && glow_pass_ && layer_drawn_)
                return _paint_lit(static_cast<QWidget*>(o), static_cast<QPaintEvent*>(e));
            lit_.clear();  // it may look different from now on
        }
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::ZOrderChange:
    case QEvent::ParentChange:
        layer_ok_ = false;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}

bool HeroPanel::_paint_lit(QWidget* w, QPaintEvent* e) {
    constexpr int kLitAlphas = 24;  // the resting glow has 22 (some 270 kB each on the home page)
    QImage* img = nullptr;
    QRect at;
    {
        QPainter p(w);
        QPaintDevice* dev = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
        const QTransform& m = p.deviceTransform();
        if (dev && dev->devType() == QInternal::Image && m.type() <= QTransform::TxScale &&
            (QRegion(w->rect()) - e->region()).isEmpty()) {
            img = static_cast<QImage*>(dev);
            at = m.mapRect(QRectF(w->rect())).toAlignedRect();
            const QRegion clip = p.paintEngine()->systemClip();
            // Whole pixels, all of it in the buffer and in this paint.
            if (m.mapRect(QRectF(w->rect())) != QRectF(at) || !img->rect().contains(at) ||
                (!clip.isEmpty() && !(QRegion(at) - clip).isEmpty()) || img->depth() != 32)
                img = nullptr;
        }
    }
    if (!img) return false;  // partly out of sight or out of the buffer: it paints itself
    const auto by_alpha = lit_.find(_backdrop_alpha);
    if (by_alpha != lit_.end()) {
        const auto it = by_alpha->second.find(w);
        if (it != by_alpha->second.end() && it->second.size() == at.size() && it->second.format() == img->format()) {
            const size_t row = size_t(at.width()) * 4;
            for (int y = 0; y < at.height(); ++y)
                std::memcpy(img->scanLine(at.y() + y) + size_t(at.x()) * 4, it->second.constScanLine(y), row);
            ++lit_laid;
            return true;
        }
    }
    // Its own paint, then what it left in its place.
    static_cast<QObject*>(w)->event(e);
    if (by_alpha != lit_.end() || int(lit_.size()) < kLitAlphas) lit_[_backdrop_alpha][w] = img->copy(at);
    return true;
}

void HeroPanel::childEvent(QChildEvent* e) {
    if (e->added() || e->removed()) layer_ok_ = false;
    QWidget::childEvent(e);
}

void HeroPanel::_relayout_text() {
    // The column's styled fonts are measured below: polished here at the latest.
    _text->ensurePolished();
    const int w = std::max(width(), 520);
    const int h = std::max(height(), 420);
    const int fs = std::clamp(int(w * 0.072), 38, 60);
    _title->setFixedHeight(int(fs * 1.25));
    _title->setText(QStringLiteral("<span style=\"color:#fff;") + F(800, fs) + QStringLiteral("\">ZUVO </span>") +
                    QStringLiteral("<span style=\"color:") + T.red + QStringLiteral(";") + F(800, fs) +
                    QStringLiteral("\">AI</span>"));
    const int tw = int(w * 0.42);
    _fit_subtitle(tw, w);
    _text->setGeometry(tw, int(h * 0.04), std::min(w - tw - 12, 380), int(h * 0.93));
    _fit_column(int(h * 0.93));
    const int tx = tw + std::max(_sub->sizeHint().width() + 40, _title->sizeHint().width()) + 16;
    const int avail = std::max(std::min(250, w - tx - 10), 120);
    const int sz = std::clamp(int(avail * orb_scale), 90, 340);
    orb->setFixedSize(sz, sz);
    orb->move(std::min(tx, w - sz - 8), int(h * 0.03));
    orb->raise();
}

namespace {
constexpr int kOrbLeast = 120;  // the least room the orb is given beside the title
}  // namespace

void HeroPanel::_fit_subtitle(int tw, int w) {
    const QString text = _sub->text();
    const QFontMetrics fm = _sub->fontMetrics();
    const int one = fm.horizontalAdvance(text);
    const int tx = tw + std::max(one + 40, _title->sizeHint().width()) + 16;
    // Two lines where they are the narrowest, between the words.
    int two = one;
    for (int i = text.indexOf(QLatin1Char(' ')); i > 0; i = text.indexOf(QLatin1Char(' '), i + 1))
        two = std::min(two, std::max(fm.horizontalAdvance(text.left(i)), fm.horizontalAdvance(text.mid(i + 1))));
    if (w - tx - 10 >= kOrbLeast || two >= one) {
        _sub->setWordWrap(false);
        _sub->setMinimumWidth(0);
        _sub->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        _sub->setWordWrap(true);
        _sub->setFixedWidth(two + 2);
    }
}

void HeroPanel::_fit_column(int h) {
    struct Part {
        int full, least;
    };
    constexpr Part chip{42, 32}, chip_gap{13, 2}, sub_gap{16, 8}, mode{40, 32}, mode_gap{14, 6}, end_gap{6, 0};
    auto grid = static_cast<QGridLayout*>(modes->layout());
    auto apply = [&](double t) {
        auto at = [t](Part p) { return p.full - int(std::ceil((p.full - p.least) * t)); };
        for (QPushButton* b : _chips) b->setFixedHeight(at(chip));
        for (const ModeBar::Btn& b : modes->_btns) b.button->setFixedHeight(at(mode));
        grid->setVerticalSpacing(at(mode_gap));
        grid->invalidate();
        modes->updateGeometry();
        for (size_t i = 0; i < _gaps.size(); ++i) {
            const Part p = i == 0 ? sub_gap : i + 1 == _gaps.size() ? end_gap : chip_gap;
            _gaps[i]->changeSize(0, at(p), QSizePolicy::Minimum, QSizePolicy::Fixed);
        }
        // Measured afresh, the subtitle's row too.
        _text->layout()->invalidate();
        _text->layout()->activate();
    };
    apply(0);
    QLayout* col = _text->layout();
    const int need = col->hasHeightForWidth() ? col->minimumHeightForWidth(_text->width()) : col->minimumSize().height();
    if (need > h) {
        const int room = int(_chips.size()) * (chip.full - chip.least + chip_gap.full - chip_gap.least) +
                         (sub_gap.full - sub_gap.least) + (end_gap.full - end_gap.least) +
                         2 * (mode.full - mode.least) + (mode_gap.full - mode_gap.least);
        apply(std::min(1.0, double(need - h) / room));
    }
    // Still a pill when lower: no rounder than half its height.
    const QString sheet = chip_sheet(std::min(21, _chips.front()->minimumHeight() / 2));
    for (QPushButton* b : _chips)
        if (b->styleSheet() != sheet) b->setStyleSheet(sheet);
}

int HeroPanel::glow_alpha(const QString& s, double energy, double t) {
    const bool lively = s == QLatin1String("speaking") || s == QLatin1String("listening");
    const double p = 0.5 + 0.5 * std::sin(t * (lively ? 3.0 : 1.2));
    double base = 0.08;
    if (s == QLatin1String("speaking"))
        base = 0.3;
    else if (s == QLatin1String("listening"))
        base = 0.22;
    else if (s == QLatin1String("thinking"))
        base = 0.16;
    const double g = base + energy * 0.3;
    return std::clamp(int(255 * (0.18 + g * p)), 0, 255);
}

void HeroPanel::resizeEvent(QResizeEvent* e) {
    layer_ok_ = false;
    _relayout_text();
    QWidget::resizeEvent(e);
}

void HeroPanel::_paint_fill_glow(QPainter& p, int alpha) {
    const int w = width(), h = height();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), QColor(T.bg));

    QRadialGradient glow(QPointF(w * 0.25, h * 0.78), w * 0.75);
    glow.setColorAt(0, QColor(255, 30, 60, alpha));
    glow.setColorAt(1, QColor(255, 30, 60, 0));
    p.fillRect(rect(), glow);
}

void HeroPanel::_paint_over_glow(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    _paint_girl(p);
    _paint_fades(p, height());
}

void HeroPanel::_paint_girl(QPainter& p) {
    if (_girl.isEmpty()) return;
    const int h = height();
    if (!_girl_scaled || _girl_h != h) {
        const QPixmap pm = scaled_picture(_girl, h);
        if (pm.isNull()) _girl_scaled.reset();
        else _girl_scaled = pm;
        _girl_h = h;
    }
    if (_girl_scaled) p.drawPixmap(int(width() * 0.27 - _girl_scaled->width() * 0.596), 0, *_girl_scaled);
}

void HeroPanel::_paint_fades(QPainter& p, int h) {
    const int w = width();
    const QColor bg(T.bg);
    QLinearGradient left(0, 0, 40, 0);
    left.setColorAt(0, bg);
    left.setColorAt(1, QColor(7, 6, 10, 0));
    p.fillRect(QRectF(0, 0, 40, h), left);

    QLinearGradient right(w - 60, 0, w, 0);
    right.setColorAt(0, QColor(7, 6, 10, 0));
    right.setColorAt(1, bg);
    p.fillRect(QRectF(w - 60, 0, 60, h), right);
}

void HeroPanel::_lay_over_glow(QImage& img) {
    const int w = width(), h = height();
    const int lw = std::min(40, w), rw = std::min(60, w);
    if (fade_w_ != w || fade_left_.height() != h) {
        // Painted over nothing, each pixel holds the colour the gradient blends there. Each strip
        // is painted alone, shifted to where it lies, so no picture of the whole panel is made.
        auto strip = [&](int x, int sw) {
            QImage out(sw, h, QImage::Format_ARGB32_Premultiplied);
            out.fill(Qt::transparent);
            QPainter p(&out);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.translate(-x, 0);
            _paint_fades(p, h);
            return out;
        };
        fade_left_ = strip(0, lw);
        fade_right_ = strip(w - rw, rw);
        fade_w_ = w;
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    _paint_girl(p);
    p.drawImage(0, 0, fade_left_);
    p.drawImage(w - rw, 0, fade_right_);
}

void HeroPanel::paint_backdrop(QPainter& p, int alpha) {
    _paint_fill_glow(p, alpha);
    _paint_over_glow(p);
}

namespace {
constexpr int kGlowEntries = 1024;  // the painter's gradient table
}  // namespace

void HeroPanel::_keep_glow_table(const QImage& img, int alpha) {
    // Each entry's colour is the one most of its pixels got (a vote in one pass); the pixels
    // that got another are kept one by one.
    const int w = img.width(), h = img.height();
    std::vector<QRgb> pick(kGlowEntries, 0);
    std::vector<int> votes(kGlowEntries, 0);
    const quint16* pos = glow_pos_.data();
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int q = *pos++;
            if (votes[q] == 0) {
                pick[q] = line[x];
                votes[q] = 1;
            } else {
                votes[q] += pick[q] == line[x] ? 1 : -1;
            }
        }
    }
    GlowTable t;
    t.colour = std::move(pick);
    pos = glow_pos_.data();
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (line[x] != t.colour[*pos++]) t.odd.emplace_back(y * w + x, line[x]);
    }
    // Should the painter's rounding part from the distances here more than rarely, that alpha is
    // painted as before.
    t.usable = t.odd.size() <= size_t(w * h / 64);
    if (!t.usable) t = GlowTable();
    glow_tables_.emplace(alpha, std::move(t));
}

int HeroPanel::glow_tables() const {
    return int(std::count_if(glow_tables_.begin(), glow_tables_.end(), [](const auto& t) { return t.second.usable; }));
}

void HeroPanel::_make_glow_runs(const QImage& img) {
    // What a backdrop painted over a backdrop of another alpha must paint again: pixels within
    // the glow's reach (all but the last entry) that the avatar leaves visible, every pixel
    // the avatar blends with, and the side fades' columns. The rest stays as it was painted.
    glow_runs_.clear();
    const int w = img.width(), h = img.height();
    QImage girl;
    int gx = 0;
    if (_girl_scaled) {
        girl = _girl_scaled->toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        gx = int(width() * 0.27 - _girl_scaled->width() * 0.596);
    }
    const quint16* pos = glow_pos_.data();
    for (int y = 0; y < h; ++y) {
        const QRgb* g = y < girl.height() ? reinterpret_cast<const QRgb*>(girl.constScanLine(y)) : nullptr;
        int start = -1;
        for (int x = 0; x <= w; ++x) {
            bool again = false;
            if (x < w) {
                const int ga = g && x - gx >= 0 && x - gx < girl.width() ? qAlpha(g[x - gx]) : 0;
                again = x < 40 || x >= w - 60 || (ga > 0 && ga < 255) || (ga == 0 && pos[x] < kGlowEntries - 1);
            }
            if (again && start < 0) start = x;
            if (!again && start >= 0) {
                glow_runs_.push_back({y, start, x});
                start = -1;
            }
        }
        pos += w;
    }
}

bool HeroPanel::_glow_pos_ready(const QImage& img) {
    if (!glow_pos_.empty()) return true;
    // The entry of a device pixel's centre: its distance from the glow's centre over the
    // radius, rounded to the table.
    const qreal dpr = img.devicePixelRatio();
    const int w = img.width(), h = img.height();
    const double cx = width() * 0.25, cy = height() * 0.78, r = width() * 0.75;
    glow_pos_.assign(size_t(w) * size_t(h), 0);
    quint16* pos = glow_pos_.data();
    for (int y = 0; y < h; ++y) {
        const double dy = (y + 0.5) / dpr - cy;
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5) / dpr - cx;
            const double t = r > 0 ? std::sqrt(dx * dx + dy * dy) / r : 1.0;
            *pos++ = quint16(std::clamp(int(t * (kGlowEntries - 1) + 0.5), 0, kGlowEntries - 1));
        }
    }
    return true;
}

void HeroPanel::render_backdrop(QImage& img, int alpha, bool over_last, bool keep_table) {
    const qreal dpr = img.devicePixelRatio();
    const int w = img.width(), h = img.height();
    if (img.size() != glow_px_ || dpr != glow_dpr_) {
        glow_tables_.clear();
        glow_runs_.clear();
        glow_pos_.clear();  // made when a table is first made or used
        glow_px_ = img.size();
        glow_dpr_ = dpr;
    }
    if (!paint_cache::keeps(paint_cache::Kept::GlowTables)) glow_tables_.clear();
    const auto kept = glow_tables_.find(alpha);
    const bool rgb32 = img.format() == QImage::Format_RGB32;
    if (rgb32 && kept != glow_tables_.end() && kept->second.usable && _glow_pos_ready(img)) {
        const QRgb* colour = kept->second.colour.data();
        const quint16* pos = glow_pos_.data();
        // Over the backdrop of an alpha whose table says where it parted from its entries, only
        // what can differ is painted (at one pixel to a pixel, where the avatar lies as is).
        const auto last = glow_tables_.find(glow_last_);
        if (over_last && dpr == 1 && last != glow_tables_.end() && last->second.usable) {
            if (glow_runs_.empty()) _make_glow_runs(img);
            for (const auto& [i, c] : last->second.odd)
                reinterpret_cast<QRgb*>(img.scanLine(i / w))[i % w] = colour[pos[i]];
            for (const GlowRun& run : glow_runs_) {
                QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(run.y));
                const quint16* p = pos + size_t(run.y) * size_t(w);
                for (int x = run.x0; x < run.x1; ++x) line[x] = colour[p[x]];
            }
        } else {
            for (int y = 0; y < h; ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < w; ++x) line[x] = colour[*pos++];
            }
        }
        for (const auto& [i, c] : kept->second.odd) reinterpret_cast<QRgb*>(img.scanLine(i / w))[i % w] = c;
    } else {
        QPainter p(&img);
        _paint_fill_glow(p, alpha);
        p.end();
        const bool tables = paint_cache::keeps(paint_cache::Kept::GlowTables);
        if (rgb32 && keep_table && tables && kept == glow_tables_.end() && _glow_pos_ready(img))
            _keep_glow_table(img, alpha);
    }
    glow_last_ = alpha;
    if (rgb32 && dpr == 1) {
        _lay_over_glow(img);
        return;
    }
    QPainter p(&img);
    _paint_over_glow(p);
}

// ---- the first backdrop, kept across starts ----
// The backdrop a start paints first follows from the panel's size and ratio, the glow's alpha at
// rest, the fill colour and the avatar's file. It is kept in the user's cache folder, one file
// per size, and read back at the next start instead of being painted; just after that paint the
// painter's own is made and compared, and a kept one that differs is replaced on screen and in
// the file. A file that fails its check or was made for another key is ignored and written anew.

namespace {

constexpr char HERO_MAGIC[8] = {'Z', 'H', 'E', 'R', 'O', '0', '0', '1'};

struct BackdropKey {
    qint32 w = 0, h = 0;
    double dpr = 0;
    qint32 alpha = 0;
    quint32 bg = 0;
    qint64 girl_size = -1, girl_time = 0;
    quint64 girl_name = 0;
};

QString backdrop_name(QSize px, qreal dpr) {
    return QStringLiteral("hero/backdrop-%1x%2@%3.bin").arg(px.width()).arg(px.height()).arg(qRound(dpr * 100));
}

void put_key(QByteArray& out, const BackdropKey& k) {
    zuvo::kept::put(out, k.w), zuvo::kept::put(out, k.h), zuvo::kept::put(out, k.dpr), zuvo::kept::put(out, k.alpha), zuvo::kept::put(out, k.bg);
    zuvo::kept::put(out, k.girl_size), zuvo::kept::put(out, k.girl_time), zuvo::kept::put(out, k.girl_name);
}

}  // namespace

static BackdropKey backdrop_key(const QImage& img, int alpha, const QString& girl) {
    BackdropKey k;
    k.w = img.width();
    k.h = img.height();
    k.dpr = img.devicePixelRatio();
    k.alpha = alpha;
    k.bg = QColor(T.bg).rgba();
    if (!girl.isEmpty()) {
        const QFileInfo fi(girl);
        if (fi.exists()) {
            k.girl_size = fi.size();
            k.girl_time = fi.lastModified().toMSecsSinceEpoch();
        }
        const QByteArray name = QFile::encodeName(girl);
        k.girl_name = zuvo::kept::check_of(name.constData(), name.size());
    }
    return k;
}

namespace {

// The kept file whose private mapping a backdrop read back is: closed with the picture's last copy.
void close_kept_backdrop(void* file) { delete static_cast<QFile*>(file); }

}  // namespace

bool HeroPanel::backdrop_kept() {
    const QString folder = paint_cache::file(paint_cache::Kept::Backdrop, QStringLiteral("hero"));
    if (folder.isEmpty()) return false;
    // Asked in the start: compared by hand, as a name filter would compile a regular expression.
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (name.startsWith(QLatin1String("backdrop-")) && name.endsWith(QLatin1String(".bin"))) return true;
    return false;
}

bool HeroPanel::_read_kept_backdrop(int alpha) {
    if (_backdrop.format() != QImage::Format_RGB32 || _backdrop.isNull()) return false;
    const QString path =
        paint_cache::file(paint_cache::Kept::Backdrop, backdrop_name(_backdrop.size(), _backdrop.devicePixelRatio()));
    if (path.isEmpty()) return false;
    auto f = std::make_unique<QFile>(path);
    if (!f->open(QIODevice::ReadOnly)) return false;
    const qint64 row = qint64(_backdrop.width()) * 4;
    QByteArray want;
    want.append(HERO_MAGIC, sizeof HERO_MAGIC);
    put_key(want, backdrop_key(_backdrop, alpha, _girl));
    if (f->size() != want.size() + row * _backdrop.height() + 8) return false;
    // Mapped privately, the picture is the file's own pages until it is painted over: no copy and
    // no fresh pages in the first paint, and a later paint into it changes the process's copy of
    // a page, never the file. The file is only ever replaced whole (renamed over), never cut short.
    uchar* mapped = f->map(0, f->size(), QFileDevice::MapPrivateOption);
    if (!mapped) return false;
    const char* p = reinterpret_cast<const char*>(mapped);
    zuvo::kept::Reader in{p, 0};
    if (!zuvo::kept::open_checked(p, f->size(), HERO_MAGIC, &in) ||
        std::memcmp(p, want.constData(), size_t(want.size())) != 0)
        return false;
    uchar* rows = mapped + want.size();
    if (quintptr(rows) % 4 != 0) return false;  // 32-bit pixels (the head is 56 bytes)
    QImage kept(rows, _backdrop.width(), _backdrop.height(), int(row), QImage::Format_RGB32, &close_kept_backdrop,
                f.get());
    if (kept.isNull()) return false;
    f.release();
    kept.setDevicePixelRatio(_backdrop.devicePixelRatio());
    _backdrop = std::move(kept);
    return true;
}

void HeroPanel::_write_kept_backdrop() {
    QByteArray out;
    out.append(HERO_MAGIC, sizeof HERO_MAGIC);
    put_key(out, backdrop_key(_backdrop, _backdrop_alpha, _girl));
    const int row = _backdrop.width() * 4;
    out.reserve(out.size() + row * _backdrop.height() + 8);
    for (int y = 0; y < _backdrop.height(); ++y) out.append(reinterpret_cast<const char*>(_backdrop.constScanLine(y)), row);
    zuvo::kept::put<quint64>(out, zuvo::kept::check_of(out.constData(), out.size()));
    const QString name = backdrop_name(_backdrop.size(), _backdrop.devicePixelRatio());
    const QString path = paint_cache::file(paint_cache::Kept::Backdrop, name);
    if (path.isEmpty()) return;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !zuvo::write_file_atomic(path, out)) return;
    // One size is kept: the window's.
    QDir d(QFileInfo(path).absolutePath());
    for (const QString& old : d.entryList({QStringLiteral("backdrop-*.bin")}, QDir::Files))
        if (old != QFileInfo(name).fileName()) d.remove(old);
}

void HeroPanel::_after_first_backdrop(int alpha, bool from_file) {
    if (_backdrop_alpha != alpha) return;  // painted over since
    if (!from_file) {
        _write_kept_backdrop();
        return;
    }
    // The painter's own (its glow table made with it), against what was read.
    QImage painted(_backdrop.size(), QImage::Format_RGB32);
    painted.setDevicePixelRatio(_backdrop.devicePixelRatio());
    render_backdrop(painted, alpha);
    if (painted != _backdrop) {
        _backdrop = painted;
        update();
        _write_kept_backdrop();
    }
}

void HeroPanel::paintEvent(QPaintEvent* e) {
    _painted_once = true;
    // The backdrop is kept whole for the glow alpha it was painted with; the orb above repaints
    // its square 25 times a second, and that is then one copy.
    const int alpha = glow_alpha(state, _energy, _t);
    if (!paint_cache::keeps(paint_cache::Kept::Backdrop)) {
        // Plainly: the backdrop painted where the paint reaches, every child painting itself.
        _backdrop = QImage();
        _backdrop_alpha = _painted_alpha = alpha;
        QPainter p(this);
        paint_backdrop(p, alpha);
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QSize px = (QSizeF(size()) * dpr).toSize();
    if (_backdrop.size() != px || _backdrop.devicePixelRatio() != dpr) {
        _backdrop = QImage(px, QImage::Format_RGB32);
        _backdrop.setDevicePixelRatio(dpr);
        _backdrop_alpha = -1;
    }
    if (_backdrop_alpha != alpha) {
        // The first paint on screen at a size makes no glow table (it is made just after), and
        // takes the backdrop kept in the cache folder by an earlier start when there is one.
        const bool first = _backdrop_alpha < 0 && glow_tables_.empty();
        const bool shown = first && isVisible();
        const bool from_file = shown && _read_kept_backdrop(alpha);
        // Painted over whole in the same buffer: a new one each time costs fresh pages.
        if (!from_file) render_backdrop(_backdrop, alpha, _backdrop_alpha >= 0, !first);
        _backdrop_alpha = alpha;
        if (shown)  // once the frame is flushed
            QTimer::singleShot(0, this, [this, alpha, from_file] { _after_first_backdrop(alpha, from_file); });
    }
    _painted_alpha = alpha;
    QPainter p(this);
    const QRect r = e->rect();
    p.drawImage(r, _backdrop, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
    if (glow_pass_ && layer_ok_) {
        // The children as they painted themselves last; they are kept from painting again.
        const QRect l = r & layer_box_;
        if (!l.isEmpty())
            p.drawImage(l, layer_, QRectF(QPointF(l.topLeft() - layer_box_.topLeft()) * dpr, QSizeF(l.size()) * dpr));
        layer_drawn_ = true;
    }
}

}  // namespace skelda
#include "skelda/moc_home_hero.cpp"
