#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "fennick/bindings.h"
#include "fennick/older_widgets.h"

namespace fennick {

BottomControls::BottomControls() {
    setFixedHeight(82);
    setStyleSheet(QStringLiteral("background:transparent;"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 6, 0, 5);
    lay->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setAlignment(Qt::AlignCenter);
    top->setSpacing(0);
    mute_btn = _btn(QStringLiteral("🔇  Mute"), "#9A0E1E", "#CC1128", "#EE2233", 100, 36);
    speak_btn = _btn(QStringLiteral("🎤  Speak"), "#0E2299", "#1133AA", "#2255CC", 100, 36);
    screen_btn = new ScreenShareButton;
    top->addWidget(new QLabel(QStringLiteral("——→")));
    top->addSpacing(6);
    top->addWidget(mute_btn);
    top->addSpacing(10);
    top->addWidget(screen_btn);
    top->addSpacing(10);
    top->addWidget(speak_btn);
    top->addSpacing(6);
    top->addWidget(new QLabel(QStringLiteral("←——")));
    lay->addLayout(top);

    auto* second = new QHBoxLayout;
    second->setAlignment(Qt::AlignCenter);
    second->setSpacing(15);
    cam_btn = _btn(QStringLiteral("🎥  Camera On/Off"), "#131320", "#1C1C35", "#252545", 130, 28);
    voice_btn = _btn(QStringLiteral("Voice: Female"), "#4A0E4A", "#6A116A", "#8A138A", 110, 28);
    second->addWidget(cam_btn);
    second->addWidget(voice_btn);
    lay->addLayout(second);

    connect(mute_btn, &QPushButton::clicked, this, [this] { emit sig_mute(); });
    connect(speak_btn, &QPushButton::clicked, this, [this] { emit sig_speak(); });
    connect(cam_btn, &QPushButton::clicked, this, [this] { emit sig_camera(); });
    connect(voice_btn, &QPushButton::clicked, this, [this] { emit sig_voice(); });
    connect(screen_btn, &QPushButton::clicked, this, [this] { emit sig_screenshare(); });
}

QPushButton* BottomControls::_btn(const QString& text, const QString& s1, const QString& s2, const QString& s3, int w,
                                  int h) {
    auto* b = new QPushButton(text);
    b->setFixedSize(w, h);
    b->setCursor(Qt::PointingHandCursor);
    const int r = h / 2;
    const QString fs = h > 32 ? QStringLiteral("11") : QStringLiteral("9");
    const QString nl = QStringLiteral("\n            ");
    b->setStyleSheet(nl + QStringLiteral("QPushButton{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 ") + s1 +
                     QStringLiteral(",stop:0.5 ") + s2 + QStringLiteral(",stop:1 ") + s3 + QStringLiteral(");") + nl +
                     QStringLiteral("border:1px solid rgba(255,255,255,0.18);border-radius:") + QString::number(r) +
                     QStringLiteral("px;") + nl + QStringLiteral("color:#FFFFFF;font-size:") + fs +
                     QStringLiteral("px;font-weight:bold;letter-spacing:0.5px;}") + nl +
                     QStringLiteral("QPushButton:hover{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 ") + s3 +
                     QStringLiteral(",stop:0.5 ") + s2 + QStringLiteral(",stop:1 ") + s1 + QStringLiteral(");") + nl +
                     QStringLiteral("border:1px solid rgba(255,255,255,0.35);}") + nl +
                     QStringLiteral("QPushButton:pressed{background:") + s1 +
                     QStringLiteral(";border:1px solid rgba(255,255,255,0.10);}"));
    return b;
}

}  // namespace fennick
