#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "fennick/older_widgets.h"
#include "zuvo/text.h"

namespace fennick {

namespace {

const QString CAM_DOTS_DIM = QStringLiteral("color:#1C3344;font-size:13px;background:transparent;letter-spacing:3px;");
const QString CAM_DOTS_LIVE = QStringLiteral("color:#00BBFF;font-size:13px;background:transparent;letter-spacing:3px;");
const QString CAM_PREVIEW = QStringLiteral(
    "background:#020810;color:#1C3344;font-size:22px;border-top:1px solid rgba(0,60,120,0.15);");
const QString SCREEN_OFF = QStringLiteral("color:#334455;font-size:10px;background:transparent;");

QWidget* strip(const QString& sheet, QHBoxLayout** out) {
    auto* w = new QWidget;
    w->setFixedHeight(38);
    w->setStyleSheet(sheet);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(12, 0, 12, 0);
    l->setSpacing(8);
    *out = l;
    return w;
}

}  // namespace

void ToolRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
    QFrame::mousePressEvent(event);
}

LeftSidebar::LeftSidebar(bool has_hexaloom) : has_hexaloom_(has_hexaloom) {
    setFixedWidth(215);
    setStyleSheet(QStringLiteral("QFrame{background:#06101E;border-right:1px solid rgba(0,80,160,0.25);}"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto* header = new QWidget;
    header->setFixedHeight(50);
    header->setStyleSheet(QStringLiteral("background:#07111F;border-bottom:1px solid rgba(0,80,160,0.20);"));
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(14, 0, 14, 0);
    hl->setSpacing(10);
    auto* gear = new QLabel(QStringLiteral("⚙"));
    gear->setStyleSheet(QStringLiteral("color:#4477AA;font-size:20px;background:transparent;"));
    auto* title = new QLabel(QStringLiteral("All Tools"));
    title->setStyleSheet(QStringLiteral("color:#99BBCC;font-size:15px;font-weight:bold;background:transparent;"));
    hl->addWidget(gear);
    hl->addWidget(title);
    hl->addStretch();
    lay->addWidget(header);

    struct Tool {
        const char* key;
        QString icon, label;
        const char *dark, *light;
    };
    const Tool tools[] = {
        {"image_generator", QStringLiteral("🔷"), QStringLiteral("Image Generator"), "#2244BB", "#4466FF"},
        {"text_generator", QStringLiteral("🔵"), QStringLiteral("Text Generator"), "#1155AA", "#2277DD"},
        {"zuvo_coder", QStringLiteral("⬡"), QStringLiteral("ZUVO Coder"), "#004422", "#00AA55"},
        {"translator", QStringLiteral("🟠"), QStringLiteral("Translator"), "#AA4411", "#FF6622"},
        {"data_analysis", QStringLiteral("🔴"), QStringLiteral("Data Analysis"), "#AA1133", "#DD2244"},
        {"task_manager", QStringLiteral("🔧"), QStringLiteral("Task Manager"), "#442299", "#6633CC"},
        {"hexaloom", QStringLiteral("🌐"), QStringLiteral("Hexaloom AI"), "#004422", "#00AA55"},
        {"settings", QStringLiteral("⚙"), QStringLiteral("Settings"), "#553311", "#886622"},
    };
    for (const Tool& t : tools)
        lay->addWidget(_tool_row(QString::fromLatin1(t.key), t.icon, t.label, QString::fromLatin1(t.dark),
                                 QString::fromLatin1(t.light)));
    lay->addStretch(1);

    QHBoxLayout* sl = nullptr;
    lay->addWidget(strip(QStringLiteral("background:#07111F;border-top:1px solid rgba(0,80,160,0.20);"), &sl));
    sl->addWidget(new QLabel(QStringLiteral("🎤")));
    mic_level_lbl_ = new QLabel(QStringLiteral("MIC: —"));
    mic_level_lbl_->setStyleSheet(QStringLiteral("color:#44FF88;font-size:10px;background:transparent;"));
    sl->addWidget(mic_level_lbl_);
    sl->addStretch();

    lay->addWidget(strip(QStringLiteral("background:#07111F;border-top:1px solid rgba(0,80,160,0.15);"), &sl));
    sl->addWidget(new QLabel(QStringLiteral("🌐")));
    hx_status_lbl_ = new QLabel;
    hx_status_lbl_->setTextFormat(Qt::PlainText);
    hx_status_lbl_->setText(has_hexaloom_ ? QStringLiteral("Hexaloom: Ready") : QStringLiteral("Hexaloom: N/A"));
    hx_status_lbl_->setStyleSheet(QStringLiteral("color:") +
                                  (has_hexaloom_ ? QStringLiteral("#00AA55") : QStringLiteral("#553322")) +
                                  QStringLiteral(";font-size:10px;background:transparent;"));
    sl->addWidget(hx_status_lbl_);
    sl->addStretch();

    lay->addWidget(strip(QStringLiteral("background:#07111F;border-top:1px solid rgba(0,80,160,0.15);"), &sl));
    sl->addWidget(new QLabel(QStringLiteral("🖥️")));
    ss_status_lbl_ = new QLabel(QStringLiteral("Screen: OFF"));
    ss_status_lbl_->setStyleSheet(SCREEN_OFF);
    sl->addWidget(ss_status_lbl_);
    sl->addStretch();

    lay->addWidget(strip(QStringLiteral("background:#07111F;border-top:1px solid rgba(0,80,160,0.20);"), &sl));
    sl->addWidget(new QLabel(QStringLiteral("🎥")));
    sl->addWidget(new QLabel(QStringLiteral("Live Camera")));
    sl->addStretch();
    cam_status_ = new QLabel(QStringLiteral("● ●"));
    cam_status_->setStyleSheet(CAM_DOTS_DIM);
    sl->addWidget(cam_status_);

    cam_lbl_ = new QLabel;
    cam_lbl_->setFixedHeight(140);
    cam_lbl_->setAlignment(Qt::AlignCenter);
    cam_lbl_->setStyleSheet(CAM_PREVIEW);
    cam_lbl_->setText(QStringLiteral("📷"));
    lay->addWidget(cam_lbl_);
}

ToolRow* LeftSidebar::_tool_row(const QString& key, const QString& icon, const QString& name, const QString& dark,
                                const QString& light) {
    auto* row = new ToolRow;
    row->setFixedHeight(44);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("QFrame{background:transparent;border:none;border-left:3px solid transparent;}\n"
                                      "QFrame:hover{background:rgba(30,80,180,0.10);border-left:3px solid ") +
                       light + QStringLiteral(";}"));
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(10, 0, 12, 0);
    l->setSpacing(10);
    auto* tile = new QLabel(icon);
    tile->setFixedSize(30, 30);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 ") + dark +
                        QStringLiteral(",stop:1 ") + light + QStringLiteral(");border-radius:7px;font-size:15px;"));
    auto* label = new QLabel(name);
    label->setStyleSheet(QStringLiteral("color:#7799BB;font-size:12px;background:transparent;"));
    l->addWidget(tile);
    l->addWidget(label);
    l->addStretch();
    connect(row, &ToolRow::clicked, this, [this, key] { emit sig_tool_clicked(key); });
    return row;
}

