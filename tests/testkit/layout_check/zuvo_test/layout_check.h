#pragma once
// Whether a shown widget tree fits its window, as a user would see it.
#include <QString>
#include <QStringList>

class QWidget;

namespace zuvo::test {

// What does not fit under `root` (shown), one line a fault, naming the widgets by their path:
// - a visible widget reaching outside its parent (the content of a scroll area may pass its
//   view only along an axis whose bar is shown and styled);
// - two visible siblings whose painted parts overlap (a container that paints nothing counts
//   by what its children paint, a label by where its text lies);
// - a widget a layout holds that is smaller than its own minimum (text cut, rows crushed);
// - a shown scroll bar that no style sheet on its way up (or the application's) styles.
QStringList layout_faults(QWidget* root);

// The path of `w` below its window, for messages: class, object name and text where there is one.
QString widget_path(const QWidget* w);

}  // namespace zuvo::test
