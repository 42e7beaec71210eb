#pragma once
// What camera vision takes from the widget kit: the palette, the font fragment, the button
// factory, the segmented control and the two icon functions. They are bound together, once:
// the kit's own six, or all six fallbacks below when the kit cannot be bound (a build without
// it, or any failure while binding). Never a mix.
#include <QFont>
#include <QIcon>
#include <QMap>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

namespace glimmet {

using SegOptions = std::vector<std::pair<QString, QString>>;

struct Kit {
    // Palette colour text by key.
    std::function<QString(const QString& key)> T;
    std::function<QString(double weight, double size)> F;
    std::function<QPushButton*(const QString& text, const QString& icon, const QString& kind, int h)> pill;
    // A segmented control (a QWidget with the signal changed(QString)) and its set_current.
    std::function<QWidget*(const SegOptions& options, const QString& current)> Segmented;
    std::function<void(QWidget* seg, const QString& cur)> set_current;
    std::function<QPixmap(const QString& name, const QString& color, int size, double stroke)> svg_pixmap;
    std::function<QIcon(const QString& name, const QString& color, int size, double stroke)> svg_icon;

    bool complete() const { return T && F && pill && Segmented && set_current && svg_pixmap && svg_icon; }
};

// The bound set; binds on first use.
const Kit& kit();
// True when the bound set is the widget kit's own.
bool HAS_SKELDA();

// Binds the set that `make` returns; when it throws or leaves any item out, all fallbacks.
// Returns whether the made set was taken. Tests use it to run without the kit.
bool bind_kit(const std::function<Kit()>& make);
// The widget kit's set (throws when this build has none).
Kit skelda_kit();
// The fallbacks: plain buttons, no icons, a bare font fragment, a segmented control that marks
// the current option by disabling its button.
Kit fallback_kit();
// Whether this build was made with the widget kit.
bool built_with_skelda();

// The fallback palette, eight keys.
const QMap<QString, QString>& fallback_palette();
QString fallback_F(double weight, double size);

// The fallback segmented control.
class FallbackSegmented : public QWidget {
    Q_OBJECT
public:
    explicit FallbackSegmented(const SegOptions& options, const QString& current = QString());
    void set_current(const QString& cur);
    // Option buttons by key, in the order of the options.
    std::vector<std::pair<QString, QPushButton*>> _b;

signals:
    void changed(const QString& key);
};

// Module colours and the module's font.
extern const char* const GREEN;
extern const char* const AMBER;
extern const char* const INK;
QFont _font(double px, int weight = QFont::DemiBold);

// Palette colour as a QColor.
QColor T(const QString& key);

// Module set-up: the OpenCV environment default (only when unset) and the kit binding.
void setup_module();

}  // namespace glimmet
