#pragma once
// What lies beneath a see-through widget, kept from its last whole see-through paint into the
// window, so that the widget's own frames paint opaque: the window then repaints nothing under
// it. The picture is used only while the widget and every ancestor keep their place and size in
// the window; otherwise the next frame is painted see-through again.
#include <QImage>
#include <QRect>
#include <vector>

class QPainter;
class QPaintEvent;
class QWidget;

namespace lumbrel {

// The part `r` (logical pixels) of an image that covers the widget from (0, 0), in its place.
void draw_part(QPainter& p, const QImage& img, const QRect& r);

class KeptBeneath {
public:
    explicit KeptBeneath(QWidget* widget) : w_(widget) {}

    // The widget's own change, instead of QWidget::update().
    void update();
    void update(const QRect& r);
    // First thing in paintEvent: lays the kept picture down for the widget's own frame, or keeps
    // what the window has just painted beneath. True when the frame lies over the kept picture
    // (nothing beneath was repainted).
    bool begin(QPainter& p, const QPaintEvent* e);
    // Last thing in paintEvent.
    void end();
    // Forget the picture (hidden, or something beneath changed).
    void drop();

    bool kept() const { return valid_; }
    // How many pictures have been kept so far: what was painted over one stays valid while this
    // stays the same.
    int taken() const { return taken_; }
    // The pixels of `r` (logical, within the widget) as painted so far in this paint, or a null
    // image when the paint does not go into the window.
    QImage painted(QPainter& p, const QRect& r) const;
    int opaque_frames() const { return opaque_frames_; }  // diagnostics

private:
    std::vector<int> place() const;
    bool fits() const { return valid_ && place() == place_; }
    void set_opaque(bool on);

    QWidget* w_;
    QImage under_;            // device pixels
    std::vector<int> place_;  // where it was taken
    bool valid_ = false;
    bool opaque_ = false;     // WA_OpaquePaintEvent set for a frame of our own
    bool stale_ = false;      // an opaque frame found the picture no longer fitting
    int opaque_frames_ = 0;
    int taken_ = 0;
};

}  // namespace lumbrel
