#include "scribbard/overlay.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "scribbard/panel.h"

namespace scribbard {

ZuvoCoderOverlay::ZuvoCoderOverlay(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Tool) {
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    if (parent) {
        parent->installEventFilter(this);
        QWidget* top = parent->window();
        if (top && top != parent) top->installEventFilter(this);
    }
}

ZuvoCoderPanel* ZuvoCoderOverlay::panel() const {
    if (panel_) return panel_;
    auto* self = const_cast<ZuvoCoderOverlay*>(this);
    panel_ = new ZuvoCoderPanel(self);
    connect(panel_, &ZuvoCoderPanel::sig_done, self, &ZuvoCoderOverlay::_on_done);
    connect(panel_, &ZuvoCoderPanel::sig_error, self, &ZuvoCoderOverlay::_on_error);
    connect(panel_, &ZuvoCoderPanel::sig_close, self, &ZuvoCoderOverlay::hide_panel);
    layout()->addWidget(panel_);
    return panel_;
}

void ZuvoCoderOverlay::setVisible(bool visible) {
    if (visible) panel();
    QDialog::setVisible(visible);
}

bool ZuvoCoderOverlay::eventFilter(QObject* obj, QEvent* event) {
    const QEvent::Type t = event->type();
    if ((t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show) && isVisible()) _fit_to_parent();
    return QDialog::eventFilter(obj, event);
}

void ZuvoCoderOverlay::_fit_to_parent() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    QWidget* top = parent->window();
    if (!top) return;
    const QRect g = top->geometry();
    setGeometry(g.x(), g.y() + 40, g.width(), g.height() - 40);
}

void ZuvoCoderOverlay::show_panel(const QString& task, const std::optional<QString>& output_dir) {
    _fit_to_parent();
    show();
    raise();
    activateWindow();
    panel()->start_task(task, output_dir);
}

void ZuvoCoderOverlay::hide_panel() {
    if (panel_) panel_->closePanel();
    hide();
}

void ZuvoCoderOverlay::_on_done(const QString& summary) { emit sig_done(summary); }
void ZuvoCoderOverlay::_on_error(const QString& msg) { emit sig_error(msg); }

void ZuvoCoderOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(2, 8, 20, 230));
    p.end();
}

void ZuvoCoderOverlay::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        hide_panel();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace scribbard
#include "scribbard/moc_overlay.cpp"
