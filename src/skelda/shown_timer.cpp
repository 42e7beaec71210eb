#include "skelda/shown_timer.h"

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "zuvo/window_cover.h"

namespace skelda {

ShownTimer::ShownTimer(QTimer* timer, QWidget* widget, std::function<void()> on_resume,
                       std::function<bool(bool seen)> want)
    : QObject(timer), timer_(timer), widget_(widget), on_resume_(std::move(on_resume)), want_(std::move(want)) {
    widget_->installEventFilter(this);
    watch_window();
    sync();
}

bool ShownTimer::seen(const QWidget* widget) {
    if (!widget || !widget->isVisible()) return false;
    const QWidget* w = widget->window();
    return !(w->windowState() & Qt::WindowMinimized) && !zuvo::platform::window_covered(w->windowHandle());
}

bool ShownTimer::running() const { return timer_->isActive(); }

void ShownTimer::watch_window() {
    QWidget* w = widget_->window();
    if (w != window_) {
        if (window_ && window_ != widget_) window_->removeEventFilter(this);
        window_ = w;
        if (window_ != widget_) window_->installEventFilter(this);
    }
    // The native window exists once shown; its covered property tells when others hide it.
    QWindow* handle = window_->windowHandle();
    if (handle != handle_) {
        if (handle_) handle_->removeEventFilter(this);
        handle_ = handle;
        if (handle) {
            handle->installEventFilter(this);
            connect(handle, &QObject::destroyed, this, [this, handle] {
                if (handle_ == handle) handle_ = nullptr;
            });
            zuvo::platform::window_cover().watch(handle);
        }
    }
}

bool ShownTimer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        watch_window();
        // Show and hide events reach a widget before its visibility flag settles.
        QMetaObject::invokeMethod(this, [this] { sync(); }, Qt::QueuedConnection);
        sync();
        break;
    case QEvent::DynamicPropertyChange:
        if (watched == handle_ &&
            static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == zuvo::platform::COVERED_PROPERTY)
            sync();
        break;
    case QEvent::ParentChange:
        if (watched == widget_) {
            watch_window();
            sync();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ShownTimer::sync() {
    const bool want = want_ ? want_(seen(widget_)) : seen(widget_);
    if (want && !timer_->isActive()) {
        timer_->start();
        if (paused_ && on_resume_) on_resume_();
        paused_ = false;
        if (on_change_) on_change_(true);
    } else if (!want && timer_->isActive()) {
        timer_->stop();
        paused_ = true;
        if (on_change_) on_change_(false);
    }
}

QTimer* shown_timer(QWidget* widget, int interval_ms, std::function<void()> tick, std::function<void()> on_resume) {
    auto* timer = new QTimer(widget);
    timer->setInterval(interval_ms);
    QObject::connect(timer, &QTimer::timeout, widget, std::move(tick));
    new ShownTimer(timer, widget, std::move(on_resume));
    return timer;
}

}  // namespace skelda
