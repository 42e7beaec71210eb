// Construction of the main window: fields, interface, page stack and the connections of the
// bars, cards, pages and bus.
#include "window/window.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmapCache>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <malloc.h>
#include <optional>

#include "bobbinet_api.h"
#include "fennick/chat_widget.h"
#include "live/gemini_worker.h"
#include "live/live_settings.h"
#include "live/live_sources.h"
#include "lumbrel/about_page.h"
#include "lumbrel/bus.h"
#include "lumbrel/chat_page.h"
#include "lumbrel/monitor_page.h"
#include "lumbrel/settings_page.h"
#include "lumbrel/voice_page.h"
#include "skelda/chips_row.h"
#include "skelda/header_bar.h"
#include "skelda/home_activity.h"
#include "skelda/home_hero.h"
#include "skelda/home_quick_tools.h"
#include "skelda/home_stats.h"
#include "skelda/icons.h"
#include "skelda/input_bar.h"
#include "skelda/page_base.h"
#include "skelda/shown_timer.h"
#include "skelda/sidebar.h"
#include "skelda/status_bar.h"
#include "skelda/theme.h"
#include "startup/hooks.h"
#include "startup/keys.h"
#include "startup/modules.h"
#include "startup/start_trace.h"
#include "tuneset/tuneset.h"
#include "window/window_pages.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace ovix {

const QStringList PAGE_KEYS = {"home", "chat", "voice", "pc", "apps", "automation", "files",
                               "media", "web", "studio", "monitor", "settings", "about"};

