#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "trevix/memory.h"
#include "trevix/module.h"
#include "trevix/widgets.h"

namespace trevix {

KESMARFeaturesPanel::KESMARFeaturesPanel(QWidget* parent) : QFrame(parent) {
    setStyleSheet(QStringLiteral("QFrame{background:transparent;border:1px solid rgba(0,212,255,0.1);border-radius:8px;}"
                                 "QLabel{background:transparent;color:") +
                  TEXT +
                  QStringLiteral(";}QPushButton{background:rgba(0,212,255,0.06);border:1px solid rgba(0,212,255,0.18);"
                                 "border-radius:5px;color:") +
                  CYAN +
                  QStringLiteral(";font-size:9px;font-family:'Courier New';padding:3px 5px;}QPushButton:hover{background:"
                                 "rgba(0,212,255,0.14);}"));
    _build();
    KESMARMemory::load();
    FaceProfiles::load();
    _refresh();
    timer_ = new QTimer(this);
    timer_->setInterval(30000);
    connect(timer_, &QTimer::timeout, this, &KESMARFeaturesPanel::_refresh);
}

// The counter refreshes every 30 s while the panel is shown, and at once when it appears.
void KESMARFeaturesPanel::showEvent(QShowEvent* e) {
    QFrame::showEvent(e);
    _refresh();
    timer_->start();
}

void KESMARFeaturesPanel::hideEvent(QHideEvent* e) {
    QFrame::hideEvent(e);
    timer_->stop();
}

void KESMARFeaturesPanel::_build() {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    lay->setSpacing(5);
    auto* title = new QLabel(QStringLiteral("⚡ FEATURES"));
    title->setStyleSheet(QStringLiteral("color:") + CYAN +
                         QStringLiteral(";font-size:9px;font-family:'Courier New';letter-spacing:2px;font-weight:bold;"));
    lay->addWidget(title);
    mem_lbl_ = new QLabel(QStringLiteral("📦 Memory: loading..."));
    mem_lbl_->setStyleSheet(QStringLiteral("color:") + MUTED + QStringLiteral(";font-size:9px;font-family:'Courier New';"));
    lay->addWidget(mem_lbl_);
    auto* grid = new QGridLayout();
    grid->setSpacing(3);
    const std::pair<const char*, const char*> buttons[] = {
        {"📸 Webcam", "Take a webcam photo and tell me what you see"},
        {"🖥️ Screen", "Look at my screen and describe what is happening"},
        {"📋 Clipboard", "What is in my clipboard right now?"},
        {"🧠 Memory", "What do you remember about me so far?"},
        {"📄 Find PDFs", "Find all PDF files on my computer"},
        {"📝 Assignment", "I want to create an assignment PDF"},
    };
    int i = 0;
    for (const auto& [label, request] : buttons) {
        auto* b = new QPushButton(QString::fromUtf8(label));
        b->setFixedHeight(22);
        const QString text = QString::fromUtf8(request);
        connect(b, &QPushButton::clicked, this, [this, text] { emit sig_action(text); });
        grid->addWidget(b, i / 2, i % 2);
        ++i;
    }
    lay->addLayout(grid);
}

bool KESMARFeaturesPanel::refreshing() const { return timer_->isActive(); }

void KESMARFeaturesPanel::_refresh() {
    const Json s = KESMARMemory::get_summary();
    long long total = 0;
    for (const auto& v : s) total += v.get<long long>();
    mem_lbl_->setText(QStringLiteral("📦 %1 memories (%2 chats, %3 notes)")
                          .arg(total)
                          .arg(s["conversations"].get<long long>())
                          .arg(s["notes"].get<long long>()));
}

}  // namespace trevix
