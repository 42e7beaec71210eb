#pragma once
// A connection of a test's own to an X display: asks the window manager for a window state as a
// pager does, and reads the states it set. Xlib stays inside its source file.
#include <QString>

namespace zuvo::test {

class StateProbe {
public:
    explicit StateProbe(const QString& display);
    ~StateProbe();
    StateProbe(const StateProbe&) = delete;
    StateProbe& operator=(const StateProbe&) = delete;
    bool ok() const { return display_ != nullptr; }
    // Asks to add one _NET_WM_STATE atom (such as "_NET_WM_STATE_MAXIMIZED_VERT").
    void add(quint64 window, const char* state);
    bool has(quint64 window, const char* state);

private:
    void* display_;
};

}  // namespace zuvo::test
