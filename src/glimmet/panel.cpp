#include "glimmet/panel.h"

#include <QHBoxLayout>
#include <QSizePolicy>

#include "glimmet/kit.h"
#include "zuvo/text.h"

namespace glimmet {

const std::vector<std::pair<QString, double>>& CameraVisionPanel::SPEEDS() {
    static const std::vector<std::pair<QString, double>> s = {{"slow", 0.2}, {"normal", 0.5}, {"fast", 1.0}};
    return s;
}

CameraVisionPanel::CameraVisionPanel(vision::CameraVisionManager* camera_manager, QWidget* parent)
    : QWidget(parent), _mgr(camera_manager) {
    _build_ui();
    _connect_signals();
    _set_active(false);
}

void CameraVisionPanel::_build_ui() {
    const Kit& k = kit();
    setStyleSheet(QStringLiteral("background:transparent;"));
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(12);
    _view = new CameraView();
    main->addWidget(_view);

    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    _start_btn = k.pill(QStringLiteral("Start camera"), QStringLiteral("play"), QStringLiteral("primary"), 42);
    _describe_btn = k.pill(QStringLiteral("Describe"), QStringLiteral("sparkle"), QStringLiteral("ghost"), 42);
    _snap_btn = k.pill(QStringLiteral("Photo lo"), QStringLiteral("image"), QStringLiteral("ghost"), 42);
    _start_btn->setAccessibleName(QStringLiteral("Camera start ya stop"));
    _describe_btn->setAccessibleName(QStringLiteral("ZUVO ko abhi ka frame dikhao"));
    _snap_btn->setAccessibleName(QStringLiteral("Photo save karo"));
    for (QPushButton* b : {_describe_btn, _snap_btn})
        b->setStyleSheet(b->styleSheet() + QStringLiteral("QPushButton:disabled{color:rgba(255,255,255,0.28);}"));
    row->addWidget(_start_btn, 2);
    row->addWidget(_describe_btn, 1);
    row->addWidget(_snap_btn, 1);
    main->addLayout(row);

    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("camset"));
    card->setStyleSheet(QStringLiteral("QFrame#camset{background:rgba(255,255,255,0.035);border:1px solid "
                                       "rgba(255,255,255,0.08);border-radius:14px;}"));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(16, 6, 16, 6);
    cl->setSpacing(0);
    _auto_sw = new ToggleSwitch(true, QStringLiteral("Auto-vision"));
    _mirror_sw = new ToggleSwitch(true, QStringLiteral("Mirror preview"));
    _speed = k.Segmented({{"slow", "Slow"}, {"normal", "Normal"}, {"fast", "Fast"}}, QStringLiteral("normal"));
    _cam_lbl_sub = new QLabel(QStringLiteral("Auto"));
    _cam_btn = k.pill(QStringLiteral("Badlo"), QStringLiteral("refresh"), QStringLiteral("ghost"), 34);
    _cam_btn->setAccessibleName(QStringLiteral("Dusra camera chuno"));
    cl->addLayout(_setting(QStringLiteral("Auto-vision"), QStringLiteral("ZUVO ko frames khud bhejte raho"), _auto_sw));
    cl->addLayout(_setting(QStringLiteral("Frame speed"), QStringLiteral("Slow 5s · Normal 2s · Fast 1s"), _speed));
    cl->addLayout(_setting(QStringLiteral("Mirror preview"),
                           QStringLiteral("Sirf tumhe ulta dikhega — ZUVO ko asli frame jaata hai"), _mirror_sw));
    cl->addLayout(_setting(QStringLiteral("Camera"), QString(), _cam_btn, _cam_lbl_sub));
    main->addWidget(card);

    auto* stats = new QHBoxLayout();
    stats->setSpacing(10);
    _st_fps = _stat(QStringLiteral("—"), QStringLiteral("fps"));
    _st_res = _stat(QStringLiteral("—"), QStringLiteral("resolution"));
    _st_sent = _stat(QStringLiteral("0"), QStringLiteral("ZUVO ko bheje"));
    for (const StatCell* c : {&_st_fps, &_st_res, &_st_sent}) stats->addWidget(c->frame, 1);
    main->addLayout(stats);
    main->addStretch(1);
}

QVBoxLayout* CameraVisionPanel::_setting(const QString& title, const QString& sub, QWidget* widget,
                                         QLabel* sub_label) {
    const Kit& k = kit();
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* col = new QVBoxLayout();
    col->setSpacing(1);
    auto* t = new QLabel(title);
    t->setStyleSheet(QStringLiteral("color:") + k.T(QStringLiteral("text")) + QStringLiteral(";") + k.F(500, 13) +
                     QStringLiteral("background:transparent;"));
    QLabel* s = sub_label ? sub_label : new QLabel(sub);
    s->setStyleSheet(QStringLiteral("color:") + k.T(QStringLiteral("dim")) + QStringLiteral(";") + k.F(400, 11) +
                     QStringLiteral("background:transparent;"));
    s->setWordWrap(true);
    for (QLabel* l : {t, s}) l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    col->addStretch(1);
    col->addWidget(t);
    col->addWidget(s);
    col->addStretch(1);
    row->addLayout(col, 1);
    row->addWidget(widget, 0, Qt::AlignRight | Qt::AlignVCenter);
    auto* holder = new QWidget();
    holder->setMinimumHeight(52);
    holder->setLayout(row);
    holder->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* out = new QVBoxLayout();
    out->setContentsMargins(0, 0, 0, 0);
    out->setSpacing(0);
    out->addWidget(holder);
    return out;
}

