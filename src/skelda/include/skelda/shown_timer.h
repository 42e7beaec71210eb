#pragma once
// A repeating timer that runs only while its widget can be seen: it stops when the widget
// (or a parent page) is hidden, its window minimised or wholly covered by other windows, and
// starts again when seen, so an animation picks up at the phase it stopped at (unless its
// owner decides otherwise, see `want`).
#include <QObject>
#include <functional>

class QTimer;
class QWidget;

namespace skelda {

class ShownTimer : public QObject {
public:
    // Takes charge of starting and stopping `timer` (its interval is kept). `on_resume` runs
    // when the timer starts again after a pause (a card refreshes its figures, say); not on the
    // first start. `want`, if given, decides from whether the widget is seen if the timer runs
    // (a timer may run unseen, or stand still though seen); a change of what it looks at
    // beyond the widget and its window is announced by recheck().
    ShownTimer(QTimer* timer, QWidget* widget, std::function<void()> on_resume = {},
               std::function<bool(bool seen)> want = {});

    // Called with the timer's new state each time it starts or stops.
    void on_change(std::function<void(bool running)> f) { on_change_ = std::move(f); }

    // Starts or stops the timer as things stand now.
    void recheck() { sync(); }

    // True while the widget is on screen and its window neither minimised nor wholly covered.
    static bool seen(const QWidget* widget);
    bool running() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void watch_window();

    QTimer* timer_;
    QWidget* widget_;
    QWidget* window_ = nullptr;
    QObject* handle_ = nullptr;  // the window's native window, for its covered property
    std::function<void()> on_resume_;
    std::function<bool(bool)> want_;
    std::function<void(bool)> on_change_;
    bool paused_ = false;
};

// Convenience: a timer on `widget` that ticks `interval_ms` apart only while it is seen.
QTimer* shown_timer(QWidget* widget, int interval_ms, std::function<void()> tick,
                    std::function<void()> on_resume = {});

}  // namespace skelda
