// The camera scan thread, the scan window and its three runners.
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "vizmorn/face.h"
#include "zuvo/clock.h"
#include "zuvo/log.h"
#include "zuvo/window_system.h"

namespace vizmorn {

namespace {
void say_scan(const QString& line) { zuvo::log_line(QString(), line); }
const bool types_registered = [] {
    qRegisterMetaType<cv::Mat>("cv::Mat");
    qRegisterMetaType<std::vector<vizmorn::FaceRect>>("std::vector<vizmorn::FaceRect>");
    return true;
}();

cv::Mat to_mat(const zuvo::platform::CameraFrame& f) {
    return cv::Mat(f.height, f.width, CV_8UC3, const_cast<char*>(f.bgr.constData())).clone();
}

// Camera threads whose window could not wait for them; they end by their time-out.
void keep_until_finished(CameraThread* t) {
    t->setParent(nullptr);
    QObject::disconnect(t, nullptr, nullptr, nullptr);
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    if (t->isFinished()) t->deleteLater();
}
}  // namespace

// ---------------- camera thread ----------------

CameraThread::CameraThread(const QString& mode, QObject* parent) : QThread(parent), mode(mode) {}

CameraThread::~CameraThread() {
    stop();
    wait();
}

void CameraThread::set_saved(const cv::Mat& img) { saved_img_ = img.clone(); }
void CameraThread::stop() { running_ = false; }

std::optional<double> CameraThread::face_stable() const {
    const double v = face_stable_.load();
    if (v < 0) return std::nullopt;
    return v;
}

std::unique_ptr<zuvo::platform::CameraDevice> CameraThread::_open_cam() {
    using zuvo::platform::CaptureBackend;
    using zuvo::platform::CameraProperty;
    for (CaptureBackend backend : {CaptureBackend::DirectShow, CaptureBackend::Any})
        for (int idx = 0; idx < 4; ++idx) {
            try {
                std::unique_ptr<zuvo::platform::CameraDevice> cap = zuvo::platform::cameras().open(idx, backend);
                zuvo::platform::CameraFrame test;
                if (cap && cap->is_opened() && cap->read(test) && !test.empty()) {
                    cap->set(CameraProperty::FrameWidth, 640);
                    cap->set(CameraProperty::FrameHeight, 480);
                    cap->set(CameraProperty::Fps, 30);
                    say_scan(QStringLiteral("[Cam] idx=%1 OK").arg(idx));
                    return cap;
                }
                if (cap) cap->release();
            } catch (const std::exception& e) {
                say_scan(QStringLiteral("[Cam] %1: ").arg(idx) + QString::fromUtf8(e.what()));
            }
        }
    return nullptr;
}

void CameraThread::_handle_enroll(const cv::Mat& frame, const std::vector<FaceRect>& faces) {
    const cv::Mat region = _get_best_face_roi(frame, faces);
    if (region.empty()) {
        emit sig_quality(false, QStringLiteral("LOW QUALITY"), 0);
        face_stable_ = -1.0;
        return;
    }
    const Quality q = _check_face_quality(region);
    emit sig_quality(q.ok, q.reason, q.score);
    if (!q.ok) {
        face_stable_ = -1.0;
        return;
    }
    const double now = zuvo::clock().wall();
    if (face_stable_.load() < 0) face_stable_ = now;
    if (now - face_stable_.load() >= STABLE_FACE_TIME) {
        captured_roi = region.clone();
        running_ = false;
    }
}

bool is_face_match(double score) { return score > FACE_MATCH_THRESHOLD; }

double CameraThread::_handle_verify(const cv::Mat& frame, const std::vector<FaceRect>& faces) {
    if (saved_img_.empty()) return 0.0;
    const cv::Mat region = _get_best_face_roi(frame, faces);
    if (region.empty()) return 0.0;
    const double score = _cmp(saved_img_, region);
    if (is_face_match(score)) {
        verified = true;
        running_ = false;
    }
    return score;
}

void CameraThread::run() {
    std::unique_ptr<zuvo::platform::CameraDevice> cap = _open_cam();
    if (!cap) {
        emit sig_no_cam();
        return;
    }
    const bool enroll = mode == QLatin1String("enroll");
    const double t0 = zuvo::clock().wall();
    while (running_ && zuvo::clock().wall() - t0 < CAMERA_TIMEOUT) {
        try {
            zuvo::platform::CameraFrame raw;
            if (!cap->read(raw) || raw.empty()) {
                zuvo::clock().sleep(0.030);
                continue;
            }
            cv::Mat frame;
            cv::flip(to_mat(raw), frame, 1);
            cv::Mat gray;
            cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
            const std::vector<FaceRect> faces = detect_faces(gray);
            emit sig_frame(frame.clone());
            if (!faces.empty()) {
                double conf = 0.0;
                if (enroll) _handle_enroll(frame, faces);
                else conf = _handle_verify(frame, faces);
                emit sig_roi_info(frame.clone(), faces, conf);
                if (!running_) break;
            } else {
                face_stable_ = -1.0;
                emit sig_roi_info(frame.clone(), {}, 0.0);
            }
            zuvo::clock().sleep(0.025);
        } catch (const std::exception& e) {
            // A frame the steps cannot handle ends the scan as a time-out does.
            say_scan(QStringLiteral("[Cam] ") + QString::fromUtf8(e.what()));
            break;
        }
    }
    cap->release();
    emit sig_done();
}

// ---------------- window ----------------

VizmornWindow::VizmornWindow(const QString& mode_) : QMainWindow(nullptr), mode(mode_) {
    const bool enroll = mode == QLatin1String("enroll");
    setWindowTitle(QStringLiteral("KESMAR \u2014 Biometric Authentication v8"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(720, 580);
    setStyleSheet(QStringLiteral("QMainWindow { background: #020814; }"));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        move((g.width() - width()) / 2, (g.height() - height()) / 2);
    } else {
        move(150, 100);
    }

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setStyleSheet(QStringLiteral(
        "#panel { background: #020814; border: 2px solid rgba(0,212,255,100); border-radius: 18px; }"));
    auto* lay = new QVBoxLayout(panel);
    lay->setContentsMargins(18, 18, 18, 14);
    lay->setSpacing(8);
    _title_lbl = new QLabel(enroll ? QStringLiteral("\u25C8  FACE  REGISTRATION  \u2014  KESMAR  v8")
                                   : QStringLiteral("\u25C8  BIOMETRIC  VERIFICATION  \u2014  KESMAR  v8"));
    _title_lbl->setAlignment(Qt::AlignCenter);
    _title_lbl->setStyleSheet(QStringLiteral(
        "color: rgba(0,212,255,230); font-family: 'Courier New'; font-size: 12px; font-weight: bold;"
        " background: transparent; border: none; padding: 4px 0px;"));
    lay->addWidget(_title_lbl);
    _cam_lbl = new QLabel(QStringLiteral("\u25C8  INITIALIZING BIOMETRIC SCANNER..."));
    _cam_lbl->setFixedSize(684, 430);
    _cam_lbl->setAlignment(Qt::AlignCenter);
    _cam_lbl->setStyleSheet(QStringLiteral(
        "font-family: 'Courier New'; font-size: 11pt; color: rgba(0,212,255,180); background: #000008;"
        " border: 1px solid rgba(0,212,255,45); border-radius: 10px;"));
    lay->addWidget(_cam_lbl, 0, Qt::AlignHCenter);
    _overlay = new ScanOverlay(_cam_lbl);
    _overlay->setFixedSize(684, 430);
    _overlay->move(0, 0);
    _overlay->show();
    _overlay->raise();
    auto* row = new QHBoxLayout;
    _status_lbl = new QLabel(QStringLiteral("LOADING BIOMETRIC ENGINE..."));
    _status_lbl->setStyleSheet(QStringLiteral(
        "color: rgba(0,212,255,200); font-family: 'Courier New'; font-size: 10px; background: transparent; border: none;"));
    _quality_lbl = new QLabel;
    _quality_lbl->setStyleSheet(QStringLiteral(
        "color: rgba(255,200,0,180); font-family: 'Courier New'; font-size: 9px; background: transparent; border: none;"));
    auto* abort = new QPushButton(QStringLiteral("\u2715  ABORT"));
    abort->setObjectName(QStringLiteral("abort"));
    abort->setFixedSize(96, 30);
    abort->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(255,40,40,0.12); border: 1px solid rgba(255,80,80,120); border-radius: 7px;"
        " color: rgba(255,110,110,210); font-family: 'Courier New'; font-size: 9px; }"
        " QPushButton:hover { background: rgba(255,40,40,0.30); }"));
    connect(abort, &QPushButton::clicked, this, [this] { _abort(); });
    row->addWidget(_status_lbl);
    row->addStretch();
    row->addWidget(_quality_lbl);
    row->addStretch();
    row->addWidget(abort);
    lay->addLayout(row);
    setCentralWidget(panel);

