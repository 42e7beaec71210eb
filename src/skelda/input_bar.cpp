#include "skelda/input_bar.h"

#include <QHBoxLayout>

#include "skelda/icons.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "zuvo/text.h"

namespace skelda {

InputBar::InputBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("inbar"));
    setFixedHeight(86);
    setStyleSheet(QStringLiteral("#inbar{border:2px solid ") + T.red +
                  QStringLiteral(";border-radius:43px;background:rgba(14,11,16,0.96);}"));
    _glow(this, T.red, 30, 140);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(22, 0, 18, 0);
    lay->setSpacing(14);

    // Each part is made in its parent: styled once, where it is shown.
    mic = new QPushButton(this);
    mic->setFixedSize(60, 60);
    mic->setCursor(Qt::PointingHandCursor);
    mic->setIconSize(QSize(26, 26));
    mic->setToolTip(QStringLiteral("Mic on/off"));
    connect(mic, &QPushButton::clicked, this, [this] { emit sig_mic(); });
    set_mic_on(true);

    edit = new QLineEdit(this);
    edit->setPlaceholderText(QStringLiteral("Ask me anything…"));
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;color:#fff;") + F(400, 19) +
                        QStringLiteral(";border:none;selection-background-color:") + T.red + QStringLiteral(";}"));
    connect(edit, &QLineEdit::returnPressed, this, &InputBar::_send);

    lay->addWidget(mic);
    lay->addWidget(edit, 1);

    struct Side {
        const char* icon;
        void (InputBar::*sig)();
        const char* tip;
    };
    for (const Side& s : {Side{"paperclip", &InputBar::sig_attach, "Attach file"},
                          Side{"image", &InputBar::sig_image, "Camera vision"}}) {
        auto* b = new QPushButton(this);
        b->setFlat(true);
        b->setFixedSize(40, 40);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(QString::fromLatin1(s.tip));
        b->setIcon(svg_icon(QString::fromLatin1(s.icon), QStringLiteral("#C9C6CF"), 26, 1.5));
        b->setIconSize(QSize(26, 26));
        const auto sig = s.sig;
        connect(b, &QPushButton::clicked, this, [this, sig] { emit(this->*sig)(); });
        b->setStyleSheet(css3d(QStringLiteral("QPushButton"), QStringLiteral("ghost"), 12));
        lift(b, 10, 3, 150);
        lay->addWidget(b);
    }

    send = new QPushButton(this);
    send->setFixedSize(88, 62);
    send->setCursor(Qt::PointingHandCursor);
    send->setToolTip(QStringLiteral("Send"));
    send->setIcon(svg_icon(QStringLiteral("send"), QStringLiteral("#FFFFFF"), 30, 1.2));
    send->setIconSize(QSize(30, 30));
    connect(send, &QPushButton::clicked, this, &InputBar::_send);
    send->setStyleSheet(css3d(QStringLiteral("QPushButton"), QStringLiteral("primary"), 20));
    lift(send, 18, 5, 190, T.red);
    lay->addWidget(send);
}

void InputBar::set_mic_on(bool on) {
    _mic_on = on;
    mic->setIcon(svg_icon(QStringLiteral("mic"), on ? T.red : QStringLiteral("#6C6975"), 26, 1.7));
    mic->setStyleSheet(css3d(QStringLiteral("QPushButton"), on ? QStringLiteral("active") : QStringLiteral("ghost"), 30));
    if (!mic->graphicsEffect()) lift(mic, 14, 4, 170, T.red);
}

void InputBar::_send() {
    const QString text = zuvo::strip(edit->text());
    if (text.isEmpty()) return;
    edit->clear();
    emit sig_send(text);
}

}  // namespace skelda
#include "skelda/moc_input_bar.cpp"