namespace {

// A stored whole number: numbers are truncated, a text holding a whole number is read; anything
// else keeps the default.
int pref_int(const char* key, int def) {
    const zuvo::Json v = tuneset::get(QString::fromLatin1(key), def);
    if (v.is_number_integer()) return int(v.get<long long>());
    if (v.is_number()) return int(v.get<double>());
    if (v.is_string()) {
        bool ok = false;
        const int n = zuvo::strip(zuvo::qs(v.get<std::string>())).toInt(&ok);
        if (ok) return n;
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    zuvo::log_line(QStringLiteral("[ZUVO]"), QStringLiteral("setting %1 is not a whole number; using %2")
                                                   .arg(QString::fromLatin1(key)).arg(def));
    return def;
}

bool pref_bool(const char* key, bool def) { return zuvo::truthy(tuneset::get(QString::fromLatin1(key), def)); }

// The home page's column of cards: it asks for 430 px and yields down to 340 px to the hero
// beside it (whose minimum does not yield).
class SideColumn : public QScrollArea {
public:
    SideColumn() {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setMinimumWidth(340);
        setMaximumWidth(430);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setStyleSheet(QStringLiteral(
            "QScrollArea{background:transparent;border:none;}QScrollBar:vertical{background:transparent;width:8px;}"
            "QScrollBar::handle:vertical{background:rgba(255,255,255,0.18);border-radius:4px;min-height:30px;}"
            "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"));
    }
    QSize sizeHint() const override { return {430, QScrollArea::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {340, 0}; }
};

}  // namespace

OVIXWindow::OVIXWindow(std::optional<QString> api_key, Modules* modules, const WindowTiming& timing,
                       WorkerPrepare prepare_worker)
    : QMainWindow(nullptr), m_(modules ? *modules : mod()), timing_(timing), prepare_worker_(std::move(prepare_worker)) {
    // The model key the live session reads.
    if (api_key && !api_key->isEmpty()) m_.set_api_key(*api_key);
    else m_.set_api_key(qEnvironmentVariable("GEMINI_API_KEY"));
    Modules* mp = &m_;
    set_live_api_key_source([mp] { return mp->api_key(); });

    setWindowTitle(QStringLiteral("ZUVO — AI Voice Assistant v8.0 | ZUVO Coder"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setMinimumSize(1180, 720);
    resize(1440, 880);
    mode_ = QStringLiteral("ZUVO");
    mic_on_ = true;
    api_key_ = api_key;

    replace_timer_ = new QTimer(this);
    replace_timer_->setSingleShot(true);
    replace_timer_->setTimerType(Qt::PreciseTimer);
    connect(replace_timer_, &QTimer::timeout, this, [this] {
        if (closed_) return;
        if (replace_restart_) _restart_worker();
        else _start_worker();
    });

    finish_pending_ = finish_after_paint_flag();
    {
        const StartStep step(QStringLiteral("window ui"));
        _build_ui();
    }
    // No key because the credential store could not be read: the user is told why.
    if (m_.api_key().isEmpty() && !stored_key_problem().isEmpty()) chat_->add_warning(KEY_STORE_UNREADABLE_TEXT);
    voice_state_ = QStringLiteral("standby");
    screenread_until_ = 0.0;
    if (finish_pending_) {
        // Shown but never painted (covered, off screen): the rest comes all the same.
        QTimer::singleShot(timing_.finish_fallback_ms, this, [this] { _finish_start(); });
        return;
    }
    {
        const StartStep step(QStringLiteral("window parts"));
        _init_parts();
    }
    {
        const StartStep step(QStringLiteral("window session"));
        _start_worker();
    }
    // What the start-up made and dropped goes back to the system.
    malloc_trim(0);
}

OVIXWindow::~OVIXWindow() {
    replace_timer_->stop();
    // The hide events of the teardown must not reach the state gate: its check calls into
    // this window, which is no longer one once this destructor returns.
    if (state_gate_) {
        delete state_gate_;
        state_gate_ = nullptr;
    }
    if (state_timer_) state_timer_->stop();
    _retire_worker();
    // The parts call back into the window: they go while all of it is still there.
    _drop_parts();
    // The pages hold the bus: they go first, then the state writer, then the bus.
    delete takeCentralWidget();
    if (zuvo_coder_overlay_) delete zuvo_coder_overlay_;
    // Icons first drawn since the start are there at the next one.
    skelda::keep_icons();
    writer_.reset();
    bus_owner_.reset();
    // An ending session falls back to the process environment for the key.
    set_live_api_key_source({});
}

QString OVIXWindow::API_KEY() const { return m_.api_key(); }

bool OVIXWindow::replacement_pending() const { return replace_timer_->isActive(); }

void OVIXWindow::_build_ui() {
    using skelda::T;
    {
        const StartStep step(QStringLiteral("fonts"));
        skelda::load_fonts();
    }
    setStyleSheet(QStringLiteral("QMainWindow{background:") + T.bg + QStringLiteral(";}QWidget{color:") + T.text +
                  QStringLiteral(";font-family:'Poppins','Segoe UI Variable','Segoe UI',Arial;}"
                                 "QLabel{background:transparent;}"
                                 "QToolTip{background:#15121A;color:#fff;border:1px solid #FF2E43;padding:4px;}"));
    auto* shell = new QWidget;
    shell->setObjectName(QStringLiteral("shell"));
    shell->setStyleSheet(QStringLiteral("#shell{background:") + T.bg +
                         QStringLiteral(";border:1px solid rgba(255,46,67,0.28);}"));
    setCentralWidget(shell);
    auto* root = new QVBoxLayout(shell);
    root->setContentsMargins(1, 1, 1, 1);
    root->setSpacing(0);

    bus_owner_ = std::make_unique<lumbrel::Bus>();
    bus_ = bus_owner_.get();
    writer_ = std::make_unique<lumbrel::StateWriter>(*bus_);
    _put_start_state();

    // Each part goes into its place as it is made (every layout in its parent first): a widget
    // is styled where it is shown, once, not again with every move into a new parent.
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    root->addLayout(body, 1);

    std::optional<StartStep> bar_step(std::in_place, QStringLiteral("sidebar"));
    sidebar_ = new skelda::Sidebar(m_.HAS_HEXALOOM(), shell);
    connect(sidebar_, &skelda::Sidebar::sig_nav, this, &OVIXWindow::_on_nav);
    body->addWidget(sidebar_);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    body->addLayout(right, 1);

    bar_step.emplace(QStringLiteral("header"));
    std::vector<std::pair<QString, QString>> models;
    for (const LiveModel& lm : LIVE_MODELS) models.emplace_back(lm.key, lm.label);
    topbar_ = new skelda::HeaderBar(LIVE_MODEL_KEY.get(), models, shell);
    topbar_->set_session(false);  // offline until a live session is set up
    connect(topbar_, &skelda::HeaderBar::sig_mode, this, &OVIXWindow::_on_mode);
    connect(topbar_, &skelda::HeaderBar::sig_mic_select, this, &OVIXWindow::_on_mic_select);
    connect(topbar_, &skelda::HeaderBar::sig_api_change, this, &OVIXWindow::_on_api_change);
    connect(topbar_, &skelda::HeaderBar::sig_model, this, &OVIXWindow::_on_model_switch);
    connect(topbar_, &skelda::HeaderBar::sig_voice, this, &OVIXWindow::_on_voice);
    connect(topbar_, &skelda::HeaderBar::sig_camera, this, &OVIXWindow::_on_camera);
    connect(topbar_, &skelda::HeaderBar::sig_screenshare, this, &OVIXWindow::_on_screenshare);
    right->addWidget(topbar_);

    bar_step.reset();
    pages_ = new QStackedWidget;
    right->addWidget(pages_, 1);
    page_idx_.clear();

    // Home dashboard.
    std::optional<StartStep> page_step(std::in_place, QStringLiteral("page home"));
    auto* home = new QWidget;
    page_idx_[QStringLiteral("home")] = pages_->addWidget(home);
    auto* hl = new QHBoxLayout(home);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    orb_ = new skelda::HeroPanel(home);
    connect(orb_, &skelda::HeroPanel::sig_mode, this, &OVIXWindow::_on_listen_mode);
    connect(orb_, &skelda::HeroPanel::sig_orb, this, &OVIXWindow::_on_orb_tap);
    connect(orb_, &skelda::HeroPanel::sig_chip, this, &OVIXWindow::_on_hero_chip);
    hl->addWidget(orb_, 1);
    // The cards' column: 430 px where the hero keeps its own minimum beside it, narrower where
    // not; it scrolls where the window is too short for all three cards.
    // Made out of place: a scroll area made in its window keeps the plain style's bar width in
    // its layout, not its style sheet's 8 px.
    auto* side = new SideColumn;
    hl->addWidget(side);
    auto* cards = new QWidget;
    cards->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* sl = new QVBoxLayout(cards);
    sl->setContentsMargins(0, 0, 18, 12);
    sl->setSpacing(14);
    side->setWidget(cards);
    side->viewport()->setAutoFillBackground(false);
    // The bar (8 px) takes its place from the right margin.
    connect(side->verticalScrollBar(), &QScrollBar::rangeChanged, sl,
            [sl](int lo, int hi) { sl->setContentsMargins(0, 0, hi > lo ? 7 : 18, 12); });
    stats_ = new skelda::StatsCard(cards);
    sl->addWidget(stats_);
    quick_ = new skelda::QuickToolsCard(cards);
    connect(quick_, &skelda::QuickToolsCard::sig_tool, this, &OVIXWindow::_on_quick_tool);
    sl->addWidget(quick_, 1);
    recent_ = new skelda::RecentActivityCard(cards);
    connect(recent_, &skelda::RecentActivityCard::sig_view_all, this, [this] { _show_page(QStringLiteral("chat")); });
    sl->addWidget(recent_);

    page_step.emplace(QStringLiteral("page chat widget"));
    chat_ = new fennick::ChatWidget;

    page_step.reset();
    if (finish_pending_) {
        // Until the first paint has gone out, the other pages hold their places in the stack.
        for (const QString& key : PAGE_KEYS)
            if (key != QLatin1String("home")) page_idx_[key] = pages_->addWidget(new QWidget);
    } else {
        _build_pages();
    }

    bar_step.emplace(QStringLiteral("input bar, chips, status bar"));
    input_ = new skelda::InputBar(shell);
    connect(input_, &skelda::InputBar::sig_send, this, &OVIXWindow::_on_send_text);
    connect(input_, &skelda::InputBar::sig_mic, this, &OVIXWindow::_on_mic_toggle);
    connect(input_, &skelda::InputBar::sig_attach, this, &OVIXWindow::_on_attach);
    connect(input_, &skelda::InputBar::sig_image, this, &OVIXWindow::_on_camera);
    auto* irow = new QHBoxLayout;
    irow->setContentsMargins(40, 4, 22, 0);
    irow->addWidget(input_);
    right->addLayout(irow);

    chips_ = new skelda::ChipsRow(shell);
    connect(chips_, &skelda::ChipsRow::sig_chip, this, &OVIXWindow::_on_send_text);
    right->addWidget(chips_);

    statusbar_ = new skelda::StatusBar(shell);
    connect(statusbar_, &skelda::StatusBar::sig_globe, this, [this] { _on_nav(QStringLiteral("web")); });
    connect(statusbar_, &skelda::StatusBar::sig_keyboard, this, &OVIXWindow::_on_mic_select);
    connect(statusbar_, &skelda::StatusBar::sig_settings, this, [this] { _on_nav(QStringLiteral("settings")); });
    connect(statusbar_, &skelda::StatusBar::sig_fullscreen, this, &OVIXWindow::_toggle_fullscreen);
    connect(topbar_, &skelda::HeaderBar::sig_status_text, statusbar_, &skelda::StatusBar::set_status);
    root->addWidget(statusbar_);
    // The waveform and the hero's glow tick at one interval: while the hero animates, the waveform
    // ticks on its beat, and both repaint in one pass.
    connect(orb_, &skelda::HeroPanel::beat, statusbar_->wave, &skelda::Waveform::on_beat);
    connect(orb_, &skelda::HeroPanel::animating_changed, statusbar_->wave, &skelda::Waveform::set_led);
    statusbar_->wave->set_led(orb_->animating());

    bar_step.reset();
    ctrl_ = topbar_;

    // The bus: requests of the pages.
    connect(bus_, &lumbrel::Bus::prompt, this, &OVIXWindow::_on_send_text);
    connect(bus_, &lumbrel::Bus::goto_, this, &OVIXWindow::_on_nav);
    connect(bus_, &lumbrel::Bus::listen_mode, this, &OVIXWindow::_on_listen_mode);
    connect(bus_, &lumbrel::Bus::voice_toggle, this, &OVIXWindow::_on_voice);
    connect(bus_, &lumbrel::Bus::model_pick, this, &OVIXWindow::_on_model_switch);
    connect(bus_, &lumbrel::Bus::mic_select, this, &OVIXWindow::_on_mic_select);
    connect(bus_, &lumbrel::Bus::api_change, this, &OVIXWindow::_on_api_change);
    connect(bus_, &lumbrel::Bus::persona_toggle, this, &OVIXWindow::_on_mode);
    connect(bus_, &lumbrel::Bus::camera_toggle, this, &OVIXWindow::_on_camera);
    connect(bus_, &lumbrel::Bus::screenshare_toggle, this, &OVIXWindow::_on_screenshare);
    connect(bus_, &lumbrel::Bus::coder, this, &OVIXWindow::_open_zuvo_coder_prompt);
    connect(bus_, &lumbrel::Bus::hexaloom, this, &OVIXWindow::_open_hexaloom_prompt);
    connect(bus_, &lumbrel::Bus::fullscreen, this, &OVIXWindow::_toggle_fullscreen);
    connect(bus_, &lumbrel::Bus::always_on_top, this, &OVIXWindow::_on_always_top);
    connect(bus_, &lumbrel::Bus::toast, statusbar_, [this](const QString& text) { statusbar_->flash(text); });
    connect(bus_, &lumbrel::Bus::sens_changed, this, &OVIXWindow::_on_sens);

    listen_mode_ = QStringLiteral("continuous");

    state_timer_ = new QTimer(this);
    state_timer_->setInterval(timing_.publish_ms);
    connect(state_timer_, &QTimer::timeout, this, &OVIXWindow::_on_state_tick);
    // Out of sight, hidden (the floating orb in its place) or not yet shown, nothing reads the
    // map: the ticks wait until the window is seen again. The floating orb's look and menu follow
    // what they show as it changes (_orb_follows), and its menu is synced as it opens.
    state_gate_ = new skelda::ShownTimer(state_timer_, this, [this] { _on_state_tick(); });
    // Qt's pixmap cache wakes every 30 s to flush while it holds pictures. With nothing of the
    // window seen nothing paints: it is emptied (which stops its timer) and fills again on the
    // first paint.
    state_gate_->on_change([](bool running) {
        if (!running) QPixmapCache::clear();
    });

    zuvo_coder_overlay_ = nullptr;
    if (m_.HAS_ZUVO_CODER() && m_.scribbard()) {
        const StartStep step(QStringLiteral("coder overlay"));
        QDialog* overlay = m_.scribbard()->make_overlay(this);
        zuvo_coder_overlay_ = overlay;
        if (overlay) {
            connect(overlay, SIGNAL(sig_done(QString)), this, SLOT(_on_zuvo_coder_done(QString)));
            connect(overlay, SIGNAL(sig_error(QString)), this, SLOT(_on_zuvo_coder_error(QString)));
            zuvo::log_line(QStringLiteral("[ZUVO]"), QStringLiteral("ZUVO Coder overlay (QDialog) initialized"));
        }
    }
}

void OVIXWindow::_build_pages() {
    std::optional<StartStep> page_step(std::in_place, QStringLiteral("page voice"));
    p_voice_ = new lumbrel::VoicePage(bus_);
    page_step.emplace(QStringLiteral("page media"));
    MediaPageParts media = make_media_page(bus_);
    p_media_ = media.page;
    page_step.emplace(QStringLiteral("page studio"));
    StudioPageParts studio = make_studio_page(bus_);
    p_studio_ = studio.page;
    // The hand-off part listens to the studio engine itself.
    studio_engine_ = studio.engine;

    page_step.emplace(QStringLiteral("page chat"));
    QWidget* chat_page = new lumbrel::ChatPage(bus_, chat_);
    page_step.reset();

    // Pages that follow nothing of the window until shown: made when first shown once the
    // window has painted, each as it would have been made here.
    lumbrel::Bus* bus = bus_;
    const std::vector<std::pair<QString, std::function<QWidget*()>>> stack = {
        {"chat", [chat_page] { return chat_page; }},
        {"voice", [this] { return static_cast<QWidget*>(p_voice_); }},
        {"pc", [bus] { return make_desktop_page(QStringLiteral("pc"), bus); }},
        {"apps", [bus] { return make_desktop_page(QStringLiteral("apps"), bus); }},
        {"automation", [bus] { return make_desktop_page(QStringLiteral("automation"), bus); }},
        {"files", [bus] { return make_desktop_page(QStringLiteral("files"), bus); }},
        {"media", [this] { return p_media_; }},
        {"web", [bus] { return make_desktop_page(QStringLiteral("web"), bus); }},
        {"studio", [this] { return p_studio_; }},
        {"monitor", [bus] { return static_cast<QWidget*>(new lumbrel::SystemMonitorPage(bus)); }},
        {"settings", [bus] { return static_cast<QWidget*>(new lumbrel::SettingsPage(bus)); }},
        {"about", [bus] { return static_cast<QWidget*>(new lumbrel::AboutPage(bus)); }}};
    static const QStringList on_first_show = {"pc", "apps", "automation", "files", "web", "monitor", "settings", "about"};
    for (const auto& [key, make] : stack) {
        const auto held = page_idx_.find(key);
        if (held == page_idx_.end()) {
            std::optional<StartStep> step;
            if (on_first_show.contains(key)) step.emplace(QStringLiteral("page ") + key);
            page_idx_[key] = pages_->addWidget(make());
            continue;
        }
        if (on_first_show.contains(key)) {
            lazy_pages_[key] = make;
            continue;
        }
        _place_page(key, make());
    }
    cam_panel_widget_ = media.cam_holder;
}

void OVIXWindow::_place_page(const QString& key, QWidget* page) {
    // A place holder gives its index to the page.
    const int at = page_idx_.at(key);
    QWidget* holder = pages_->widget(at);
    pages_->insertWidget(at, page);
    pages_->removeWidget(holder);
    delete holder;
}

void OVIXWindow::set_finish_after_paint(bool on) { finish_after_paint_flag() = on; }

bool& OVIXWindow::finish_after_paint_flag() {
    static bool on = false;
    return on;
}

void OVIXWindow::_finish_start() {
    if (!finish_pending_) return;
    finish_pending_ = false;
    // The camera check's child runs beside the pages, not beside the start before the first paint;
    // the session's start below takes its answer.
    m_.trevix()->start_camera_check();
    {
        const StartStep step(QStringLiteral("pages after the first paint"));
        _build_pages();
    }
    if (closed_) return;
    {
        const StartStep step(QStringLiteral("window parts"));
        _init_parts();
    }
    {
        const StartStep step(QStringLiteral("window session"));
        _start_worker();
    }
    {
        // The icons drawn for this start are read back at the next one.
        const StartStep step(QStringLiteral("icons kept"));
        skelda::keep_icons();
    }
    // What the start-up made and dropped goes back to the system.
    malloc_trim(0);
}

bool OVIXWindow::event(QEvent* e) {
    const bool done = QMainWindow::event(e);
    if (finish_pending_ && e->type() == QEvent::Paint) {
        // After this frame has been flushed.
        QTimer::singleShot(0, this, [this] { _finish_start(); });
    }
    return done;
}

void OVIXWindow::_put_start_state() {
    zuvo::Json& st = writer_->state();
    st["edge_glow"] = _load_edge_pref();
    st["orb_on_minimize"] = pref_bool("orb_on_minimize", true);
    st["orb_float_size"] = pref_int("float_orb_size", 96);
    st["orb_ui_scale"] = pref_int("orb_ui_scale", 100);
    st["guardian"] = pref_bool("guardian", false);
    st["guardian_interval"] = pref_int("guardian_interval", 45);
    bool autostart = false;
    if (m_.HAS_ORB() && m_._autostart()) {
        try {
            autostart = m_._autostart()->is_enabled();
        } catch (const std::exception& e) {
            zuvo::log_line(QStringLiteral("[ZUVO]"), QStringLiteral("autostart: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
        }
    }
    st["autostart"] = autostart;
}

void OVIXWindow::_show_page(const QString& name) {
    _finish_start();
    const QString key = name == QLatin1String("vision") ? QStringLiteral("media") : name;
    const auto lazy = lazy_pages_.find(key);
    if (lazy != lazy_pages_.end()) {
        const std::function<QWidget*()> make = std::move(lazy->second);
        lazy_pages_.erase(lazy);
        _place_page(key, make());
    }
    const auto it = page_idx_.find(key);
    if (it == page_idx_.end()) {
        pages_->setCurrentIndex(0);
        sidebar_->set_active(QStringLiteral("home"));
        return;
    }
    pages_->setCurrentIndex(it->second);
    sidebar_->set_active(key);
}

void OVIXWindow::_toggle_fullscreen() {
    if (isFullScreen()) showNormal();
    else showFullScreen();
}

void OVIXWindow::_on_always_top(bool on) {
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    show();
}

void OVIXWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (zuvo_coder_overlay_ && zuvo_coder_overlay_->isVisible()) {
        // Over the window, below its 40-pixel top band.
        const QRect g = geometry();
        zuvo_coder_overlay_->setGeometry(g.x(), g.y() + 40, g.width(), std::max(0, g.height() - 40));
    }
}

}  // namespace ovix
#include "moc_window.cpp"