    scan_start = [this] { _start_scan(); };
    QTimer::singleShot(350, Qt::PreciseTimer, this, [this] {
        if (scan_start) scan_start();
    });
}

VizmornWindow::~VizmornWindow() {
    beep_.stop();
    if (_cam) {
        _cam->stop();
        if (!_cam->wait(1000)) keep_until_finished(_cam);
        else delete _cam;
        _cam = nullptr;
    }
}

bool VizmornWindow::run() {
    show();
    raise();
    activateWindow();
    try {  // restore and bring to the front; failures are ignored
        auto& ws = zuvo::platform::window_system();
        ws.activate(zuvo::platform::WindowId(winId()));
    } catch (...) {
        // the window is shown and raised already
    }
    QCoreApplication::processEvents();
    loop_.exec();
    return result_;
}

void VizmornWindow::_connect_cam() {
    connect(_cam, &CameraThread::sig_frame, this, [this](cv::Mat f) { _on_frame(f); }, Qt::QueuedConnection);
    connect(_cam, &CameraThread::sig_roi_info, this,
            [this](cv::Mat f, std::vector<FaceRect> faces, double s) { _on_roi(f, faces, s); }, Qt::QueuedConnection);
    connect(_cam, &CameraThread::sig_done, this, [this] { _on_done(); }, Qt::QueuedConnection);
    connect(_cam, &CameraThread::sig_no_cam, this, [this] { _on_no_cam(); }, Qt::QueuedConnection);
    connect(_cam, &CameraThread::sig_quality, this,
            [this](bool ok, QString reason, int score) { _on_quality(ok, reason, score); }, Qt::QueuedConnection);
}

