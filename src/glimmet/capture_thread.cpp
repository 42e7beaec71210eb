#include "glimmet/capture_thread.h"

#include <QMutex>
#include <algorithm>
#include <vector>

#include "cv/cv_ops.h"
#include "zuvo/clock.h"
#include "zuvo/log.h"

namespace glimmet {

using zuvo::platform::CameraDevice;
using zuvo::platform::CameraProperty;
using zuvo::platform::CaptureBackend;

namespace {

const QString CAPTURE_TAG = QStringLiteral("[CameraVision]");
const QString NO_CAMERA =
    QStringLiteral("Koi camera nahi mila — connection check karo ya koi aur app camera use kar rahi hai");

double now() { return zuvo::clock().monotonic(); }

QMutex& encoder_mutex() {
    static QMutex m;
    return m;
}

JpegEncoder& encoder_slot() {
    static JpegEncoder e;
    return e;
}

}  // namespace

bool encode_jpeg(const Frame& frame, int quality, QByteArray& out) {
    JpegEncoder custom;
    {
        QMutexLocker lock(&encoder_mutex());
        custom = encoder_slot();
    }
    if (custom) return custom(frame, quality, out);
    if (frame.empty()) return false;
    try {
        return cv_ops::ops().encode_jpeg(frame, quality, out);
    } catch (const std::exception&) {
        return false;  // no image library: as a failed encode
    }
}

void set_jpeg_encoder(JpegEncoder encoder) {
    QMutexLocker lock(&encoder_mutex());
    encoder_slot() = std::move(encoder);
}

std::vector<int> candidate_indices(std::optional<int> preferred) {
    std::vector<int> out;
    if (preferred) out.push_back(*preferred);
    for (int i = 0; i < 4; ++i)
        if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
    return out;
}

CameraVisionThread::CameraVisionThread(double vision_fps, std::optional<int> cam_index, bool mirror)
    : QThread(nullptr), vision_fps_(vision_fps), vision_interval_(1.0 / vision_fps), cam_index_(cam_index),
      mirror_(mirror) {}

CameraVisionThread::~CameraVisionThread() {
    // The owner deletes a thread only once it has finished; this is the last line of defence.
    running_ = false;
    wait();
}

void CameraVisionThread::set_vision_fps(double fps) {
    vision_fps_ = fps;
    vision_interval_ = 1.0 / fps;
}

void CameraVisionThread::start_capture() {
    running_ = true;
    QThread::start();
}

bool CameraVisionThread::stop_capture(int timeout_ms) {
    running_ = false;
    return wait(timeout_ms);
}

std::pair<QImage, int> CameraVisionThread::take_preview(int last_seq) {
    std::lock_guard<std::mutex> lock(lock_);
    if (seq_ == last_seq || preview_.isNull()) return {QImage(), last_seq};
    return {preview_, seq_};
}

Frame CameraVisionThread::latest_raw() {
    std::lock_guard<std::mutex> lock(lock_);
    if (raw_.empty()) return Frame();
    Frame copy = raw_;
    copy.bgr.detach();
    return copy;
}

QString CameraVisionThread::encode_latest() {
    const Frame f = latest_raw();
    if (f.empty()) return QString();
    return _frame_to_b64(f);
}

std::pair<int, int> CameraVisionThread::resolution() const {
    const quint64 v = resolution_.load();
    return {int(v >> 32), int(v & 0xffffffffu)};
}

std::optional<int> CameraVisionThread::cam_index_open() const {
    const int v = cam_index_open_.load();
    if (v < 0) return std::nullopt;
    return v;
}

QString CameraVisionThread::_frame_to_b64(const Frame& frame) {
    try {
        if (frame.empty()) return QString();
        Frame src = frame;
        if (frame.width > VISION_W) {
            const int h = int(qint64(frame.height) * VISION_W / frame.width);
            src.bgr = cv_ops::ops().shrunk_bgr(frame, VISION_W, h);
            src.width = VISION_W;
            src.height = h;
        }
        QByteArray jpeg;
        if (!encode_jpeg(src, quality_, jpeg)) return QString();
        return QString::fromLatin1(jpeg.toBase64());
    } catch (const std::exception&) {
        return QString();
    } catch (...) {
        return QString();
    }
}

std::unique_ptr<CameraDevice> CameraVisionThread::_open() {
    struct Backend {
        CaptureBackend backend;
        bool mjpg;
    };
    static const Backend backends[] = {
        {CaptureBackend::MediaFoundation, false}, {CaptureBackend::DirectShow, true}, {CaptureBackend::Any, false}};
    for (const int index : candidate_indices(cam_index_)) {
        for (const Backend& b : backends) {
            if (!running_) return nullptr;
            std::unique_ptr<CameraDevice> cap = zuvo::platform::cameras().open(index, b.backend);
            if (cap && cap->is_opened()) {
                if (b.mjpg) cap->set(CameraProperty::Fourcc, zuvo::platform::fourcc("MJPG"));
                cap->set(CameraProperty::FrameWidth, 1280);
                cap->set(CameraProperty::FrameHeight, 720);
                cap->set(CameraProperty::Fps, TARGET_FPS);
                cap->set(CameraProperty::BufferSize, 1);
                for (int i = 0; i < 12; ++i) {
                    Frame f;
                    if (cap->read(f) && !f.empty()) {
                        cam_index_open_ = index;
                        zuvo::log_line(CAPTURE_TAG, QStringLiteral("Camera opened: index ") + QString::number(index));
                        return cap;
                    }
                    zuvo::clock().sleep(0.05);
                }
            }
            if (cap) cap->release();
        }
    }
    return nullptr;
}

void CameraVisionThread::_sleep(double sec) {
    const double end = now() + sec;
    while (running_ && now() < end) zuvo::clock().sleep(0.05);
}

void CameraVisionThread::_pump(CameraDevice& cap) {
    const double period = 1.0 / TARGET_FPS;
    std::optional<double> last_vision;
    int bad = 0;
    double last_good = now();
    int count = 0;
    double window = now();
    while (running_) {
        const double t0 = now();
        Frame f;
        if (!cap.read(f) || f.empty()) {
            ++bad;
            if (bad >= 20 || now() - last_good > 3.0) return;
            zuvo::clock().sleep(0.03);
            continue;
        }
        bad = 0;
        last_good = now();
        const int w = f.width, h = f.height;
        const int pw = std::min(int(PREVIEW_W), w);
        const int ph = int(qint64(h) * pw / w);
        const QImage preview = cv_ops::ops().preview(f, pw, ph, mirror_);
        {
            std::lock_guard<std::mutex> lock(lock_);
            preview_ = preview;
            raw_ = f;
            resolution_ = (quint64(quint32(w)) << 32) | quint32(h);
            ++seq_;
        }
        const double t = now();
        if (auto_vision_ && (!last_vision || t - *last_vision >= vision_interval_)) {
            last_vision = t;
            const QString b64 = _frame_to_b64(f);
            if (!b64.isEmpty()) emit vision_frame_ready(b64);
        }
        ++count;
        if (t - window >= 1.0) {
            fps_ = count / (t - window);
            count = 0;
            window = t;
        }
        const double rest = period - (now() - t0);
        if (rest > 0.002) zuvo::clock().sleep(rest);
    }
}

void CameraVisionThread::run() {
    emit state_changed(QStringLiteral("connecting"));
    int failures = 0;
    try {
        while (running_) {
            std::unique_ptr<CameraDevice> cap = _open();
            if (!cap) {
                ++failures;
                if (!running_) break;
                if (failures >= 3) {
                    emit error(NO_CAMERA);
                    return;
                }
                emit state_changed(QStringLiteral("reconnecting"));
                _sleep(failures * 1.0);
                continue;
            }
            failures = 0;
            emit state_changed(QStringLiteral("live"));
            try {
                _pump(*cap);
            } catch (...) {
                cap->release();
                throw;
            }
            cap->release();
            cap.reset();
            if (running_) {
                zuvo::log_line(CAPTURE_TAG, QStringLiteral("Frames ruk gaye — camera dobara khol rahi hoon"));
                emit state_changed(QStringLiteral("reconnecting"));
                _sleep(0.6);
            }
        }
    } catch (const std::exception& e) {
        const QString what = zuvo::scrub_secrets(QString::fromUtf8(e.what()));
        zuvo::log_line(CAPTURE_TAG, QStringLiteral("capture error: ") + what);
        emit error(QStringLiteral("Camera error: ") + what);
        return;
    } catch (...) {
        zuvo::log_line(CAPTURE_TAG, QStringLiteral("capture error: unknown"));
        emit error(QStringLiteral("Camera error: unknown"));
        return;
    }
    zuvo::log_line(CAPTURE_TAG, QStringLiteral("Camera released"));
}

std::unique_ptr<CameraDevice> CameraVisionThread::_open_once() {
    const bool was = running_.load();
    running_ = true;
    std::unique_ptr<CameraDevice> cap;
    try {
        cap = _open();
    } catch (...) {
        running_ = was;
        throw;
    }
    running_ = was;
    return cap;
}

QString CameraVisionThread::capture_single() {
    std::unique_ptr<CameraDevice> cap = _open_once();
    if (!cap) return QString();
    Frame f;
    const bool ok = cap->read(f) && !f.empty();
    cap->release();
    return ok ? _frame_to_b64(f) : QString();
}

}  // namespace glimmet
#include "glimmet/moc_capture_thread.cpp"
