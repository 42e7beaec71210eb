#include "lumbrel/media_page.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "lumbrel/bus.h"
#include "lumbrel/kit.h"
#include "pellhand/pellhand.h"
#include "skelda/style.h"
#include "skelda/theme.h"

namespace lumbrel {

namespace {
const QString kCamOn = QStringLiteral("● Camera LIVE — ZUVO dekh rahi hai");
const QString kCamOff = QStringLiteral("Camera band hai");
const QString kScreenOn = QStringLiteral("● Screen LIVE — ZUVO aapki screen dekh rahi hai");
const QString kScreenOff = QStringLiteral("Band hai — ON karne par ZUVO aapki screen dekh sakti hai");
}  // namespace

const std::vector<std::pair<QString, QString>> MediaPage::MEDIA_KEYS = {
    {QStringLiteral("prev"), QStringLiteral("prevtrack")},
    {QStringLiteral("play"), QStringLiteral("playpause")},
    {QStringLiteral("next"), QStringLiteral("nexttrack")},
    {QStringLiteral("volume"), QStringLiteral("volumemute")},
};

MediaPage::MediaPage(Bus* bus_)
    : skelda::PageBase(QStringLiteral("Media"), QStringLiteral("Camera vision, screen share, media keys aur screenshots"),
                       QStringLiteral("image")),
      bus(bus_) {
    // Camera vision
    {
        auto [card, lay] = skelda::make_card(QStringLiteral("Camera Vision"), QStringLiteral("camera"));
        auto* row = new QHBoxLayout;
        cam_btn = skelda::pill(QStringLiteral("Camera ON/OFF"), QStringLiteral("camera"), QStringLiteral("primary"));
        connect(cam_btn, &QPushButton::clicked, bus, &Bus::camera_toggle);
        cam_lbl = _label(kCamOff, QString(), 13);
        row->addWidget(cam_btn);
        row->addWidget(cam_lbl, 1);
        lay->addLayout(row);
        cam_holder = new QWidget;
        cam_holder->setMinimumHeight(300);
        cam_holder->setStyleSheet(QStringLiteral("background:transparent;"));
        auto* holder_lay = new QVBoxLayout(cam_holder);
        holder_lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(cam_holder);
        body->addWidget(card);
    }
    // Screen share
    {
        auto [card, lay] = skelda::make_card(QStringLiteral("Screen share"), QStringLiteral("monitor"));
        auto* row = new QHBoxLayout;
        ss_btn = skelda::pill(QStringLiteral("Screen share ON/OFF"), QStringLiteral("monitor"), QStringLiteral("primary"));
        connect(ss_btn, &QPushButton::clicked, bus, &Bus::screenshare_toggle);
        ss_lbl = _label(kScreenOff, QString(), 13);
        row->addWidget(ss_btn);
        row->addWidget(ss_lbl, 1);
        lay->addLayout(row);
        body->addWidget(card);
    }
    // Media keys
    {
        auto [card, lay] = skelda::make_card(QStringLiteral("Media keys"), QStringLiteral("play"));
        auto* row = new QHBoxLayout;
        for (const auto& [icon, key] : MEDIA_KEYS) {
            QPushButton* b = skelda::pill(QString(), icon, QStringLiteral("ghost"), 40);
            b->setFixedWidth(60);
            b->setAccessibleName(key);
            const QString name = key;
            connect(b, &QPushButton::clicked, this,
                    [this, name] { guarded(bus, "media key", [&] { pellhand::media_key(name); }); });
            row->addWidget(b);
            key_btns.push_back(b);
        }
        row->addStretch();
        lay->addLayout(row);
        body->addWidget(card);
    }
    // Screenshots
    {
        auto [card, lay] = skelda::make_card(QStringLiteral("Screenshots"), QStringLiteral("image"));
        auto* row = new QHBoxLayout;
        shot_btn = skelda::pill(QStringLiteral("Screenshot lo"), QStringLiteral("screenshot"), QStringLiteral("primary"));
        connect(shot_btn, &QPushButton::clicked, this, [this] { guarded(bus, "screenshot", [this] { _shot(); }); });
        folder_btn = skelda::pill(QStringLiteral("Folder kholo"), QStringLiteral("folder"));
        connect(folder_btn, &QPushButton::clicked, this,
                [this] { guarded(bus, "screenshots folder", [this] { _open_folder(); }); });
        row->addWidget(shot_btn);
        row->addWidget(folder_btn);
        row->addStretch();
        lay->addLayout(row);
        grid = new QGridLayout;
        grid->setSpacing(8);
        lay->addLayout(grid);
        lay->setAlignment(grid, Qt::AlignLeft | Qt::AlignTop);  // thumbnails from the left edge
        body->addWidget(card);
    }
    body->addStretch(1);

    connect(bus, &Bus::state_changed, this, [this] { guarded(bus, "media status", [this] { refresh(); }); });
}

void MediaPage::on_show() {
    guarded(bus, "media page", [this] {
        refresh();
        reload();
    });
}

void MediaPage::refresh() {
    const zuvo::Json& st = bus->state();
    cam_lbl->setText(st_truth(st, "cam_on", false) ? kCamOn : kCamOff);
    ss_lbl->setText(st_truth(st, "screen_on", false) ? kScreenOn : kScreenOff);
}

QString MediaPage::last_component(const QString& text) {
    const int cut = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? text : text.mid(cut + 1);
}

void MediaPage::_shot() {
    const pellhand::ActionResult r = pellhand::screenshot();
    emit bus->toast((r.ok ? QStringLiteral("✓ Saved: ") : QStringLiteral("✗ ")) + last_component(r.message));
    reload();
}

void MediaPage::_open_folder() {
    const QString dir = pellhand::SHOT_DIR();
    QDir().mkpath(dir);
    pellhand::open_path(dir);
}

QPixmap MediaPage::thumbnail(const QPixmap& image) {
    return image.scaled(THUMB_W, THUMB_H, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
        .copy(0, 0, THUMB_W, THUMB_H);
}

void MediaPage::reload() {
    while (grid->count() > 0) {
        QLayoutItem* item = grid->takeAt(0);
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const std::vector<QString> paths = pellhand::list_screenshots(SHOTS);
    const QString css = QStringLiteral(
                            "QPushButton{border:1px solid rgba(255,255,255,0.12);border-radius:8px;"
                            "background:rgba(255,255,255,0.03);}QPushButton:hover{border:1px solid ") +
                        skelda::T.red + QStringLiteral(";}");
    for (size_t i = 0; i < paths.size(); ++i) {
        const QString path = paths[i];
        const QPixmap image(path);
        if (image.isNull()) continue;  // its cell stays empty
        auto* b = new QPushButton;
        b->setIcon(QIcon(thumbnail(image)));
        b->setIconSize(QSize(THUMB_W, THUMB_H));
        b->setFixedSize(198, 118);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(last_component(path));
        b->setStyleSheet(css);
        connect(b, &QPushButton::clicked, this,
                [this, path] { guarded(bus, "screenshot thumbnail", [&] { pellhand::open_path(path); }); });
        grid->addWidget(b, int(i) / 3, int(i) % 3);
    }
}

}  // namespace lumbrel
#include "lumbrel/moc_media_page.cpp"