void VizmornWindow::_start_scan(const cv::Mat& saved_img) {
    snd_start();
    beep_.start();
    if (mode == QLatin1String("enroll")) {
        KESMAR_say(QStringLiteral("Face registration starting. Please look into the camera and hold still."));
        _st(QStringLiteral("ALIGN FACE IN FRAME \u2014 HOLD STILL"));
        _overlay->set_status(QStringLiteral("CENTER YOUR FACE"), 0, QStringLiteral("scan"));
    } else {
        KESMAR_say(QStringLiteral("Identity verification required. Please look into the camera."));
        _st(QStringLiteral("SCANNING \u2014 LOOK INTO CAMERA"));
        _overlay->set_status(QStringLiteral("SCANNING BIOMETRICS"), 0, QStringLiteral("scan"));
    }
    _cam = new CameraThread(mode, this);
    if (!saved_img.empty()) _cam->set_saved(saved_img);
    _connect_cam();
    _cam->start();
}

void VizmornWindow::_on_frame(const cv::Mat& frame) {
    try {
        cv::Mat rgb;
        cv::cvtColor(frame, rgb, cv::COLOR_BGR2RGB);
        const QImage img(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888);
        const QPixmap pix = QPixmap::fromImage(img.copy())
                                .scaled(684, 430, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QRect crop((pix.width() - 684) / 2, (pix.height() - 430) / 2, 684, 430);
        _cam_lbl->setPixmap(pix.copy(crop));
        _overlay->raise();
    } catch (const std::exception& e) {
        say_scan(QStringLiteral("[Frame] ") + QString::fromUtf8(e.what()));
    }
}

void VizmornWindow::_on_roi(const cv::Mat&, const std::vector<FaceRect>& faces, double similarity) {
    if (faces.empty()) {
        _overlay->set_status(QStringLiteral("NO FACE \u2014 MOVE CLOSER"), 0, QStringLiteral("scan"));
        _st(QStringLiteral("NO FACE DETECTED \u2014 ADJUST POSITION"));
        return;
    }
    if (mode == QLatin1String("enroll")) {
        const std::optional<double> since = _cam ? _cam->face_stable() : std::nullopt;
        if (since) {
            const int p = std::min(100, int((zuvo::clock().wall() - *since) / STABLE_FACE_TIME * 100));
            _overlay->set_status(QStringLiteral("HOLD STILL \u2014 %1%").arg(p), p, QStringLiteral("scan"));
            _st(QStringLiteral("CAPTURING BIOMETRIC DATA... %1%").arg(p));
        } else {
            _overlay->set_status(QStringLiteral("FACE DETECTED \u2014 CHECKING QUALITY"), 0, QStringLiteral("scan"));
            _st(QStringLiteral("CHECKING IMAGE QUALITY..."));
        }
        return;
    }
    const int p = std::min(99, int(similarity * 130));
    const QString caption = is_face_match(similarity) ? QStringLiteral("MATCH FOUND") : QStringLiteral("ANALYZING");
    _overlay->set_status(caption, p, QStringLiteral("scan"));
    _st(QStringLiteral("CROSS-REFERENCING... %1%").arg(p));
}

void VizmornWindow::_on_quality(bool ok, const QString& reason, int score) {
    _quality_lbl->setText(ok ? QStringLiteral("\u2713 QUALITY: %1").arg(score) : QStringLiteral("\u26A0 ") + reason);
}

void VizmornWindow::_on_done() {
    beep_.stop();
    const bool enroll = mode == QLatin1String("enroll");
    bool ok;
    int delay;
    if (enroll && _cam && !_cam->captured_roi.empty()) {
        _overlay->set_status(QStringLiteral("BIOMETRIC REGISTERED"), 100, QStringLiteral("success"));
        _st(QStringLiteral("\u2713  FACE REGISTERED SUCCESSFULLY"));
        KESMAR_say(QStringLiteral("Face registered. Device locked to this machine. Welcome to KESMAR."));
        snd_ok();
        ok = true;
        delay = 2600;
    } else if (enroll) {
        _overlay->set_status(QStringLiteral("CAPTURE FAILED \u2014 RETRY"), 0, QStringLiteral("fail"));
        _st(QStringLiteral("\u2715  ENSURE GOOD LIGHTING & FACE VISIBILITY"));
        KESMAR_say(QStringLiteral("Face capture failed. Please ensure good lighting and try again."));
        snd_fail();
        ok = false;
        delay = 2400;
    } else if (_cam && _cam->verified) {
        _overlay->set_status(QStringLiteral("IDENTITY CONFIRMED"), 100, QStringLiteral("success"));
        _st(QStringLiteral("\u2713  ACCESS GRANTED"));
        KESMAR_say(QStringLiteral("Identity verified. Welcome back. Access granted."));
        snd_ok();
        ok = true;
        delay = 2000;
    } else {
        _overlay->set_status(QStringLiteral("ACCESS DENIED"), 0, QStringLiteral("fail"));
        _st(QStringLiteral("\u2715  FACE NOT RECOGNIZED"));
        KESMAR_say(QStringLiteral("Face not recognized. Access denied."));
        snd_fail();
        ok = false;
        delay = 2600;
    }
    QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, ok] { _close_finish(ok); });
}

