#include "codeglass/codeglass.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <qrencode.h>

#include "zuvo/log.h"
#include "zuvo/text.h"

namespace codeglass {

bool HAS_QR = true;
const bool HAS_QT = true;

namespace {

// Dark modules on a light field with the standard quiet zone of four modules, as phone readers
// expect; the dark is the dialog's own ground colour, the field a pale tint of its cyan.
constexpr int kQuiet = 4;
const QColor kDark(0x04, 0x08, 0x10);
const QColor kLight(0xE6, 0xFB, 0xFF);

QString entry(const Json& m, const char* key) {
    return m.is_object() && m.contains(key) && m[key].is_string() ? zuvo::qs(m[key].get<std::string>()) : QString();
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("background:rgba(0,220,255,0.2);max-height:1px;border:none;"));
    return line;
}

QLabel* centred(const QString& text, const QString& style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(style);
    return l;
}

struct Row {
    const char* caption;
    const char* key;
    const char* colour;
};
const Row kRows[] = {
    {"🌐 Live URL", "live_url", "#00DDFF"},
    {"🐙 GitHub", "github_url", "#44FF88"},
    {"👁 Preview", "preview_url", "#FFAA33"},
};

}  // namespace

QPixmap make_qr_pixmap(const QString& url, int size) {
    if (!HAS_QR || !HAS_QT) return QPixmap();
    const QByteArray data = url.toUtf8();
    QRcode* code = QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code) {
        zuvo::log_line(QStringLiteral("[QR]"), QString::fromLocal8Bit(std::strerror(errno)));
        return QPixmap();
    }
    const int w = code->width;
    const int modules = w + 2 * kQuiet;
    // Whole pixels per module, so no module edge is blurred; the rest of `size` is more field.
    const int px = std::max(1, size / modules);
    QImage img(modules * px, modules * px, QImage::Format_RGB32);
    img.fill(kLight);
    const QRgb dark = kDark.rgb();
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x) {
            if (!(code->data[y * w + x] & 1)) continue;
            for (int dy = 0; dy < px; ++dy) {
                QRgb* line = reinterpret_cast<QRgb*>(img.scanLine((y + kQuiet) * px + dy));
                for (int dx = 0; dx < px; ++dx) line[(x + kQuiet) * px + dx] = dark;
            }
        }
    QRcode_free(code);
    QImage out;
    if (img.width() > size) {
        out = img.scaled(size, size, Qt::KeepAspectRatio, Qt::FastTransformation);
    } else {
        out = QImage(size, size, QImage::Format_RGB32);
        out.fill(kLight);
        QPainter p(&out);
        p.drawImage((size - img.width()) / 2, (size - img.height()) / 2, img);
    }
    const QPixmap pm = QPixmap::fromImage(out);
    if (pm.isNull()) {
        zuvo::log_line(QStringLiteral("[QR]"), QStringLiteral("the image could not be made"));
        return QPixmap();
    }
    return pm;
}

DeploySuccessDialog::DeploySuccessDialog(const Json& result, QWidget* parent) : QDialog(parent), _result(result) {
    setWindowTitle(QStringLiteral("🚀 ZUVO Hexaloom — Deployed!"));
    setFixedSize(430, 560);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    _build();
}

