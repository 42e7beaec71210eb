#include "window/vision_forward.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "startup/modules.h"
#include "zuvo/log.h"

namespace ovix {

namespace {

const QString kCamFirstFrame = QStringLiteral(
    "Camera ka REAL frame abhi tumhe mil gaya hai. Sirf wahi batao jo frame mein sach mein dikh raha hai. Andaza ya "
    "kalpana mat karo; jo clear na dikhe wo bolo 'clear nahi dikh raha'.");
const QString kScreenFirstFrame = QStringLiteral(
    "User ne screen sharing ON kar di hai aur screen ka REAL frame tumhe mil gaya hai. Sirf wahi batao jo frame mein "
    "sach mein dikh raha hai — andaza mat lagao. Chhota sa bolo ki ab tum screen dekh sakti ho aur poocho kya madad "
    "chahiye.");
const QString kCamOnOff = QStringLiteral("🎥  Camera On/Off");

}  // namespace

VisionForward::VisionForward(WindowHost& host, Modules& mods, const PartTimings& timings, QObject* parent)
    : QObject(parent), host_(host), mods_(mods), timings_(timings) {
    _init_cam_vision();
    _init_screenshare();
}

void shutdown_screen_share(panecast::ScreenShareManager* mgr) {
    // The component's own shutdown ends its capture for good; a manager without one is stopped.
    QObject* o = mgr->object();
    if (!o || !QMetaObject::invokeMethod(o, "shutdown", Qt::DirectConnection)) mgr->stop();
}

VisionForward::~VisionForward() {
    // The managers' signals are gone with them; their objects may still hold queued calls.
    if (cv_mgr_ && cv_mgr_->object()) disconnect(cv_mgr_->object(), nullptr, this, nullptr);
    if (ss_mgr_ && ss_mgr_->object()) disconnect(ss_mgr_->object(), nullptr, this, nullptr);
}

bool VisionForward::camera_active() const { return mods_.HAS_CAM_VISION() && cv_mgr_ && cv_mgr_->is_active(); }
bool VisionForward::sharing_active() const { return mods_.HAS_SCREEN_SHARE() && ss_mgr_ && ss_mgr_->is_active(); }

void VisionForward::shutdown() {
    if (mods_.HAS_CAM_VISION() && cv_mgr_) cv_mgr_->shutdown();
    if (mods_.HAS_SCREEN_SHARE() && ss_mgr_) shutdown_screen_share(ss_mgr_.get());
}

void VisionForward::_edge() {
    if (update_edge_glow) update_edge_glow();
}

// ---- camera vision ----

void VisionForward::_init_cam_vision() {
    cv_mgr_ = mods_.camera_vision()->make_manager();
    QWidget* holder = host_.cam_panel_holder();
    QLayout* layout = holder ? holder->layout() : nullptr;
    if (mods_.HAS_CAM_VISION() && cv_mgr_) {
        if (layout) {
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        _cv_panel = mods_.camera_vision()->make_panel(cv_mgr_.get(), holder);
        if (_cv_panel) {
            connect(_cv_panel, SIGNAL(sig_describe_now()), this, SLOT(_on_cv_describe_now()));
            if (layout) layout->addWidget(_cv_panel);
        }
        if (QObject* o = cv_mgr_->object()) {
            connect(o, SIGNAL(sig_started()), this, SLOT(_on_cv_started()));
            connect(o, SIGNAL(sig_stopped()), this, SLOT(_on_cv_stopped()));
            connect(o, SIGNAL(sig_error(QString)), this, SLOT(_on_cv_error(QString)));
            connect(o, SIGNAL(sig_vision_frame(QString)), this, SLOT(_on_cv_frame(QString)));
            connect(o, SIGNAL(sig_status(QString)), this, SLOT(_on_cv_status(QString)));
            connect(o, SIGNAL(sig_ui_frame(QImage)), this, SLOT(_on_cv_ui_frame(QImage)));
        }
        return;
    }
    if (!layout) return;
    auto* label = new QLabel(QStringLiteral("📷 Camera Vision\nnot available\nInstall OpenCV (libopencv-dev) and the "
                                            "glimmet module to use the camera"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color:#334455;font-size:12px;background:transparent;padding:20px;"));
    label->setWordWrap(true);
    layout->addWidget(label);
}

void VisionForward::_on_cv_frame(const QString& b64_jpeg) {
    if (!host_.has_worker()) return;
    host_.push_screen_frame(b64_jpeg);
    if (_cv_first_frame_pending) {
        _cv_first_frame_pending = false;
        QTimer::singleShot(timings_.first_frame_note_ms, Qt::PreciseTimer, this, [this]() {
            if (host_.has_worker()) host_.send_text(kCamFirstFrame);
        });
    }
}

void VisionForward::_on_cv_describe_now() {
    if (!host_.has_worker() || !mods_.HAS_CAM_VISION() || !cv_mgr_) return;
    WindowHost* host = &host_;
    cv_mgr_->describe_now([host]() { return host->worker_ws(); }, [host]() { return host->worker_loop(); });
    host_.add_sys(QStringLiteral("👁 Camera frame capture hua — ZUVO dekh rahi hai..."));
}

void VisionForward::_on_cv_started() {
    host_.add_sys(QStringLiteral("📷 Camera Vision ON — pehla frame bhej rahi hoon..."));
    host_.update_camera_status(true);
    host_.set_cam_button_text(QStringLiteral("Camera Off"));
    _cv_first_frame_pending = true;
    _edge();
    QTimer::singleShot(timings_.no_frame_check_ms, Qt::PreciseTimer, this, [this]() {
        if (_cv_first_frame_pending && cv_mgr_ && cv_mgr_->is_active()) {
            _cv_first_frame_pending = false;
            host_.add_error(QStringLiteral("Camera ka frame ZUVO tak nahi pahunch raha — Gemini session connect nahi "
                                           "hai ya camera block hai."));
        }
    });
}

void VisionForward::_on_cv_stopped() {
    _edge();
    host_.add_sys(QStringLiteral("📷 Camera Vision OFF"));
    host_.update_camera_status(false);
    host_.set_cam_button_text(kCamOnOff);
    if (host_.has_worker()) host_.send_text(QStringLiteral("Camera band ho gayi. Normal mode."));
}

void VisionForward::_on_cv_error(const QString& err) {
    host_.add_error(QStringLiteral("Camera: ") + err);
    host_.update_camera_status(false);
    host_.set_cam_button_text(kCamOnOff);
}

void VisionForward::_on_cv_status(const QString& text) { host_.add_sys(text); }
void VisionForward::_on_cv_ui_frame(const QImage& img) { host_.update_camera_frame(img); }

// ---- screen share ----

void VisionForward::_init_screenshare() {
    ss_mgr_ = mods_.screen_share()->make_manager(1.0);
    if (!mods_.HAS_SCREEN_SHARE() || !ss_mgr_) return;
    if (QObject* o = ss_mgr_->object()) {
        connect(o, SIGNAL(sig_started()), this, SLOT(_on_ss_started()));
        connect(o, SIGNAL(sig_stopped()), this, SLOT(_on_ss_stopped()));
        connect(o, SIGNAL(sig_error(QString)), this, SLOT(_on_ss_error(QString)));
        connect(o, SIGNAL(sig_status(QString)), this, SLOT(_on_ss_status(QString)));
        connect(o, SIGNAL(sig_frame_ready(QString)), this, SLOT(_on_ss_frame(QString)));
    }
}

void VisionForward::_on_ss_frame(const QString& b64_jpeg) {
    if (!host_.has_worker()) return;
    host_.push_screen_frame(b64_jpeg);
    if (_ss_first_frame_pending) {
        _ss_first_frame_pending = false;
        QTimer::singleShot(timings_.first_frame_note_ms, Qt::PreciseTimer, this, [this]() {
            if (host_.has_worker()) host_.send_text(kScreenFirstFrame);
        });
    }
}

void VisionForward::_on_ss_started() {
    host_.set_screen_button_sharing(true);
    host_.update_screenshare_status(true);
    host_.add_screen_share_badge(true);
    host_.set_orb_state(QStringLiteral("screenshare"));
    host_.set_status(QStringLiteral("screenshare"), QStringLiteral("SCREEN SHARE ▣"));
    _ss_first_frame_pending = true;
    _edge();
}

void VisionForward::_on_ss_stopped() {
    host_.set_screen_button_sharing(false);
    host_.update_screenshare_status(false);
    host_.add_screen_share_badge(false);
    host_.set_orb_state(QStringLiteral("idle"));
    host_.set_status(QStringLiteral("standby"), QStringLiteral("STANDBY"));
    _ss_first_frame_pending = false;
    _edge();
    if (host_.has_worker()) host_.send_text(QStringLiteral("Screen sharing band ho gayi. Ab normal conversation mode."));
}

void VisionForward::_on_ss_error(const QString& err) {
    host_.add_error(QStringLiteral("Screen share error: ") + err);
    host_.set_screen_button_sharing(false);
    host_.update_screenshare_status(false);
}

void VisionForward::_on_ss_status(const QString& text) { host_.add_sys(text); }

void VisionForward::_on_screenshare() {
    if (!mods_.HAS_SCREEN_SHARE() || !ss_mgr_) {
        host_.add_error(QStringLiteral("Screen share module missing — build modules/panecast with Qt 5 Gui screen "
                                       "capture and the Qt JPEG image plugin (sudo apt-get install qtbase5-dev "
                                       "libqt5gui5)"));
        return;
    }
    ss_mgr_->toggle();
}

}  // namespace ovix
#include "moc_vision_forward.cpp"