void VizmornWindow::_on_no_cam() {
    beep_.stop();
    _overlay->set_status(QStringLiteral("CAMERA UNAVAILABLE"), 0, QStringLiteral("warn"));
    _st(QStringLiteral("\u26A0  NO CAMERA FOUND \u2014 FACE CHECK CANNOT RUN"));
    KESMAR_say(QStringLiteral("No camera found. The face check cannot run."));
    QTimer::singleShot(1800, Qt::PreciseTimer, this, [this] { _close_finish(false); });
}

void VizmornWindow::_stop_cam(int wait_ms) {
    if (_cam && _cam->isRunning()) {
        _cam->stop();
        _cam->wait(wait_ms);
    }
}

void VizmornWindow::_close_finish(bool result) {
    hide();
    _stop_cam(800);
    _finish(result);
}

void VizmornWindow::_finish(bool result) {
    result_ = result;
    QTimer::singleShot(0, this, [this] { loop_.quit(); });
}

void VizmornWindow::_abort() {
    beep_.stop();
    if (_cam) {
        _cam->stop();
        _cam->wait(1500);
    }
    _close_finish(false);
}

void VizmornWindow::closeEvent(QCloseEvent* ev) {
    beep_.stop();
    _stop_cam(1000);
    QMainWindow::closeEvent(ev);
}

void VizmornWindow::_st(const QString& txt) { _status_lbl->setText(txt); }

// ---------------- runners ----------------

std::pair<bool, cv::Mat> _run_enroll_window() {
    auto win = std::make_unique<VizmornWindow>(QStringLiteral("enroll"));
    const bool ok = win->run();
    cv::Mat face;
    if (ok && win->_cam) face = win->_cam->captured_roi.clone();
    win->close();
    win.reset();
    return {ok, face};
}

bool _run_verify_window(const cv::Mat& saved_img) {
    auto win = std::make_unique<VizmornWindow>(QStringLiteral("verify"));
    VizmornWindow* w = win.get();
    const cv::Mat img = saved_img.clone();
    w->scan_start = [w, img] { w->_start_scan(img); };
    const bool result = w->run();
    win->close();
    win.reset();
    return result;
}

void _show_error_win(const QString& status, const QString& msg) {
    auto win = std::make_unique<VizmornWindow>(QStringLiteral("verify"));
    win->show();
    win->raise();
    win->_overlay->set_status(status, 0, QStringLiteral("fail"));
    win->_st(msg);
    QCoreApplication::processEvents();
    zuvo::clock().sleep(3.0);
    win->close();
    win.reset();
}

}  // namespace vizmorn
