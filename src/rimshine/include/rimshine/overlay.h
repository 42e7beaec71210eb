#pragma once
// What every overlay window shares: click-through flags and set-up, capture exclusion, and the
// colour blend of the edge glow.
#include <QColor>
#include <Qt>

class QWidget;

namespace rimshine {

// Frameless, above normal windows, no task-bar button, input passes through, no drop shadow.
extern const Qt::WindowFlags OVERLAY_FLAGS;

// Translucent, shown without activation, ignores the mouse, no background fill, never focused.
void _setup_overlay(QWidget* w);

// Leaves the window out of screen captures where the system can (the platform layer); never
// fails visibly and, where there is no such facility, touches nothing (no native window made).
void _exclude_from_capture(QWidget* w);

// The colour t of the way from a to b: each channel truncated toward zero, always opaque.
QColor _lerp_color(const QColor& a, const QColor& b, double t);

}  // namespace rimshine
