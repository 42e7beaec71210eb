#pragma once
// Raised-button style sheets, shadows, glows, cards, pills and the slider sheet.
#include <QString>
#include <utility>

class QFrame;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace skelda {

// Style sheet of a raised button of kind "primary", "active", "danger" or "ghost" (any other
// kind is "ghost"). An empty `color` takes the kind's own text colour.
QString css3d(const QString& sel = QStringLiteral("QPushButton"), const QString& kind = QStringLiteral("ghost"),
              int r = 10, const QString& font = QString(), const QString& color = QString(),
              const QString& extra = QString());

// A drop shadow under `w` (replaces any effect it had).
void lift(QWidget* w, double blur = 14, double dy = 5, int alpha = 170,
          const QString& color = QStringLiteral("#000000"));
// A centred halo around `widget`; the default colour is the palette's red.
void _glow(QWidget* widget, const QString& color = QString(), double blur = 28, int alpha = 150);

// The drop shadows of a start are kept in the user's cache folder and read back at the next
// start instead of being blurred again. How many were blurred and how many read back so far; and
// a new start's state (what was read or kept is dropped, the folder is read again).
struct ShadowBookCounts {
    int blurred = 0, read = 0;
};
ShadowBookCounts shadow_book_counts();
void shadow_book_restart();
// Starts reading the kept shadows on a thread of their own; the first shadow drawn takes what
// was read (waiting for it if need be) instead of reading the file itself.
void read_shadows_ahead();

QString _card_style(const QString& name);

// A home card's head row: red icon, white title and a flat "View All" link, added to `lay`;
// returns the link.
QPushButton* home_card_head(QVBoxLayout* lay, const QString& icon, const QString& title);

// A rounded card frame named card1, card2, … with an optional title row; returns the card
// (without a parent) and its content layout.
std::pair<QFrame*, QVBoxLayout*> make_card(const QString& title = QString(), const QString& icon = QString(),
                                           QWidget* right = nullptr);

// A ready-styled raised push button (without a parent), optionally with a registry icon.
QPushButton* pill(const QString& text, const QString& icon = QString(), const QString& kind = QStringLiteral("ghost"),
                  int h = 40);

// Whether text drawn over a transparent picture, laid down later over what lies beneath, shows
// as the same text drawn in place there (within one unit per channel). Not so where glyphs blend
// per colour channel (subpixel antialiasing) or with gamma, which such a picture cannot keep;
// kept pictures of text are then not used. Tried once.
bool text_keeps_in_layers();

// Style sheet for horizontal sliders.
extern const QString SLIDER_CSS;

}  // namespace skelda
