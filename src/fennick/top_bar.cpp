#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "fennick/older_widgets.h"

namespace fennick {

namespace {

QString status_sheet(const QString& color) {
    return QStringLiteral("color:") + color +
           QStringLiteral(";font-family:'Courier New';font-size:11px;font-weight:bold;background:transparent;"
                          "letter-spacing:1.5px;");
}

QPushButton* pill(const QString& text, int w, const char* bg, const char* border, const char* fg, const char* hover) {
    auto* b = new QPushButton(text);
    b->setFixedSize(w, 26);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{background:") + QLatin1String(bg) +
                     QStringLiteral(";border:1px solid ") + QLatin1String(border) +
                     QStringLiteral(";\nborder-radius:13px;color:") + QLatin1String(fg) +
                     QStringLiteral(";font-size:9px;font-weight:bold;letter-spacing:1px;}\n"
                                    "QPushButton:hover{background:") +
                     QLatin1String(hover) + QStringLiteral(";}"));
    return b;
}

}  // namespace

TopBar::TopBar(const QString& live_model_key) {
    setFixedHeight(40);
    setStyleSheet(QStringLiteral("background:rgba(4,8,18,0.98);border-bottom:1px solid rgba(0,70,140,0.22);"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(18, 0, 18, 0);
    lay->setSpacing(10);

    status_ = new QLabel;
    status_->setTextFormat(Qt::PlainText);
    status_->setText(QStringLiteral("● STANDBY"));
    status_->setStyleSheet(status_sheet(QStringLiteral("#2A6644")));

    mode_btn_ = pill(QStringLiteral("🌸 ZUVO MODE"), 128, "rgba(160,40,70,0.16)", "rgba(200,60,90,0.40)", "#FF7799",
                     "rgba(160,40,70,0.28)");
    mic_sel_btn_ = pill(QStringLiteral("🎙 MIC"), 72, "rgba(0,120,80,0.15)", "rgba(0,180,100,0.35)", "#44FF88",
                        "rgba(0,120,80,0.28)");
    api_btn_ = pill(QStringLiteral("🔑 API"), 72, "rgba(180,100,0,0.15)", "rgba(220,150,20,0.35)", "#FFCC55",
                    "rgba(180,100,0,0.28)");
    model_btn_ = pill(QString(), 92, "rgba(90,60,200,0.16)", "rgba(140,110,255,0.40)", "#B9A6FF",
                      "rgba(90,60,200,0.30)");
    model_btn_->setToolTip(QStringLiteral("Voice model switch karo (Gemini Live 3.1 ↔ 3.8)"));
    set_model_label(live_model_key);

    lay->addWidget(status_);
    lay->addStretch();
    lay->addWidget(model_btn_);
    lay->addWidget(mic_sel_btn_);
    lay->addWidget(api_btn_);
    lay->addWidget(mode_btn_);

    connect(mode_btn_, &QPushButton::clicked, this, [this] { emit sig_mode(); });
    connect(mic_sel_btn_, &QPushButton::clicked, this, [this] { emit sig_mic_select(); });
    connect(api_btn_, &QPushButton::clicked, this, [this] { emit sig_api_change(); });
    connect(model_btn_, &QPushButton::clicked, this, [this] { emit sig_model(); });
}

void TopBar::set_model_label(const QString& key) { model_btn_->setText(QStringLiteral("⚡ LIVE ") + key); }

void TopBar::set_status(const QString& state, const QString& label) {
    struct Look {
        const char* state;
        const char* color;
        QChar icon;
    };
    static const Look looks[] = {
        {"standby", "#2A6644", QChar(0x25CF)},   {"listening", "#0077CC", QChar(0x25C9)},
        {"thinking", "#8833BB", QChar(0x25CE)},  {"speaking", "#BB7700", QChar(0x25C9)},
        {"error", "#CC2222", QChar(0x2716)},     {"screenshare", "#00BBAA", QChar(0x25A3)},
        {"hexaloom", "#22CC66", QChar(0x2B21)},
    };
    const char* color = "#2A6644";
    QChar icon(0x25CF);
    for (const Look& l : looks)
        if (state == QLatin1String(l.state)) {
            color = l.color;
            icon = l.icon;
            break;
        }
    status_->setText(QString(icon) + QLatin1Char(' ') + label);
    status_->setStyleSheet(status_sheet(QLatin1String(color)));
}

}  // namespace fennick
