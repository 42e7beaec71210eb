#pragma once
// What the floating orb takes from the widget kit, bound once when it is first needed: the
// kit's own items, or small stand-ins for a build without the kit.
#include <QString>
#include <functional>
#include <optional>

class QPushButton;

namespace bobbinet {

struct Kit {
    // Palette colour by name ("green", "muted"); empty for a name it lacks.
    std::function<QString(const QString& name)> T;
    // Style-sheet font fragment.
    std::function<QString(double weight, double size)> F;
    // Raised push button without a parent.
    std::function<QPushButton*(const QString& text, const QString& icon, const QString& kind, int h)> pill;
    // Style sheet of a raised button.
    std::function<QString(const QString& sel, const QString& kind, int r, const QString& font, const QString& color,
                          const QString& extra)>
        css3d;
    // The kit's asset folder; none without the kit.
    std::optional<QString> ASSETS;
    bool from_kit = false;
};

// The widget kit's items (the stand-ins when this build has no kit).
Kit widget_kit();
// The stand-ins: a two-colour palette, a bare font fragment, a plain button, a plain button sheet.
Kit substitute_kit();

// The bound items.
const Kit& kit();
// Binds other items (tests run the orb without the kit this way).
void _bind_kit(Kit k);

}  // namespace bobbinet
