#pragma once
// What the pages share: the label factory, the option list, the level bar, the two style
// sheets, readers for the published state and the guard around GUI-thread handlers.
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "zuvo/json.h"

namespace lumbrel {

class Bus;

// A word-wrapped label without a parent; an empty `color` takes the palette's muted colour.
QLabel* _label(const QString& text, const QString& color = QString(), double size = 14, bool bold = false);

// Single-line text fields, and lists and trees with their headers and scroll bars.
extern const QString INPUT_CSS;
extern const QString LIST_CSS;

using Options = std::vector<std::pair<QString, QString>>;  // (key, label)

// A vertical list of options, one marked; the owner moves the mark with set_current.
class RadioList : public QWidget {
    Q_OBJECT
public:
    explicit RadioList(const Options& options, const QString& current = QString());
    // Marks the option `cur` (none for a null or unknown key); emits nothing.
    void set_current(const QString& cur);
    // Option keys in order.
    QStringList keys() const;

    std::vector<std::pair<QString, QPushButton*>> _b;  // (key, button) in option order

signals:
    void changed(const QString& key);
};

// Brings a page's live-model list in line with the published "models" and "model_key": a new
// list (picks going to the bus, placed by `place`) when the offered keys changed. Returns the
// list in use.
RadioList* sync_model_list(RadioList* models, const zuvo::Json& st, Bus* bus,
                           const std::function<void(RadioList*)>& place);

// The microphone level: a track with a green-to-red fill.
class LevelBar : public QWidget {
    Q_OBJECT
public:
    LevelBar();
    // `rms` in 16-bit sample units; 100 and above fill the whole bar.
    void set_level(double rms);
    double _v = 0.0;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// ---- reading the published state -------------------------------------------------------
// The window publishes the values; a page reads them forgivingly, so that an odd value shows
// as the default instead of failing the page.
bool st_has(const zuvo::Json& st, const char* key);
// Truth value of the entry (Python rules); `dflt` when missing.
bool st_truth(const zuvo::Json& st, const char* key, bool dflt);
// Whole number: numbers truncated, flags 0/1, decimal texts parsed; `dflt` otherwise.
long long st_int(const zuvo::Json& st, const char* key, long long dflt);
// Number: as st_int without truncation.
double st_num(const zuvo::Json& st, const char* key, double dflt);
// Text of a text entry; `dflt` for anything else.
QString st_text(const zuvo::Json& st, const char* key, const QString& dflt = QString());
// A value as the user reads it: texts as they are, numbers in their short form, flags as
// "True"/"False", null as "None", lists and maps as compact JSON.
QString display_text(const zuvo::Json& value);
// The (key, label) pairs of a published list; entries that are no pair are skipped.
Options st_pairs(const zuvo::Json& st, const char* key);
// The entry as a map; an empty map when it is missing or no map.
zuvo::Json st_map(const zuvo::Json& st, const char* key);

// Runs a GUI-thread handler; whatever it throws is logged and shown on the bus as a
// "✗ " toast instead of leaving the slot.
void guarded(Bus* bus, const char* where, const std::function<void()>& fn);

}  // namespace lumbrel
