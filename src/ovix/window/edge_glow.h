#pragma once
// Edge-glow control: which mode the screen-edge glow shows, and its on/off switch.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "rimshine_api.h"
#include "window/window_host.h"

namespace ovix {

class VisionForward;

class EdgeGlowControl : public QObject {
    Q_OBJECT
public:
    // Runs _init_edge_glow: makes the glow when the overlay module is loaded, applies the stored
    // preference and connects the bus's edge_glow signal.
    EdgeGlowControl(WindowHost& host, Modules& mods, VisionForward* vision, QObject* parent);
    ~EdgeGlowControl() override;

    rimshine::EdgeGlow* _edge() const { return edge_.get(); }
    // One glow mode for the window's state, or an empty text for none.
    QString _edge_mode() const;
    void _update_edge_glow();
    // The close handler: off and hidden at once.
    void shutdown();

    // Wall clock in seconds since the epoch; tests replace it.
    std::function<double()> now;

public slots:
    void _on_edge_glow_toggle(bool on);

private:
    WindowHost& host_;
    Modules& mods_;
    VisionForward* vision_;
    std::unique_ptr<rimshine::EdgeGlow> edge_;
};

}  // namespace ovix