StatCell CameraVisionPanel::_stat(const QString& value, const QString& caption) {
    const Kit& k = kit();
    StatCell c;
    c.frame = new QFrame();
    c.frame->setStyleSheet(QStringLiteral(
        "QFrame{background:rgba(255,255,255,0.035);border:1px solid rgba(255,255,255,0.08);border-radius:12px;}"));
    auto* lay = new QVBoxLayout(c.frame);
    lay->setContentsMargins(12, 8, 12, 8);
    lay->setSpacing(0);
    c.val = new QLabel(value);
    c.val->setStyleSheet(QStringLiteral("color:") + k.T(QStringLiteral("text")) + QStringLiteral(";") + k.F(600, 15) +
                         QStringLiteral("background:transparent;border:none;"));
    c.cap = new QLabel(caption);
    c.cap->setStyleSheet(QStringLiteral("color:") + k.T(QStringLiteral("dim")) + QStringLiteral(";") + k.F(400, 11) +
                         QStringLiteral("background:transparent;border:none;"));
    lay->addWidget(c.val);
    lay->addWidget(c.cap);
    return c;
}

void CameraVisionPanel::_connect_signals() {
    connect(_start_btn, &QPushButton::clicked, this, [this] { _on_toggle(); });
    connect(_describe_btn, &QPushButton::clicked, this, [this] { emit sig_describe_now(); });
    connect(_snap_btn, &QPushButton::clicked, this, [this] { _on_snapshot(); });
    connect(_auto_sw, &ToggleSwitch::toggled, this, &CameraVisionPanel::_on_auto);
    connect(_mirror_sw, &ToggleSwitch::toggled, _mgr, [this](bool on) { _mgr->set_mirror(on); });
    connect(_speed, SIGNAL(changed(QString)), this, SLOT(_on_speed(QString)));
    connect(_cam_btn, &QPushButton::clicked, this, [this] { _on_cam_next(); });
    connect(_mgr, &vision::CameraVisionManager::sig_preview_frame, _view, &CameraView::set_image);
    connect(_mgr, &vision::CameraVisionManager::sig_state, this, &CameraVisionPanel::_on_state);
    connect(_mgr, &vision::CameraVisionManager::sig_started, this, [this] { _set_active(true); });
    connect(_mgr, &vision::CameraVisionManager::sig_stopped, this, [this] { _set_active(false); });
    connect(_mgr, &vision::CameraVisionManager::sig_error, _view,
            [this](const QString& err) { _view->set_state(QStringLiteral("error"), err); });
    connect(_mgr, &vision::CameraVisionManager::sig_stats, this, &CameraVisionPanel::_on_stats);
    connect(_mgr, &vision::CameraVisionManager::sig_frame_sent, _view, &CameraView::pulse);
    connect(_mgr, &vision::CameraVisionManager::sig_snapshot, _view,
            [this](const QString&) { _view->toast(QStringLiteral("Photo save hui — Pictures/ZUVO Camera")); });
}

void CameraVisionPanel::_on_toggle() {
    if (_mgr->is_active()) _mgr->stop();
    else _mgr->start();
}

void CameraVisionPanel::_on_auto(bool on) {
    _mgr->set_auto_vision(on);
    emit sig_auto_toggle(on);
}

void CameraVisionPanel::_on_speed(const QString& key) {
    kit().set_current(_speed, key);
    for (const auto& [k, fps] : SPEEDS())
        if (k == key) _mgr->set_vision_fps(fps);
}

void CameraVisionPanel::_on_snapshot() {
    if (_mgr->snapshot().isEmpty()) _view->toast(QStringLiteral("Abhi frame nahi mila"));
}

void CameraVisionPanel::_on_cam_next() {
    const std::optional<int> cur = _mgr->camera_index();
    const int next = cur ? (*cur + 1) % 4 : 0;
    _cam_lbl_sub->setText(QStringLiteral("Camera #") + QString::number(next));
    _mgr->set_camera_index(next);
}

void CameraVisionPanel::_on_state(const QString& state) {
    _view->set_state(state, state == QLatin1String("error") ? _view->_msg : QString());
    if (state == QLatin1String("live")) {
        if (const std::optional<int> idx = _mgr->camera_index())
            _cam_lbl_sub->setText(QStringLiteral("Camera #") + QString::number(*idx));
    }
}

void CameraVisionPanel::_on_stats(double fps, int sent, double ago, int w, int h) {
    _view->set_stats(fps, {w, h});
    _st_fps.val->setText(fps != 0.0 ? zuvo::qs(zuvo::format_fixed(fps, 0)) : QStringLiteral("—"));
    _st_res.val->setText(w != 0 ? QString::number(w) + QStringLiteral("×") + QString::number(h) : QStringLiteral("—"));
    _st_sent.val->setText(QString::number(sent));
    if (ago < 0) _st_sent.cap->setText(QStringLiteral("ZUVO ko bheje"));
    else
        _st_sent.cap->setText(QStringLiteral("ZUVO ko bheje · ") + QString::number(qint64(ago)) +
                              QStringLiteral("s pehle"));
}

void CameraVisionPanel::_set_active(bool on) {
    _describe_btn->setEnabled(on);
    _snap_btn->setEnabled(on);
    _start_btn->setText(on ? QStringLiteral("  Stop camera") : QStringLiteral("  Start camera"));
    _start_btn->setIcon(kit().svg_icon(on ? QStringLiteral("square") : QStringLiteral("play"), QStringLiteral("#FFFFFF"),
                                       18, 1.6));
    if (!on) {
        _st_fps.val->setText(QStringLiteral("—"));
        _st_res.val->setText(QStringLiteral("—"));
    }
}

}  // namespace glimmet
#include "glimmet/moc_panel.cpp"
