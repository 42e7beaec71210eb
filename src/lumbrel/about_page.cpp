#include "lumbrel/about_page.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "lumbrel/kit.h"
#include "skelda/style.h"
#include "skelda/theme.h"

namespace lumbrel {

using skelda::F;
using skelda::T;

const QString APP_VERSION = QStringLiteral("8.0");
const QString ABOUT_INSTAGRAM = QStringLiteral("https://www.instagram.com/dimoxlabs/");
const QString ABOUT_YOUTUBE = QStringLiteral("https://www.youtube.com/@dimoxlabs");

namespace {

// The team as the page shows it.
struct Member {
    const char* name;
    const char* handle;
    const char* brand;
    const char* bio;
};
const Member DEVELOPER{"Aarav Mehra", "@dimoxlabs", "Dimoxlabs",
                       "Main ZUVO ka developer hoon — code, design aur AI, sab yahin se shuru hota hai. "
                       "Mera sapna hai ki har PC par ek aisi assistant ho jo sach mein kaam aaye."};
const Member COFOUNDER{"Riya Sen", "@riya.creates", "Riya Creates",
                       "Main ZUVO ki co-founder hoon aur product, testing aur community sambhalti hoon. "
                       "Aapke feedback se hi ZUVO har update ke saath behtar banti hai."};

const QString TOOLKIT = QStringLiteral("Qt 5 Widgets");

std::vector<Social> developer_socials() {
    return {{QStringLiteral("Instagram"), QStringLiteral("instagram"), ABOUT_INSTAGRAM},
            {QStringLiteral("YouTube"), QStringLiteral("youtube"), ABOUT_YOUTUBE}};
}

}  // namespace

void _open_url(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }

// ---- PortraitView ----------------------------------------------------------------------

PortraitView::PortraitView(const QString& photo_path, const QString& accent, int height)
    : QWidget(nullptr), _src(photo_path), _accent(accent) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QImage PortraitView::_build(int w, int h) const {
    QImage img(std::max(w, 0), std::max(h, 0), QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    if (img.isNull()) return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    const QPointF centre(w / 2.0, h / 2.0);
    QRadialGradient glow(centre, std::min(w, h) / 2.0, centre);
    QColor inner = _accent, outer = _accent;
    inner.setAlpha(120);
    outer.setAlpha(0);
    glow.setColorAt(0, inner);
    glow.setColorAt(1, outer);
    p.fillRect(QRect(0, 0, w, h), glow);

    if (!_src.isNull()) {
        const QPixmap scaled = _src.scaledToHeight(int(h * 0.97), Qt::SmoothTransformation);
        const int pw = scaled.width(), ph = scaled.height();
        QImage photo(pw, ph, QImage::Format_ARGB32_Premultiplied);
        photo.fill(0);
        {
            QPainter q(&photo);
            q.drawPixmap(0, 0, scaled);
            q.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QLinearGradient down(QPointF(0, 0), QPointF(0, ph));
            down.setColorAt(0.0, QColor(0, 0, 0, 255));
            down.setColorAt(0.78, QColor(0, 0, 0, 255));
            down.setColorAt(1.0, QColor(0, 0, 0, 0));
            q.fillRect(photo.rect(), down);
            QLinearGradient across(QPointF(0, 0), QPointF(pw, 0));
            across.setColorAt(0.0, QColor(0, 0, 0, 0));
            across.setColorAt(0.14, QColor(0, 0, 0, 255));
            across.setColorAt(0.86, QColor(0, 0, 0, 255));
            across.setColorAt(1.0, QColor(0, 0, 0, 0));
            q.fillRect(photo.rect(), across);
        }
        const int x = int(std::floor((w - pw) / 2.0));
        p.drawImage(x, h - ph, photo);
    }
    p.end();
    return img;
}

void PortraitView::paintEvent(QPaintEvent*) {
    const int w = width(), h = height();
    if (!_cache || _cache_w != w) {
        _cache = _build(w, h);
        _cache_w = w;
        ++_builds;
    }
    QPainter p(this);
    p.drawImage(0, 0, *_cache);
}

// ---- PersonCard ------------------------------------------------------------------------

PersonCard::PersonCard(const QString& role, const QString& name, const QString& handle, const QString& bio,
                       const QString& photo, const QString& accent, const std::vector<Social>& socials)
    : QFrame(nullptr) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto [card, lay] = skelda::make_card();
    outer->addWidget(card);
    lay->setSpacing(6);

    auto* badge = new QLabel(role);
    badge->setTextFormat(Qt::PlainText);
    badge->setStyleSheet(QStringLiteral("color:") + accent + QStringLiteral(";background:rgba(255,255,255,0.05);border:1px solid ") +
                         accent + QStringLiteral(";border-radius:11px;padding:3px 12px;") + F(600, 12));
    badge->setFixedHeight(24);
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    lay->addWidget(badge, 0, Qt::AlignHCenter);

    lay->addWidget(new PortraitView(photo, accent));

    auto* name_lbl = new QLabel(name);
    name_lbl->setTextFormat(Qt::PlainText);
    name_lbl->setAlignment(Qt::AlignHCenter);
    name_lbl->setStyleSheet(QStringLiteral("color:#fff;") + F(800, 26) + QStringLiteral("background:transparent;"));
    lay->addWidget(name_lbl);

    auto* handle_lbl = new QLabel(handle);
    handle_lbl->setTextFormat(Qt::PlainText);
    handle_lbl->setAlignment(Qt::AlignHCenter);
    handle_lbl->setStyleSheet(QStringLiteral("color:") + accent + QStringLiteral(";") + F(500, 14) +
                              QStringLiteral("background:transparent;"));
    lay->addWidget(handle_lbl);

    lay->addSpacing(4);
    QLabel* bio_lbl = _label(bio, QStringLiteral("#C9C6CF"), 13);
    bio_lbl->setAlignment(Qt::AlignHCenter);
    lay->addWidget(bio_lbl);
    lay->addStretch(1);

    if (!socials.empty()) {
        lay->addSpacing(6);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addStretch();
        for (const Social& s : socials) {
            QPushButton* b = skelda::pill(s.label, s.icon, QStringLiteral("ghost"), 38);
            b->setAccessibleName(s.label + QStringLiteral(" kholo"));
            const QString url = s.url;
            connect(b, &QPushButton::clicked, this, [url] { guarded(nullptr, "open address", [&url] { _open_url(url); }); });
            row->addWidget(b);
        }
        row->addStretch();
        lay->addLayout(row);
    }
}

// ---- AboutPage -------------------------------------------------------------------------

AboutPage::AboutPage(Bus* bus_)
    : skelda::PageBase(QStringLiteral("About"), QStringLiteral("ZUVO ko kisne banaya — developer, team aur social links"),
                       QStringLiteral("sparkle")),
      bus(bus_) {
    // Header card
    {
        auto [card, lay] = skelda::make_card();
        auto* row = new QHBoxLayout;
        row->setSpacing(18);
        auto* logo = new QLabel;
        const QPixmap pm(skelda::ASSETS + QStringLiteral("/zuvo_logo.png"));
        if (!pm.isNull()) logo->setPixmap(pm.scaledToHeight(76, Qt::SmoothTransformation));
        row->addWidget(logo);
        auto* col = new QVBoxLayout;
        col->setSpacing(2);
        auto* title = new QLabel(QStringLiteral("<span style=\"color:#FFFFFF\">ZUVO</span> <span style=\"color:") + T.red +
                                 QStringLiteral("\">DIMOX</span>"));
        title->setTextFormat(Qt::RichText);
        title->setStyleSheet(F(800, 30) + QStringLiteral("background:transparent;"));
        col->addWidget(title);
        col->addWidget(_label(QStringLiteral("Tumhara personal AI assistant — sunti hai, dekhti hai aur kaam khud kar deti hai."),
                              QStringLiteral("#EDEBF0"), 14));
        auto* version = new QLabel(QStringLiteral("Version ") + APP_VERSION);
        version->setTextFormat(Qt::PlainText);
        version->setStyleSheet(QStringLiteral("color:") + T.green + QStringLiteral(";") + F(600, 12) +
                               QStringLiteral("background:transparent;"));
        col->addWidget(version);
        row->addLayout(col, 1);
        lay->addLayout(row);
        body->addWidget(card);
    }
    // The team
    {
        _people = new QBoxLayout(QBoxLayout::LeftToRight);
        _people->setSpacing(14);
        const QString about = skelda::ASSETS + QStringLiteral("/about/");
        _people->addWidget(new PersonCard(QStringLiteral("CEO & Developer"), QString::fromUtf8(DEVELOPER.name),
                                          QString::fromUtf8(DEVELOPER.handle), QString::fromUtf8(DEVELOPER.bio),
                                          about + QStringLiteral("developer.png"), T.red, developer_socials()),
                           1);
        _people->addWidget(new PersonCard(QStringLiteral("Co-Founder"), QString::fromUtf8(COFOUNDER.name),
                                          QString::fromUtf8(COFOUNDER.handle), QString::fromUtf8(COFOUNDER.bio),
                                          about + QStringLiteral("cofounder.png"), QStringLiteral("#6EA8FF")),
                           1);
        body->addLayout(_people);
    }
    // Follow
    {
        auto [card, lay] = skelda::make_card(QStringLiteral("Follow ") + QString::fromUtf8(DEVELOPER.brand),
                                             QStringLiteral("globe"));
        lay->addWidget(_label(QStringLiteral("Naye updates, tutorials aur ZUVO ke behind-the-scenes yahan milte hain."),
                              QString(), 13));
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        for (const Social& s : developer_socials()) {
            QPushButton* b = skelda::pill(s.label, s.icon,
                                          s.icon == QLatin1String("instagram") ? QStringLiteral("primary")
                                                                                : QStringLiteral("ghost"),
                                          42);
            const QString url = s.url;
            connect(b, &QPushButton::clicked, this, [url] { guarded(nullptr, "open address", [&url] { _open_url(url); }); });
            row->addWidget(b);
        }
        row->addStretch();
        lay->addLayout(row);
        body->addWidget(card);
    }
    // App info
    {
        auto [card, lay] = skelda::make_card(QStringLiteral("App info"), QStringLiteral("shield"));
        auto* grid = new QGridLayout;
        grid->setSpacing(8);
        const std::pair<QString, QString> rows[] = {
            {QStringLiteral("Version"), APP_VERSION},
            {QStringLiteral("Developer"),
             QString::fromUtf8(DEVELOPER.name) + QStringLiteral(" (") + QString::fromUtf8(DEVELOPER.brand) + QStringLiteral(")")},
            {QStringLiteral("Co-founder"),
             QString::fromUtf8(COFOUNDER.name) + QStringLiteral(" (") + QString::fromUtf8(COFOUNDER.brand) + QStringLiteral(")")},
            {QStringLiteral("Built with"), TOOLKIT + QStringLiteral(" · Gemini Live · ZUVO Coder · Hexaloom")},
        };
        int r = 0;
        for (const auto& [key, value] : rows) {
            grid->addWidget(_label(key, QString(), 13), r, 0);
            grid->addWidget(_label(value, QStringLiteral("#EDEBF0"), 13), r, 1);
            ++r;
        }
        grid->setColumnStretch(1, 1);
        lay->addLayout(grid);
        body->addWidget(card);
    }
    body->addStretch(1);
}

void AboutPage::resizeEvent(QResizeEvent* e) {
    skelda::PageBase::resizeEvent(e);
    const QBoxLayout::Direction want = width() < 980 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (_people->direction() != want) _people->setDirection(want);
}

}  // namespace lumbrel