void LeftSidebar::update_mic_level(double rms) {
    const int filled = static_cast<int>(std::trunc(std::min(rms / 5.0, 10.0)));
    const QString bar = QString(filled, QChar(0x2588)) + QString(10 - filled, QChar(0x2591));
    const char* color = rms > 60 ? "#FF4444" : rms > 10 ? "#44FF88" : "#555555";
    mic_level_lbl_->setStyleSheet(QStringLiteral("color:") + QLatin1String(color) +
                                  QStringLiteral(";font-size:9px;background:transparent;font-family:monospace;"));
    mic_level_lbl_->setText(bar + QLatin1Char(' ') + QString::number(static_cast<long long>(std::trunc(rms))));
}

void LeftSidebar::update_screenshare_status(bool active) {
    if (active) {
        ss_status_lbl_->setStyleSheet(
            QStringLiteral("color:#00DDBB;font-size:10px;background:transparent;font-weight:bold;"));
        ss_status_lbl_->setText(QStringLiteral("Screen: LIVE ●"));
    } else {
        ss_status_lbl_->setStyleSheet(SCREEN_OFF);
        ss_status_lbl_->setText(QStringLiteral("Screen: OFF"));
    }
}

void LeftSidebar::update_hexaloom_status(bool building, const QString& msg) {
    if (building) {
        hx_status_lbl_->setStyleSheet(
            QStringLiteral("color:#44FF88;font-size:10px;background:transparent;font-weight:bold;"));
        hx_status_lbl_->setText(QStringLiteral("Hexaloom: ") +
                                (msg.isEmpty() ? QStringLiteral("Building...") : zuvo::cut_chars(msg, 16)));
    } else {
        hx_status_lbl_->setStyleSheet(QStringLiteral("color:#00AA55;font-size:10px;background:transparent;"));
        hx_status_lbl_->setText(QStringLiteral("Hexaloom: Ready"));
    }
}

void LeftSidebar::update_camera_status(bool active) {
    if (active) {
        cam_status_->setStyleSheet(CAM_DOTS_LIVE);
        return;
    }
    cam_status_->setStyleSheet(CAM_DOTS_DIM);
    cam_lbl_->setPixmap(QPixmap());
    cam_lbl_->setText(QStringLiteral("📷"));
    cam_lbl_->setStyleSheet(CAM_PREVIEW);
}

void LeftSidebar::update_camera_frame(const QImage& img) {
    cam_lbl_->setText(QString());
    const int w = cam_lbl_->width();
    const int h = cam_lbl_->height();
    if (img.isNull() || w <= 0 || h <= 0) return;
    const QPixmap scaled =
        QPixmap::fromImage(img).scaled(w, h, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const int x = (scaled.width() - w) / 2;
    const int y = (scaled.height() - h) / 2;
    cam_lbl_->setPixmap(scaled.copy(x, y, w, h));
}

}  // namespace fennick