void DeploySuccessDialog::_build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    card->setStyleSheet(QStringLiteral(
        "QFrame#card{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #080F22,stop:1 #040810);"
        "border:2px solid #00DDFF;border-radius:20px;}"));
    outer->addWidget(card);

    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(28, 24, 28, 24);
    col->setSpacing(14);
    col->addWidget(centred(QStringLiteral("🚀  Website Deployed!"),
                           QStringLiteral("color:#00DDFF;font-size:18px;font-weight:bold;background:transparent;"), card));
    col->addWidget(centred(entry(_result, "project_name"),
                           QStringLiteral("color:#7799AA;font-size:11px;background:transparent;"), card));
    col->addWidget(separator(card));

    const QString live = entry(_result, "live_url");
    const bool qr_block = !live.isEmpty() && HAS_QR;
    if (qr_block) {
        auto* qr = centred(QString(), QStringLiteral("background:transparent;padding:6px;"), card);
        qr->setObjectName(QStringLiteral("qr"));
        const QPixmap pm = make_qr_pixmap(live, 180);
        if (!pm.isNull()) qr->setPixmap(pm);
        col->addWidget(qr);
        auto* hint = centred(QStringLiteral("📱 Scan to open live website"),
                             QStringLiteral("color:#446677;font-size:10px;background:transparent;"), card);
        hint->setObjectName(QStringLiteral("hint"));
        col->addWidget(hint);
    }

    for (const Row& row : kRows) {
        const QString address = entry(_result, row.key);
        if (address.isEmpty()) continue;
        auto* line = new QHBoxLayout();
        line->setSpacing(6);
        auto* caption = new QLabel(QString::fromUtf8(row.caption) + QLatin1Char(':'), card);
        caption->setFixedWidth(68);
        caption->setStyleSheet(QStringLiteral("color:#556677;font-size:10px;background:transparent;"));
        auto* value = new QLabel(address, card);
        value->setObjectName(QStringLiteral("address"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setStyleSheet(QStringLiteral("color:") + QLatin1String(row.colour) +
                             QStringLiteral(";font-size:10px;font-family:'Courier New';background:transparent;"));
        auto* copy = new QPushButton(QStringLiteral("📋"), card);
        copy->setFixedSize(24, 24);
        copy->setCursor(Qt::PointingHandCursor);
        copy->setStyleSheet(QStringLiteral(
            "QPushButton{background:rgba(255,255,255,0.06);border:1px solid rgba(255,255,255,0.12);"
            "border-radius:6px;font-size:10px;}QPushButton:hover{background:rgba(255,255,255,0.14);}"));
        QObject::connect(copy, &QPushButton::clicked, copy, [address]() {
            QApplication::clipboard()->setText(address, QClipboard::Clipboard);
        });
        line->addWidget(caption);
        line->addWidget(value, 1);
        line->addWidget(copy);
        col->addLayout(line);
    }

    col->addWidget(separator(card));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    auto* open = new QPushButton(QStringLiteral("🌐 Open Website"), card);
    open->setFixedHeight(38);
    open->setCursor(Qt::PointingHandCursor);
    open->setStyleSheet(QStringLiteral(
        "QPushButton{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #003355,stop:1 #005588);"
        "border:1px solid #00AAFF;border-radius:10px;color:#00DDFF;font-size:11px;font-weight:bold;}"
        "QPushButton:hover{background:#005588;border-color:#00DDFF;}"));
    QObject::connect(open, &QPushButton::clicked, open, [live]() {
        if (!live.isEmpty()) QDesktopServices::openUrl(QUrl(live));
    });
    auto* done = new QPushButton(QStringLiteral("✓ Done"), card);
    done->setFixedHeight(38);
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(QStringLiteral(
        "QPushButton{background:rgba(255,255,255,0.06);border:1px solid rgba(255,255,255,0.15);border-radius:10px;"
        "color:#889AAA;font-size:11px;}QPushButton:hover{background:rgba(255,255,255,0.12);}"));
    QObject::connect(done, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(open);
    buttons->addWidget(done);
    col->addLayout(buttons);
    // Without the QR block the card is as tall as what it holds: no empty band where the code
    // would stand.
    if (!qr_block) setFixedSize(width(), std::min(height(), outer->sizeHint().height()));
}

void show_deploy_success(const Json& result, QWidget* parent) {
    if (!HAS_QT) {
        zuvo::log_line(QStringLiteral("[Hexaloom]"), QStringLiteral("Deployed! Live: ") + entry(result, "live_url"));
        return;
    }
    DeploySuccessDialog dialog(result, parent);
    dialog.exec();
}

}  // namespace codeglass
