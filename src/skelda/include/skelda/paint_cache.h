#pragma once
// The one owner of the pictures the kit keeps instead of painting them again. A widget asks
// here before it keeps, reads back or copies a picture, and takes its bounds and file places
// from here. With ZUVO_NO_KEPT=1 in the environment every answer is no: nothing is kept, no file
// is read or written, nothing is copied out of a window's buffer, and everything paints plainly
// (the same pixels, only slower). The frame tests run both ways.
//
// What is kept, where, keyed by what, when it goes, and its bound:
// - Icons (`svg_pixmap`): in memory by name, colour, size and stroke for the process (these
//   stay with the switch on: the registry hands out references); on disk
//   `icons/icons-<registry+Qt>.bin`, written by `keep_icons()`, one file, sides up to 512 px,
//   64 MiB. Off: drawn, never read or written.
// - Drop shadows (`lift`, `_glow`): in the effect until its widget's picture, colour, blur or
//   offset changes; on disk `shadows/kept.bin`, the shadows of a start's first paint keyed by
//   the widget's picture, colour, blur, offset and ratio, rewritten by a start that blurred,
//   4096 shadows, 64 MiB. Off: the stock drop shadow effect.
// - Hero backdrop (`HeroPanel`): the whole backdrop for the glow alpha last painted; per alpha a
//   glow table (until the size or ratio changes); the labels below the orb as one picture and
//   the buttons' pixels per alpha (24 alphas) until one of them paints or changes itself; on
//   disk `hero/backdrop-<size>@<ratio>.bin`, the first backdrop keyed by size, ratio, alpha,
//   fill and avatar file, one size. Off: the backdrop and every child painted each time.
// - State orb (`Orb`): arc strokes by pass, arc and start angle at its size (`ArcStrokes`,
//   least recently used past `ArcStrokes::BOUND`, dropped with a size change or a state whose
//   starts do not come round); the core disc and the caption, one of each for their key; what
//   lies beneath it, copied from the window's buffer. Off: arcs and caption drawn, the disc from
//   a picture of that paint alone (it blends as the kept one), always see-through.
// - What lies beneath a see-through widget (`KeptBeneath`: the monitor page's gauges and
//   charts): copied from the window's buffer, dropped with any move, resize or hide; a gauge's
//   ring track and its text's pixels over that picture. Off: see-through, the track drawn.
// - Pictures scaled from their files (`scaled_picture`: avatar, logo): the last three, by file
//   and height. Off: scaled at each ask.
// - Outside the kit, under the same switch (`zuvo::kept::enabled()`): the splash's prepared
//   pictures on disk (`splash/`, one file per background, size and ratio) and the floating orb's
//   still parts (per colour, halo alpha, size and centre, 6 MiB; off: made for each paint).
// Files lie under the user's cache folder (`zuvo::kept::path`, `~/.cache/zuvo/`).
#include <QString>
#include <QtGlobal>
#include <list>
#include <unordered_map>
#include <vector>

namespace skelda::paint_cache {

enum class Kept {
    Icons,           // the icon registry's kept file
    Shadows,         // a shadow's blur and the kept shadow file
    Backdrop,        // the hero's whole backdrop and its kept file
    GlowTables,      // the hero glow's colour per gradient entry
    Layers,          // the hero's labels as one picture, and its buttons' pixels
    ArcStrokes,      // the orb's rasterised arcs
    Parts,           // the orb's disc and caption pictures, a gauge's ring track
    Beneath,         // what lies beneath, copied from the window's buffer
    Scaled,          // pictures scaled from their files (`scaled_picture`)
};

// Whether `what` may be kept, read back or copied now (false everywhere with ZUVO_NO_KEPT=1).
bool keeps(Kept what);
// Whether anything is kept at all.
bool keeps();
// The kept file `name` under the user's cache folder, or an empty string when `what` is not kept.
QString file(Kept what, const QString& name);

// An orb's arc strokes as the painter rasterises them: each pixel's coverage, in runs. Bounded;
// the least recently used goes first, so a busy orb settles at the bound within its first
// minutes instead of refilling from nothing.
class ArcStrokes {
public:
    // Enough for the turns of the orb's quick states in a row (listening, speaking, thinking),
    // some 0.9 MiB at the home page's size.
    static constexpr int BOUND = 3072;

    struct Run {
        qint16 y, x, n;
    };
    struct Stroke {
        std::vector<Run> runs;
        std::vector<uchar> cover;
    };

    // The stroke kept under `key` (now the most recently used), or null.
    const Stroke* find(quint64 key);
    // Keeps `s` under `key` (a key not kept), dropping the least recently used past the bound.
    const Stroke& add(quint64 key, Stroke s);
    void clear();
    int size() const { return int(index_.size()); }
    // How many strokes were ever added (each one rasterised once).
    int made() const { return made_; }
    // The bytes the strokes take (their pixels and runs, with the table's own entries).
    qint64 bytes() const { return bytes_; }

private:
    using Entry = std::pair<quint64, Stroke>;
    static qint64 bytes_of(const Stroke& s);
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<quint64, std::list<Entry>::iterator> index_;
    qint64 bytes_ = 0;
    int made_ = 0;
};

}  // namespace skelda::paint_cache
