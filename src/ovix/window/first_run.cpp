#include "window/first_run.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "skelda/style.h"
#include "skelda/theme.h"
#include "skelda/wrap_check.h"
#include "startup/modules.h"
#include "tuneset/tuneset.h"
#include "window/guardian_control.h"

namespace ovix {

void build_first_run_dialog(QDialog& dlg) {
    dlg.setWindowTitle(QStringLiteral("ZUVO setup"));
    dlg.setModal(true);
    dlg.setFixedWidth(520);
    dlg.setStyleSheet(QStringLiteral("QDialog{background:") + skelda::T[QStringLiteral("bg")] +
                      QStringLiteral(";}QLabel{color:#EDEBF0;}QCheckBox{color:#EDEBF0;spacing:10px;}"));
    auto* lay = new QVBoxLayout(&dlg);
    lay->setContentsMargins(26, 24, 26, 22);
    lay->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("ZUVO ko hamesha saath rakho"));
    title->setStyleSheet(QStringLiteral("color:#fff;font-size:20px;font-weight:800;"));
    lay->addWidget(title);
    auto* intro = new QLabel(QStringLiteral(
        "Minimize karne par ZUVO ek chhote orb mein badal jaati hai — use kahin bhi rakh sakte ho. Neeche ke options "
        "chalu karne se wo PC start hote hi orb ke saath aa jaati hai."));
    intro->setWordWrap(true);
    lay->addWidget(intro);
    auto* autostart = new skelda::WrapCheckBox(QStringLiteral("Windows start / restart par ZUVO khud chalu ho (background mein orb)"));
    autostart->setObjectName(QStringLiteral("autostart"));
    autostart->setChecked(true);
    lay->addWidget(autostart);
    auto* guardian = new skelda::WrapCheckBox(QStringLiteral("Screen Guardian: ZUVO screen dekhe aur kuch galat lage to bataye"));
    guardian->setObjectName(QStringLiteral("guardian"));
    guardian->setChecked(true);
    lay->addWidget(guardian);
    auto* note = new QLabel(QStringLiteral(
        "Guardian ke liye screenshot Gemini ko jaata hai — sirf jab screen badli ho. Password / banking / incognito "
        "window par kabhi nahi bheja jaata. Baad mein Settings se kabhi bhi band kar sakte ho."));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color:#9C99A4;font-size:11px;"));
    lay->addWidget(note);
    auto* row = new QHBoxLayout();
    row->addStretch();
    QPushButton* later = skelda::pill(QStringLiteral("Abhi nahi"), QString(), QStringLiteral("ghost"), 38);
    QPushButton* go = skelda::pill(QStringLiteral("Continue"), QString(), QStringLiteral("primary"), 38);
    QObject::connect(later, &QPushButton::clicked, &dlg, &QDialog::reject);
    QObject::connect(go, &QPushButton::clicked, &dlg, &QDialog::accept);
    row->addWidget(later);
    row->addWidget(go);
    lay->addLayout(row);
}

FirstRun::FirstRun(WindowHost& host, Modules& mods, GuardianControl& guardian, const PartTimings& timings,
                   QObject* parent)
    : QObject(parent), host_(host), mods_(mods), guardian_(guardian) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(timings.first_run_delay_ms);
    connect(timer_, &QTimer::timeout, this, &FirstRun::first_run_setup);
}

void FirstRun::schedule() { timer_->start(); }

void FirstRun::first_run_setup() {
    if (!mods_.HAS_ORB()) return;
    if (zuvo::truthy(tuneset::get(QStringLiteral("setup_asked"), false))) return;
    tuneset::set_(QStringLiteral("setup_asked"), true);

    QDialog dlg(host_.widget());
    build_first_run_dialog(dlg);
    auto* autostart = dlg.findChild<QCheckBox*>(QStringLiteral("autostart"));
    auto* guardian = dlg.findChild<QCheckBox*>(QStringLiteral("guardian"));

    if (dlg.exec() != QDialog::Accepted) return;
    const bool want_autostart = autostart->isChecked();
    const bool want_guardian = guardian->isChecked();
    if (want_autostart) guardian_._on_autostart_toggle(true);
    if (want_guardian) guardian_._on_guardian_toggle(true);
}

}  // namespace ovix
#include "moc_first_run.cpp"
