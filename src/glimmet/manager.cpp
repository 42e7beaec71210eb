#include "glimmet/manager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "glimmet/live_send.h"
#include "zuvo/clock.h"
#include "zuvo/log.h"

namespace glimmet::vision {

const char* const DESCRIBE_PROMPT =
    "Yeh camera se liya hua REAL frame hai. Sirf wahi describe karo jo is image mein sach mein dikh raha hai — "
    "objects, text, log, environment. Andaza ya kalpana bilkul mat karo; jo clear na dikhe wo bolo 'clear nahi "
    "dikh raha'.";

namespace {

const QString TAG = QStringLiteral("[CameraVision]");

double monotonic_now() { return zuvo::clock().monotonic(); }

}  // namespace

CameraVisionManager::CameraVisionManager() : QObject(nullptr) {
    pull_.setInterval(33);
    stats_.setInterval(1000);
    connect(&pull_, &QTimer::timeout, this, &CameraVisionManager::_pull_frame);
    connect(&stats_, &QTimer::timeout, this, &CameraVisionManager::_emit_stats);
    restart_.setSingleShot(true);
    connect(&restart_, &QTimer::timeout, this, &CameraVisionManager::start);
}

CameraVisionManager::~CameraVisionManager() {
    // Threads still finishing delete themselves once done; their reports no longer reach here.
    restart_.stop();
    if (thread_) {
        thread_->request_stop();
        thread_ = nullptr;
    }
    for (const QPointer<CameraVisionThread>& t : dying_)
        if (t) t->request_stop();
}

std::optional<int> CameraVisionManager::camera_index() const {
    if (thread_) {
        if (auto open = thread_->cam_index_open()) return open;
    }
    return cam_index_;
}

void CameraVisionManager::_wait_dying() {
    const auto copy = dying_;
    for (const QPointer<CameraVisionThread>& t : copy)
        if (t) t->wait(finish_wait_ms);
}

void CameraVisionManager::_retire(CameraVisionThread* thread) {
    // A thread object lives until its run has ended, whoever dropped it and however late.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
}

void CameraVisionManager::start() {
    if (active_) return;
    restart_.stop();
    _wait_dying();
    auto* t = new CameraVisionThread(vision_fps_, cam_index_, mirror_);
    t->set_auto_vision(auto_mode_);
    connect(t, &CameraVisionThread::state_changed, this, [this, t](const QString& s) { _on_state(t, s); },
            Qt::QueuedConnection);
    connect(t, &CameraVisionThread::vision_frame_ready, this, [this, t](const QString& b) { _on_vision(t, b); },
            Qt::QueuedConnection);
    connect(t, &CameraVisionThread::error, this, [this, t](const QString& e) { _on_error(t, e); },
            Qt::QueuedConnection);
    _retire(t);
    thread_ = t;
    active_ = true;
    last_seq_ = 0;
    tick_ = 0;
    t->start_capture();
    pull_.start();
    stats_.start();
    emit sig_state(QStringLiteral("connecting"));
    emit sig_started();
    emit sig_status(QStringLiteral("📷  Camera Vision ACTIVE"));
}

void CameraVisionManager::stop() {
    // A restart still pending from a camera change is cancelled: stopped means stopped.
    restart_.stop();
    if (!active_) return;
    active_ = false;
    pull_.stop();
    stats_.stop();
    CameraVisionThread* t = thread_;
    thread_ = nullptr;
    if (t) {
        t->request_stop();
        dying_.append(QPointer<CameraVisionThread>(t));
        connect(t, &QThread::finished, this, [this, t] {
            for (int i = dying_.size() - 1; i >= 0; --i)
                if (dying_[i].data() == t || !dying_[i]) dying_.removeAt(i);
        });
    }
    emit sig_state(QStringLiteral("off"));
    emit sig_stopped();
    emit sig_status(QStringLiteral("📷  Camera Vision stopped"));
}

void CameraVisionManager::toggle() {
    if (active_) stop();
    else start();
}

void CameraVisionManager::shutdown() {
    stop();
    _wait_dying();
}

void CameraVisionManager::set_auto_vision(bool on) {
    auto_mode_ = on;
    if (thread_) thread_->set_auto_vision(on);
}

void CameraVisionManager::set_vision_fps(double fps) {
    vision_fps_ = fps;
    if (thread_) thread_->set_vision_fps(fps);
}

void CameraVisionManager::set_mirror(bool on) {
    mirror_ = on;
    if (thread_) thread_->set_mirror(on);
}

void CameraVisionManager::set_camera_index(std::optional<int> idx) {
    cam_index_ = idx;
    if (!active_) return;
    stop();
    restart_.start(restart_delay_ms);
}

QString CameraVisionManager::grab_b64() {
    if (!thread_) return QString();
    return thread_->encode_latest();
}

void CameraVisionManager::_pull_frame() {
    if (!thread_) return;
    const auto [img, seq] = thread_->take_preview(last_seq_);
    if (img.isNull()) return;
    last_seq_ = seq;
    emit sig_preview_frame(img);
    ++tick_;
    if (tick_ % 3 == 0) emit sig_ui_frame(img);
}

void CameraVisionManager::_emit_stats() {
    if (!thread_) return;
    const double ago = last_sent_ != 0.0 ? monotonic_now() - last_sent_ : -1.0;
    const auto [w, h] = thread_->resolution();
    emit sig_stats(thread_->fps(), sent_, ago, w, h);
}

void CameraVisionManager::_on_state(CameraVisionThread* thread, const QString& state) {
    if (thread != thread_) return;
    emit sig_state(state);
}

void CameraVisionManager::_on_vision(CameraVisionThread* thread, const QString& b64) {
    if (thread != thread_) return;
    ++sent_;
    last_sent_ = monotonic_now();
    emit sig_frame_sent();
    emit sig_vision_frame(b64);
}

void CameraVisionManager::_on_error(CameraVisionThread* thread, const QString& err) {
    if (thread != thread_) return;
    zuvo::log_line(TAG, QStringLiteral("Error: ") + err);
    active_ = false;
    pull_.stop();
    stats_.stop();
    thread_ = nullptr;  // it ends by itself and then deletes itself
    emit sig_state(QStringLiteral("error"));
    emit sig_error(err);
    emit sig_stopped();
}

bool CameraVisionManager::describe_now(WsGetter get_ws_func, LoopGetter get_loop_func) {
    const QString b64 = grab_b64();
    if (b64.isEmpty()) {
        emit sig_status(QStringLiteral("📷  Abhi frame nahi mila — camera start karke 1-2 sec ruko"));
        return false;
    }
    emit sig_describe_now(b64);
    ++sent_;
    last_sent_ = monotonic_now();
    emit sig_frame_sent();
    QObject* ws = nullptr;
    QObject* loop = nullptr;
    if (!session_pair(get_ws_func, get_loop_func, ws, loop, TAG, QStringLiteral("describe error: "))) return true;
    std::vector<QByteArray> messages{encode_message(video_message(b64)),
                                     encode_message(user_turn_message(QString::fromUtf8(DESCRIBE_PROMPT)))};
    post_binary(ws, loop, std::move(messages), describe_gap_ms, TAG, QStringLiteral("send error: "));
    return true;
}

QString CameraVisionManager::snapshot() {
    const Frame frame = thread_ ? thread_->latest_raw() : Frame();
    if (frame.empty()) return QString();
    const QString folder = QDir::homePath() + QStringLiteral("/Pictures/ZUVO Camera");
    QString path;
    try {
        if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create the folder " + folder.toStdString());
        const QString stamp = QDateTime::fromMSecsSinceEpoch(qint64(zuvo::clock().wall() * 1000.0))
                                  .toString(QStringLiteral("yyyyMMdd_HHmmss"));
        // One second of resolution: a later snapshot of the same second gets _2, _3, ...
        const QString base = folder + QStringLiteral("/cam_") + stamp;
        path = base + QStringLiteral(".jpg");
        for (int n = 2; QFileInfo::exists(path); ++n) path = base + QStringLiteral("_%1.jpg").arg(n);
        QByteArray jpeg;
        if (!encode_jpeg(frame, 92, jpeg)) return QString();
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error(out.errorString().toStdString());
        if (out.write(jpeg) != jpeg.size()) throw std::runtime_error(out.errorString().toStdString());
        if (!out.commit()) throw std::runtime_error(out.errorString().toStdString());
    } catch (const std::exception& e) {
        zuvo::log_line(TAG, QStringLiteral("snapshot error: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
        return QString();
    } catch (...) {
        zuvo::log_line(TAG, QStringLiteral("snapshot error: unknown error"));
        return QString();
    }
    emit sig_snapshot(path);
    return path;
}

}  // namespace glimmet::vision
#include "glimmet/moc_manager.cpp"
