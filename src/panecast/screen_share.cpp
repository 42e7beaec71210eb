#include "screen_share.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace panecast {

const QString NO_SCREEN_TEXT = QStringLiteral(
    "Screen capture nahi ho paya — is display se screen ki image nahi mili (koi screen nahi hai, ya "
    "Wayland par screen grab ki permission nahi hai; X11 session mein try karo)");
const QString NO_JPEG_TEXT = QStringLiteral(
    "Screen frame JPEG mein nahi ban paya — Qt ka JPEG image plugin (libqt5gui5, imageformats/libqjpeg) missing hai");

namespace {

const QString SHARING_STYLE = QStringLiteral(
    "QPushButton{background:#0E3B2E;color:#7CFFB2;border:1px solid #2BD98A;border-radius:10px;"
    "font-weight:600;padding:0 8px;}QPushButton:hover{background:#125040;}");
const QString IDLE_STYLE = QStringLiteral(
    "QPushButton{background:#0A1428;color:#CCDDEE;border:1px solid #1E3358;border-radius:10px;"
    "padding:0 8px;}QPushButton:hover{background:#10203C;border-color:#2E5BA8;}");

}  // namespace

QString encode_frame(const QImage& screen) {
    if (screen.isNull()) return QString();
    QImage img = screen;
    if (img.width() > MAX_FRAME_WIDTH)
        img = img.scaledToWidth(MAX_FRAME_WIDTH, Qt::SmoothTransformation);
    img = img.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(JPEG_QUALITY);
    if (!writer.write(img)) return QString();
    return QString::fromLatin1(bytes.toBase64());
}

ScreenShare::ScreenShare(double fps, QObject* parent) : QObject(parent) {
    if (std::isfinite(fps) && fps > 0) fps_ = std::min(fps, MAX_FPS);
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(interval_ms());
    connect(timer_, &QTimer::timeout, this, &ScreenShare::_tick);
}

ScreenShare::~ScreenShare() { timer_->stop(); }

int ScreenShare::interval_ms() const { return std::max(1, int(std::lround(1000.0 / fps_))); }

void ScreenShare::start() {
    if (active_ || shut_) return;
    // The first grab decides whether sharing can start at all.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
    if (shot.isNull()) {
        emit sig_error(NO_SCREEN_TEXT);
        return;
    }
    const QString frame = encode_frame(shot.toImage());
    if (frame.isEmpty()) {
        emit sig_error(NO_JPEG_TEXT);
        return;
    }
    active_ = true;
    emit sig_started();
    if (!active_) return;  // a receiver stopped it again
    emit sig_status(QStringLiteral("🖥️ Screen share ON — %1 fps").arg(fps_, 0, 'g', 3));
    if (!active_) return;
    timer_->start();
    emit sig_frame_ready(frame);
}

void ScreenShare::stop() {
    timer_->stop();
    if (!active_) return;
    active_ = false;
    emit sig_stopped();
}

void ScreenShare::toggle() {
    if (active_)
        stop();
    else
        start();
}

void ScreenShare::shutdown() {
    shut_ = true;
    stop();
}

void ScreenShare::_tick() {
    if (!active_) {
        timer_->stop();
        return;
    }
    _capture();
}

bool ScreenShare::_capture() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
    const QString frame = shot.isNull() ? QString() : encode_frame(shot.toImage());
    if (frame.isEmpty()) {
        // Sharing cannot go on without images: say why, then end it.
        emit sig_error(shot.isNull() ? NO_SCREEN_TEXT : NO_JPEG_TEXT);
        stop();
        return false;
    }
    emit sig_frame_ready(frame);
    return true;
}

ShareButton::ShareButton(QWidget* p) : ScreenShareButton(p) {
    setFixedSize(112, 36);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Screen share on/off"));
    set_sharing(false);
}

void ShareButton::set_sharing(bool on) {
    on_ = on;
    // The look follows the state it is told, never its own clicks.
    const bool blocked = blockSignals(true);
    setChecked(on);
    blockSignals(blocked);
    setText(on ? QStringLiteral("🖥️  Sharing") : QStringLiteral("🖥️  Share"));
    setStyleSheet(on ? SHARING_STYLE : IDLE_STYLE);
}

void FrameSender::push_frame(const QString& b64_jpeg) {
    latest = b64_jpeg;
    ++frames;
}

void FrameSender::send_screen_start_notify(const QString& t) {
    sharing = true;
    note = t;
}

void FrameSender::send_screen_stop_notify() {
    sharing = false;
    note.clear();
}

}  // namespace panecast
#include "moc_screen_share.cpp"
